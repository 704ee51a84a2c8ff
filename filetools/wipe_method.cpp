#include "filetools/wipe_method.h"

#include <algorithm>

namespace vx::filetools {

const QString UltrafastRefusedText =
    QStringLiteral("Deaktiviere Ultraschnelle Freispeicherbereinigung, da externer Datenträger");

namespace {

int32_t buttonMethod(const TDeletionOptions& o, TWipePurpose purpose) {
    switch (o.Checked) {
        case TMethodButton::rgFastOverwrite: return 205;
        case TMethodButton::rgCryptoRandiomPlus: return 206;
        case TMethodButton::rgGutmann: return 2;
        case TMethodButton::rgECE: return 100;
        case TMethodButton::rgVSITR: return 101;
        case TMethodButton::rgBSI2011VS:
            // The verified variant reads back what it wrote: no use for free space.
            return o.cbIncludeVerify && purpose != TWipePurpose::FreeSpace ? 104 : 103;
        case TMethodButton::rgDoD:
        case TMethodButton::None: break;
    }
    return 0;
}

bool isFilePurpose(TWipePurpose p) {
    return p == TWipePurpose::File || p == TWipePurpose::ShredderListFile;
}

}  // namespace

TWipeChoice SelectWipeMethod(const TDeletionOptions& o, TWipePurpose purpose,
                             const TDriveQuestions& drive) {
    TWipeChoice c;
    c.Method = buttonMethod(o, purpose);
    bool ultrafast = false;
    if (purpose == TWipePurpose::FreeSpace && o.cbUltrafastFreeSpace) {
        const auto kind = drive.Kind ? drive.Kind() : vx::platform::DriveKind::Unknown;
        if (kind == vx::platform::DriveKind::Fixed) {
            c.Method = 102;
            ultrafast = true;
        } else {
            c.UltrafastRefused = true;
        }
    }
    c.Rounds = isFilePurpose(purpose) ? o.roundsfiles : o.roundsfreespace;
    if (purpose == TWipePurpose::ShredderListFile && o.Checked == TMethodButton::rgGutmann)
        c.Rounds = 1;
    if (o.cbSSDRandomOverwrite && drive.IsSSD) {
        bool ssd = false;
        if (isFilePurpose(purpose)) {
            try {
                ssd = drive.IsSSD();
            } catch (...) {
                ssd = false;
            }
        } else {
            ssd = drive.IsSSD();
        }
        if (ssd) {
            c.Rounds = 1;
            if (!ultrafast && purpose != TWipePurpose::FileNames) c.Method = 205;
        }
    }
    if (purpose == TWipePurpose::FileNames) c.Method = 3;
    if (purpose == TWipePurpose::Partition) c.Method += 800;
    c.Rounds = std::max(c.Rounds, 1);
    return c;
}

QString GetEraseMethodName(const TDeletionOptions& o, bool ForFreeSpace) {
    if (ForFreeSpace && o.cbUltrafastFreeSpace)
        return QStringLiteral("Ultraschnelle Freispeicherbereinigung");
    // The captions without their markup (none of them carries any).
    switch (o.Checked) {
        case TMethodButton::rgDoD: return QStringLiteral("DOD 5220.22-M (E) )(*)");
        case TMethodButton::rgFastOverwrite: return QStringLiteral("kryptografische Zufallsdaten");
        case TMethodButton::rgCryptoRandiomPlus:
            return QStringLiteral("kryptografische Zufallsdaten PLUS");
        case TMethodButton::rgGutmann:
            return QStringLiteral("Peter Gutman (gilt nicht für Sichere Zonen)");
        case TMethodButton::rgECE: return QStringLiteral("DOD 5220.22-M (ECE) (*)");
        case TMethodButton::rgVSITR:
            return QStringLiteral("ehemaliger Deutscher Standard, VSITR (*)");
        case TMethodButton::rgBSI2011VS: return QStringLiteral("BSI-2011-VS (modifiziert)");
        case TMethodButton::None: break;
    }
    return QStringLiteral("unknown");
}

QString ShredResultText(int32_t Code) {
    switch (Code) {
        case 0: return QStringLiteral("Aktion erfolgreich");
        case 10: return QStringLiteral("UNC nicht erlaubt");
        case 20: return QStringLiteral("Keine ausreichenden Nutzerrechte");
        case 100: return QStringLiteral("Falsches Funktionsargument");
        case 200: return QStringLiteral("Fehler beim Überschreiben");
        case 210: return QStringLiteral("Fehler beim Erstellen einer Datei");
        case 211: return QStringLiteral("Kann Datei nicht finden");
        case 220: return QStringLiteral("Fehler beim sicheren Überschreiben");
        case 230: return QStringLiteral("Fehler bei Speicheranforderung");
        case 240: return QStringLiteral("Datei nicht gelöscht");
        case 250: return QStringLiteral("Fehler bei Verifikation des Überschreibvorganges");
        case 300: return QStringLiteral("Clustergröße nicht zu ermitteln");
        case 400: return QStringLiteral("Datei durch Betriebssystem geschützt");
        case 500: return QStringLiteral("Fehlerhafte Cluster Tip Größe");
        case 600: return QStringLiteral("Abbruch durch Benutzer");
        case 700:
            return QStringLiteral(
                "Die Datei wurde nicht gelöscht: Ein anderes Programm verwendet sie, oder Ihnen "
                "fehlen die Rechte, sie zu überschreiben!");
        case 702: return QStringLiteral("Nicht unterstützt!");
        case 703: return QStringLiteral("Datenträger wurde geändert");
        case 704: return QStringLiteral("FAT Fehler");
        case 705: return QStringLiteral("Dateinamen geändert");
        case -1: return QStringLiteral("Datei blockiert, überspringe");
        default: break;
    }
    return QStringLiteral("Unbekannter Fehlercode");
}

}  // namespace vx::filetools
