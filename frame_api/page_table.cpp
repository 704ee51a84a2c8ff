#include "frame_api/page_table.h"

#include "base/text_utils.h"

namespace vx::app {

const std::array<TPageInfo, PageCount>& PageTable() {
    static const std::array<TPageInfo, PageCount> table{{
        {"aopHome", 0, "&Home", "Statistiken und meist genutzte Funtionen", 0, false, "Home", true},
        {"aopExplorer", 18, "&Dateimanager",
         "Dateimanager mit Möglichkeit zum sicheren Löschen von einzelnen Dateien und Verzeichnissen",
         0, true, "explorer", true},
        {"aopOnlineTraces", 1, "&Online-Spuren",
         "Lassen Sie den Browser überwachen und Online-Spuren automatisch beseitigen", 0, true,
         "onlinetraces", true},
        {"aopRegistryCleaner", 8, "&Systemfehler", "Spürt Systemfehler auf und beseitigt sie", 2,
         true, "registrycleaner", true},
        {"aopPlugins", 7, "P&lug-ins",
         "Beseitigen Sie mit Plug-ins die Spuren des Systems und von Anwendungen", 1, true,
         "plugins", true},
        {"aopDiskAndPartition", 9, "Daten&träger",
         "Spezialfunktionen zum sicheren Bereinigen ganzer Laufwerke und Partitionen, zum "
         "Beseitigen von Altlasten und Entfernen hartnäckiger Dateien",
         2, true, "DiskAndPartition", true},
        {"aopDirectories", 14, "&Verzeichnisse",
         "Definieren Sie spezielle Verzeichnisse, in denen bestimmte Dateien wiederkehrend "
         "gelöscht werden sollen",
         1, true, "directories", true},
        {"aopDuplicateFinder", 10, "Duplikat &Finder", "Entdeckt mehrfach vorhandene Dateien", 1,
         true, "DuplicateFinder", true},
        {"aopTreesize", 11, "Laufwerks&belegung", "Findet Platzfresser auf Ihren Datenträgern", 1,
         true, "Treesize", true},
        {"aopADSScanner", 12, "Ve&rsteckte Daten", "Sucht verborgene Daten auf Ihrem System", 2,
         true, "ADSStream", true},
        {"aopSecureZones", 15, "Lösch&zonen",
         "Lassen Sie unsichere Löschoperationen von Anwendungen abfangen", 2, true, "secureZones",
         true},
        {"aopMobileUsage", 16, "&Mobile Nutzung",
         "Erstellen Sie sich eine Portable Version des Shredders", 3, false, "", true},
        {"aopTaskPlaner", -1, "Aufgaben&planer", "Planen Sie zeitgesteuerte Aufgaben", 3, false, "",
         false},
        {"aopLogbook", 17, "Log&buch", "Zeichnet alle Aktionen des Shredders auf", 3, false, "",
         true},
        {"aopSettings", 21, "&Einstellungen", "Legen Sie Aussehen und Verhalten des Shredders fest",
         3, false, "", false},
    }};
    return table;
}

QString PageDescriptionText(int index) {
    // Items of the description container, by page index.
    static const char* const texts[PageCount] = {
        "",
        "Im <b>Dateimanager</b> wählen Sie Dateien und Verzeichnisse aus und löschen sie sicher. "
        "Ganze Datenträger bereinigen Sie auf der Seite <a href=\"diskspartitions\">Datenträger</a>, "
        "Altlasten unter <a href=\"structures\">Löschen von Altlasten</a>, den Papierkorb mit den "
        "<a href=\"recycler\">Plug-ins</a>.",
        "Hier beseitigen Sie die <b>Online-Spuren</b> Ihrer Browser: Verlauf, Cache, Cookies und "
        "mehr. Auf Wunsch überwacht Vellumtrex Rirozere die Browser und löscht die Spuren "
        "automatisch, sobald ein Browser geschlossen wird.",
        "Die Suche nach <b>Systemfehlern</b> findet verwaiste und fehlerhafte Einträge und "
        "beseitigt sie. Vor jeder Reparatur wird eine Sicherung angelegt.",
        "<b>Plug-ins</b> beseitigen die Spuren des Systems und vieler Anwendungen. Wählen Sie die "
        "gewünschten Plug-ins aus und führen Sie sie aus.",
        "Die Funktionen für <b>Datenträger</b> bereinigen den freien Speicher, die Clustertips und "
        "die Dateinamen ganzer Laufwerke, löschen ganze Partitionen und entfernen hartnäckige "
        "Dateien.",
        "Legen Sie <b>Verzeichnisse</b> fest, in denen bestimmte Dateien immer wieder sicher "
        "gelöscht werden sollen.",
        "Der <b>Duplikat Finder</b> entdeckt mehrfach vorhandene Dateien und verschiebt sie auf "
        "Wunsch in die Quarantäne oder löscht sie sicher.",
        "Die <b>Laufwerksbelegung</b> zeigt, welche Ordner und Dateien den meisten Platz auf Ihren "
        "Datenträgern belegen.",
        "Die Suche nach <b>versteckten Daten</b> findet Datenströme, die an Dateien hängen und im "
        "Dateimanager nicht zu sehen sind.",
        "<b>Löschzonen</b> fangen unsichere Löschoperationen von Anwendungen ab: Dateien, die in "
        "einer Zone gelöscht werden, werden sicher überschrieben.",
        "", "", "", "",
    };
    if (index < 0 || index >= PageCount) return QString();
    return QString::fromUtf8(texts[index]);
}

QString StripAccelerator(const QString& caption) {
    return vx::base::RemoveChar(caption, QLatin1Char('&'));
}

const std::array<TGotoAction, 13>& GotoActions() {
    static const std::array<TGotoAction, 13> actions{{
        {"acGotoHome", "Home", 0, true},
        {"acGotoExplorer", "Dateimanager", 1, true},
        {"acGotoOnlineTraces", "Online-Spuren", 2, true},
        {"acGotoSystemError", "Systemfehler", 3, true},
        {"acGotoPlugins", "Plug-Ins u. Co.", 4, true},
        {"acGotoDrives", "Datenträger", 5, true},
        {"acGotoDirectories", "Verzeichnisse", 6, true},
        {"acGotoDuplicateFinder", "Duplikat-Finder", 7, true},
        {"acGotoDriveAnalyse", "Laufwerksbelegung", 8, true,
         "Welche Dateien belegen den meisten Platz?"},
        {"acGotoADSStream", "Versteckte Dateien", 9, true, "Verborgene Daten in Dateien finden"},
        {"acGotoSecureDeletionZone", "Löschzonen", 10, true},
        {"acGotoMobile", "Portable Version erstellen", 11, false},
        {"acGotoSettings", "Einstellungen", 14, true},
    }};
    return actions;
}

QStringList HotKeyActionItems(bool ZonesTabVisible) {
    QStringList items = {QStringLiteral("Keine"),         QStringLiteral("De-/aktivieren"),
                         QStringLiteral("Online-Spuren"), QStringLiteral("Verzeichnisliste"),
                         QStringLiteral("Online-Profil"), QStringLiteral("Plugin-Profil")};
    if (ZonesTabVisible) items << QStringLiteral("Sichere Löschzonen");
    return items;
}

}  // namespace vx::app
