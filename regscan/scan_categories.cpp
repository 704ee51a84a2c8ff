#include "regscan/scan_categories.h"

#include <QDateTime>

#include <cmath>

#include "base/language.h"
#include "base/profile_ini_file.h"

namespace vx::regscan {

using vx::base::TDateTime;

namespace {

const std::array<TCategoryInfo, CategoryCount> kCategories = {{
    {"strUninstall", false, true},
    {"strApplicationpath", false, true},
    {"strCOMActiveX", false, false},
    {"strFileExtensions", false, true},
    {"strHelpandResources", true, true},
    {"strMostRecentlyUsedList", true, true},
    {"strObsoleteStartMenu", true, true},
    {"strProgramShortcuts", true, true},
    {"strApplications", false, true},
    {"strSharedDLLs", false, false},
    {"strSharedFolder", false, true},
    {"strShellExtensions", false, false},
    {"strSoundandAppEvents", true, true},
    {"strStartupPrograms", false, true},
    {"strWindowsFonts", true, true},
    {"strWindowsFirewall", false, true},
    {"strBrowserHelper", false, false},
    {"strDrivers", false, false},
}};

struct TBuiltIn {
    const char* Key;
    const char* Text;
};

// The German texts of every key; a language document may replace each of them.
const TBuiltIn kBuiltInTexts[] = {
    {"strUninstall", "Deinstallationseinträge"},
    {"strApplicationpath", "Programmpfade"},
    {"strCOMActiveX", "COM/ActiveX"},
    {"strFileExtensions", "Ungültige Dateiendungen"},
    {"strHelpandResources", "Hilfe und Ressourcen"},
    {"strMostRecentlyUsedList", "Zuletzt verwendete Dateien"},
    {"strObsoleteStartMenu", "Veraltete Startmenü-Einträge"},
    {"strProgramShortcuts", "Programmverknüpfungen"},
    {"strApplications", "Anwendungen"},
    {"strSharedDLLs", "Gemeinsame Bibliotheken"},
    {"strSharedFolder", "Freigegebene Ordner"},
    {"strShellExtensions", "Shell-Erweiterungen"},
    {"strSoundandAppEvents", "Klänge und Programmereignisse"},
    {"strStartupPrograms", "Autostart-Programme"},
    {"strWindowsFonts", "Schriftarten"},
    {"strWindowsFirewall", "Firewall-Regeln"},
    {"strBrowserHelper", "Browser-Hilfsobjekte"},
    {"strDrivers", "Dienste"},
    {"strFolderNotExist", "Ordner existiert nicht"},
    {"strInvalidkey", "Ungültiger Schlüssel"},
    {"strInvalidAutostartGlobal", "Ungültiger Autostart-Eintrag (alle Benutzer)"},
    {"strInvalidAutostartUser", "Ungültiger Autostart-Eintrag (Benutzer)"},
    {"strFontmissed", "Schriftdatei fehlt"},
    {"strInvalidpathToUninstaller", "Ungültiger Pfad zum Deinstallationsprogramm"},
    {"strInvalidUninstaller", "Ungültiges Deinstallationsprogramm"},
    {"strInvalidARPCache", "Ungültiger Eintrag im Software-Cache"},
    {"strInvalidARPCacheMissingFile", "Software-Cache verweist auf eine fehlende Datei"},
    {"strInvalidLinkToMissingFile", "Verknüpfung auf eine fehlende Datei"},
    {"strEmptySoftwareKeyUser", "Leerer Softwareschlüssel (Benutzer)"},
    {"strEmptySoftwareKeyGlobal", "Leerer Softwareschlüssel (alle Benutzer)"},
    {"strMissingAppID", "Fehlende Anwendungskennung"},
    {"strEmptyShellCommand", "Leerer Shell-Befehl"},
    {"strInvalidShellCommand", "Ungültiger Shell-Befehl"},
    {"strInvalidHelpLink", "Ungültiger Verweis auf eine Hilfedatei"},
    {"strEmptyHelpLink", "Leerer Verweis auf eine Hilfedatei"},
    {"strApplicationsError", "Fehlerhafter Anwendungseintrag"},
    {"strEmptySubKey", "Leerer Unterschlüssel"},
    {"strMissingFile", "Datei fehlt"},
    {"strInvalidpath", "Ungültiger Pfad"},
    {"strEmptyRegKey", "Leerer Schlüssel"},
    {"strMissingKey", "Fehlender Schlüssel"},
    {"strMissingDefaultIcon", "Fehlendes Standardsymbol"},
    {"strMissingTypelib", "Fehlende Typbibliothek"},
    {"strLinkToMissingTypelib", "Verweis auf eine fehlende Typbibliothek"},
    {"strInvalidFirewallEntry", "Ungültige Regel in Firewall"},
    {"strLow", "Gering"},
    {"strMedium", "Mittel"},
    {"strHigh", "Hoch"},
    {"strIgnored", "ignoriert"},
    {"strScanning", "Analysiere"},
    {"strTotalErrors", "bisher %s Probleme"},
    // The headline in the style's own face, large and bold: a named display face would be
    // whatever the machine substitutes for it (on Debian "Impact" is a dingbat font).
    {"stScanSummary",
     "<span style=\"font-size:16pt; font-weight:bold\"><IND x=\"10\">%s</span><br><br><IND x=\"10\">%s<br><br>"
     "<IND x=\"10\">%s<br><br><b><IND x=\"10\">%s</b><br><br>"},
    {"strItemErrors", "Probleme = %s"},
    {"rstPleaseWait", "Bitte warten..."},
    {"strPleaseBePatientFor10seconds",
     "Bitte haben Sie etwas Geduld!\r\nDer Vorgang wird ca. 10 Sekunden dauern"},
    {"strDone", "Fertig"},
    {"strOverallErrors", "Insgesamt %s Probleme gefunden"},
    {"strScanResultsWillBeLost",
     "Die Ergebnisse der letzten Analyse gehen verloren.\r\nMöchten Sie trotzdem eine neue Analyse "
     "starten?"},
    {"strNotAvailable", "nicht verfügbar"},
    {"strNotApplicable", "Auf diesem System nicht anwendbar"},
    {"strPackageSettingsLeft", "Paket entfernt, seine Einstellungen sind geblieben"},
    {"strAppDataLeft", "Daten einer App, die nicht mehr installiert ist"},
    {"strNoRpmaker", "Es konnte keine Wiederherstellungspunkt erstellt werden! Dennoch fortfahren?"},
    {"strRepairing", "Repariere"},
    {"strRepairRegErrors", "Sind Sie sicher, dass Sie die ausgewählten Fehler beheben wollen?"},
    {"strFound", " (gefunden)"},
    {"strFixed", " (beseitigt)"},
    {"strLastAnalysed", "Letzte Analyse am %s"},
    {"strLastRepaired", "Letzte Reparatur am %s"},
    {"strExample", "Beispiel"},
    {"lvScanResultColumn0", "Kategorie"},
    {"lvScanResultColumn1", "Problem"},
    {"lvScanResultColumn2", "Details"},
    {"lvScanResultColumn3", "Schweregrad"},
    {"gridSummary0", "Kategorie"},
    {"gridSummary1", "Probleme"},
    {"gridSummary2", "Schweregrad"},
    {"lvScanRegItemsColumn0", "Kategorie"},
    {"lvScanRegItemsColumn1", "Beschreibung"},
};

const TBuiltIn kBuiltInDescriptions[] = {
    {"strUninstall", "Einträge der Softwareliste, deren Deinstallationsprogramm fehlt."},
    {"strApplicationpath", "Registrierte Programmpfade, deren Programm nicht mehr vorhanden ist."},
    {"strCOMActiveX", "Klassen und Bibliotheken, die auf fehlende Dateien verweisen."},
    {"strFileExtensions", "Dateizuordnungen ohne registriertes Programm."},
    {"strHelpandResources", "Verweise auf Hilfedateien, die nicht mehr vorhanden sind."},
    {"strMostRecentlyUsedList", "Listen zuletzt verwendeter Dateien mit Verweisen ins Leere."},
    {"strObsoleteStartMenu", "Einträge des Startmenüs, deren Ziel fehlt."},
    {"strProgramShortcuts", "Verknüpfungen, deren Ziel nicht mehr vorhanden ist."},
    {"strApplications", "Anwendungseinträge mit fehlendem Programm."},
    {"strSharedDLLs", "Gemeinsam genutzte Bibliotheken, die nicht mehr vorhanden sind."},
    {"strSharedFolder", "Freigaben, deren Ordner nicht mehr vorhanden ist."},
    {"strShellExtensions", "Erweiterungen der Dateiverwaltung ohne Klasse."},
    {"strSoundandAppEvents", "Klänge von Ereignissen, deren Datei fehlt."},
    {"strStartupPrograms", "Autostart-Einträge mit fehlendem Programm."},
    {"strWindowsFonts", "Registrierte Schriftarten, deren Datei fehlt."},
    {"strWindowsFirewall", "Regeln der Firewall für Programme, die nicht mehr vorhanden sind."},
    {"strBrowserHelper", "Browser-Hilfsobjekte ohne registrierte Klasse."},
    {"strDrivers", "Dienste und Treiber mit fehlender Programmdatei."},
};

// Keys the scanner reads with its own text as the default when the document lacks them; for
// the others a document that has the entry gives its text even when it is empty.
bool readWithDefault(const QString& key) {
    static const QStringList withDefault = {
        QStringLiteral("strDrivers"), QStringLiteral("strWindowsFirewall"),
        QStringLiteral("strInvalidFirewallEntry"), QStringLiteral("strPleaseBePatientFor10seconds"),
        QStringLiteral("strNoRpmaker"), QStringLiteral("strRepairing"),
        QStringLiteral("strRepairRegErrors"), QStringLiteral("strFound"), QStringLiteral("strFixed"),
        QStringLiteral("strLastAnalysed"), QStringLiteral("strLastRepaired"),
        QStringLiteral("strExample")};
    return withDefault.contains(key);
}

}  // namespace

const std::array<TCategoryInfo, CategoryCount>& Categories() { return kCategories; }

bool CategoryApplies(int Category) {
    return Category != catObsoleteStartMenu && Category != catApplications && Category != catSoundAndAppEvents &&
           Category != catWindowsFirewall;
}

int CategoryIndexOfKey(const QString& Key) {
    for (int i = 0; i < CategoryCount; ++i)
        if (Key == QLatin1String(kCategories[size_t(i)].Key)) return i;
    return -1;
}

TScanTexts::TScanTexts() { LoadLanguageStrings(nullptr); }

void TScanTexts::LoadLanguageStrings(const vx::base::LanguageDocument* Document) {
    texts_.clear();
    descriptions_.clear();
    for (const TBuiltIn& entry : kBuiltInTexts) {
        const QString key = QString::fromLatin1(entry.Key);
        QString text = QString::fromUtf8(entry.Text);
        QString fromDocument;
        if (Document && Document->isActive() &&
            Document->attribute(key, QStringLiteral("Caption"), &fromDocument) &&
            (!readWithDefault(key) || !fromDocument.isEmpty()))
            text = vx::base::GetLangText(Document, key, QStringLiteral("Caption"));
        if (key == QLatin1String("strPleaseBePatientFor10seconds"))
            text = vx::base::DecodeLangLineBreaks(text);
        texts_.insert(key, text);
    }
    for (const TBuiltIn& entry : kBuiltInDescriptions) {
        const QString key = QString::fromLatin1(entry.Key);
        QString fromDocument;
        descriptions_.insert(key, Document && Document->isActive() &&
                                          Document->attribute(key, QStringLiteral("Description"), &fromDocument)
                                      ? vx::base::GetLangText(Document, key, QStringLiteral("Description"))
                                      : QString::fromUtf8(entry.Text));
    }
}

QString TScanTexts::Text(const QString& Key) const { return texts_.value(Key); }

QString TScanTexts::Caption(int Category) const {
    if (Category < 0 || Category >= CategoryCount) return {};
    return Text(QLatin1String(kCategories[size_t(Category)].Key));
}

QString TScanTexts::Description(int Category) const {
    if (Category < 0 || Category >= CategoryCount) return {};
    return descriptions_.value(QLatin1String(kCategories[size_t(Category)].Key));
}

QString FormatText(const QString& Format, const QStringList& Args) {
    QString result;
    int next = 0;
    for (int i = 0; i < Format.size(); ++i) {
        if (Format[i] == QLatin1Char('%') && i + 1 < Format.size()) {
            const QChar kind = Format[i + 1];
            if (kind == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
            if (kind == QLatin1Char('s') || kind == QLatin1Char('d')) {
                result += next < Args.size() ? Args[next] : QString();
                ++next;
                ++i;
                continue;
            }
        }
        result += Format[i];
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Statistics

namespace {
const QString kSection = QStringLiteral("SRStatistik");
const char* const kErrorKeys[3] = {"cLowPriorityE", "cMediumPriorityE", "cHighPriorityE"};
const char* const kRepairKeys[3] = {"cLowPriorityR", "cMediumPriorityR", "cHighPriorityR"};
}  // namespace

void LoadStatistics(vx::base::TProfileIniFile& Ini, TScanStatistics& S) {
    if (!Ini.SectionExists(kSection)) return;
    const auto integer = [&](const char* key) -> int {
        return Ini.ValueExists(kSection, QLatin1String(key))
                   ? Ini.ReadInteger(kSection, QLatin1String(key), 0)
                   : 0;
    };
    // A date that cannot be read back is "never", not the moment of reading.
    const auto date = [&](const char* key) -> TDateTime {
        return Ini.TryReadDateTime(kSection, QLatin1String(key)).value_or(-1);
    };
    S.FLastAnalysed = date("LastAnalysed");
    S.FLastRepaired = date("LastRepaired");
    S.FAnalyseCounter = integer("AnalyseCounter");
    S.FRepairCounter = integer("RepairCounter");
    for (int i = 0; i < 3; ++i) {
        S.FErrorCounterArray[i] = integer(kErrorKeys[i]);
        S.FRepairCounterArray[i] = integer(kRepairKeys[i]);
    }
    const int all = integer("RoommakerAll"), done = integer("RoommakerDone");
    if (all < 0 || done < 0) {
        S.RoommakerAll = S.RoommakerDone = 0;
    } else {
        S.RoommakerAll = std::max(all, done);
        S.RoommakerDone = done;
    }
}

void SaveStatistics(vx::base::TProfileIniFile& Ini, const TScanStatistics& S) {
    Ini.BeginUpdate();
    Ini.WriteInteger(kSection, QStringLiteral("AnalyseCounter"), S.FAnalyseCounter);
    Ini.WriteInteger(kSection, QStringLiteral("RepairCounter"), S.FRepairCounter);
    Ini.WriteDateTime(kSection, QStringLiteral("LastAnalysed"), S.FLastAnalysed);
    Ini.WriteDateTime(kSection, QStringLiteral("LastRepaired"), S.FLastRepaired);
    for (int i = 0; i < 3; ++i)
        Ini.WriteInteger(kSection, QLatin1String(kErrorKeys[i]), int32_t(S.FErrorCounterArray[i]));
    for (int i = 0; i < 3; ++i)
        Ini.WriteInteger(kSection, QLatin1String(kRepairKeys[i]), int32_t(S.FRepairCounterArray[i]));
    Ini.WriteInteger(kSection, QStringLiteral("RoommakerAll"), S.RoommakerAll);
    Ini.WriteInteger(kSection, QStringLiteral("RoommakerDone"), S.RoommakerDone);
    Ini.EndUpdate();
}

QString GermanDateTimeText(TDateTime Value) {
    return vx::base::DateTimeToQDateTime(Value).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

TStatisticsDisplay ShowStatistics(TScanStatistics& S, TDateTime Now, const TScanTexts& Texts) {
    if (S.FAnalyseCounter > 100000 || S.FRepairCounter > 100000) S.FAnalyseCounter = S.FRepairCounter = 0;
    TStatisticsDisplay d;
    d.Repairs = QString::number(S.FRepairCounter);
    d.Analyses = QString::number(S.FAnalyseCounter);
    d.LastAnalysed = FormatText(Texts["strLastAnalysed"],
                                {GermanDateTimeText(S.FLastAnalysed == -1 ? Now : S.FLastAnalysed)});
    bool any = false;
    for (int i = 0; i < 3; ++i) any = any || S.FErrorCounterArray[i] != 0 || S.FRepairCounterArray[i] != 0;
    const auto setBar = [&](int slot, int64_t found, int64_t repaired) {
        d.Maximum[slot] = int(found);
        d.Position[slot] = int(repaired);
        d.Label[slot] = QStringLiteral("%1/%2").arg(found).arg(repaired);
    };
    if (!any) {
        d.Title = QStringLiteral("Statistik ") + Texts["strExample"];
        setBar(0, 100, 80);
        setBar(1, 70, 60);
        setBar(2, 200, 197);
    } else {
        d.Title = QStringLiteral("Statistik");
        for (int slot = 0; slot < 3; ++slot)
            setBar(slot, S.FErrorCounterArray[2 - slot], S.FRepairCounterArray[2 - slot]);
    }
    return d;
}

}  // namespace vx::regscan
