#include "filetools/drive_actions.h"

#include <QFile>

#include "platform/block_device.h"
#include "platform/volumes.h"
#include "wipe/include/Rirozere.h"

namespace vx::filetools {

const QString NoDriveSelectedText = QStringLiteral(
    "Sie müssen mindestens ein Laufwerk auswählen, indem Sie\r\ndas entsprechende Häkchen links "
    "neben dem\r\nLaufwerksymbol setzen!");
const QString FormatQuestionText = QStringLiteral(
    "Die Festplatte muss anschließend <b>neu formatiert</b> werden. Alle Daten gehen bei dieser "
    "Aktion verloren.<br><br>Weitermachen?");
const QString SSDQuestionRetrimText = QStringLiteral(
    "Bei dem ausgewählten Datenträger handelt es sich um eine <u>Solid State Disk</u>!<br><br> "
    "Trotz sicheren Löschens können auf diesen Datenträgern <u>geringe Spuren</u> verbleiben.<br> "
    "Um ganz sicher zu gehen, sollten Sie die OPTION \"<b>Bei SSD RETRIM ausführen\"</b> "
    "aktivieren! <br><br><b>Fortfahren?</b>");
const QString SSDQuestionText = QStringLiteral(
    "Bei dem ausgewählten Datenträger handelt es sich um eine <u>Solid State Disk</u>!<br><br> "
    "Trotz sicheren Löschens können auf diesen Datenträgern <u>geringe Spuren</u> verbleiben.<br> "
    "Die Wahrscheinlichkeit einer Datenrekonstruktion ist sehr gering und nahezu ausgeschlossen, "
    "wenn Sie eine <u>hohe Rundenzahl</u> wählen.<br><br>Die <b>Lebensdauer</b> einer SSD sinkt "
    "durch diesen Vorgang.<br><br><b>Fortfahren?</b>");
const QString VirusScannerNoticeText = QStringLiteral(
    "<b>ACHTUNG:</b><br><br>Bitte <b>deaktivieren</b> Sie unbedingt Ihren <b>Virenscanner</b>!"
    "<br>Virenscanner können die Aktionen des Shredders erheblich verlangsamen!");
const QString FileNamesNeedAdminText = QStringLiteral(
    "Um Dateinamen bereits gelöschter Dateien zu entfernen, benötigen Sie Administratorrechte!");
const QString PartitionNeedsAdminText = QStringLiteral(
    "Um ganze Partitionen zu löschen, benötigen Sie Administratorrechte!");
const QString RunIncompleteText =
    QStringLiteral("Die Bereinigung ist nicht vollständig, siehe die Fehler oben: %1");

namespace {

constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int lkError = 2;

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

enum class Caption { ForFreeSpace, ForFiles, None };

struct TWipeKind {
    const char* ActionName;
    const char* What;  // "Freispeicher" in "Bereinige Freispeicher: START"
    int Image;
    bool DriveLine;
    bool NamesLine;
    Caption MethodCaption;
    TWipePurpose Purpose;
    bool FreeSpace;
    bool ClusterTips;
};

const TWipeKind kFreeSpace{"Freispeicher", "Freispeicher", 19, true, false, Caption::ForFreeSpace,
                           TWipePurpose::FreeSpace, true, false};
const TWipeKind kClusterTips{"Clustertips", "Clustertips", 8, true, false, Caption::ForFiles,
                             TWipePurpose::ClusterTips, false, true};
const TWipeKind kFileNames{"Dateinamen", "Dateinamen", 17, true, true, Caption::None,
                           TWipePurpose::FileNames, false, true};
const TWipeKind kPartition{"Freispeicher", "Partition", 19, false, false, Caption::ForFiles,
                           TWipePurpose::Partition, false, false};

void line(IDriveHost& h, const QString& text, int image) {
    h.Log(text, image, QString(), false, false, 0);
}

// What the library said failed, in its own words; its bare code -1 has a file shred's text
// ("Datei blockiert"), which would say the wrong thing about a drive.
void logResult(IDriveHost& h, int32_t result, const TWipeFailures& failures) {
    for (const QString& text : failures.Texts) h.Log(text, -1, QString(), false, true, lkError);
    if (result == SHRED_FAILED) {
        if (failures.Texts.isEmpty())
            h.Log(QStringLiteral("Das Laufwerk konnte nicht bereinigt werden"), -1, QString(), false,
                  true, lkError);
        return;
    }
    h.LogShredderResult(result);
}

// One drive wipe inside its action frame, which also closes when anything in between throws.
TDriveWipeEnd runWipe(IDriveHost& h, const TWipeKind& kind, const QString& root) {
    const QString action = QString::fromUtf8(kind.ActionName);
    const QString what = QString::fromUtf8(kind.What);
    h.BeginEndAction(true, true, action);
    h.BeginActionProgress(false);
    struct EndAtEnd {
        IDriveHost& h;
        const QString& action;
        ~EndAtEnd() {
            try {
                h.BeginEndAction(false, true, action);
                h.EndActionProgress(false);
            } catch (...) {
            }
        }
    } endAtEnd{h, action};
    line(h, QStringLiteral("Bereinige %1: START").arg(what), kind.Image);
    if (kind.DriveLine) line(h, QStringLiteral("Laufwerk: ") + root, kind.Image);
    if (kind.NamesLine) line(h, QStringLiteral("Überschreibe MFT / FAT"), -1);
    if (kind.MethodCaption != Caption::None)
        line(h, h.EraseMethodName(kind.MethodCaption == Caption::ForFreeSpace), kind.Image);
    const TWipeChoice choice = h.SelectWipeMethod(kind.Purpose, root);
    TWipeFailures failures;
    TDriveWipeEnd end;
    end.Result = h.RunShredder(root, choice.Rounds, kind.FreeSpace, kind.ClusterTips,
                               choice.Method, failures);
    end.LeftForAdmin = end.Result != SHRED_OK && end.Result != SHRED_STOPPED &&
                       (failures.NeedsAdmin || end.Result == SHRED_QUOTA);
    logResult(h, end.Result, failures);
    line(h, QStringLiteral("Bereinige %1: ENDE").arg(what), kind.Image);
    return end;
}

// A question of the run; with every box switched off it gives its preset answer.
int ask(IDriveHost& h, const QString& text, int id, int preset, bool force, int seconds = 20) {
    if (h.MessagesSwitchedOff()) return preset;
    return h.AskQuestionOnce(text, id, preset, true, seconds, preset, force);
}

}  // namespace

bool IDriveHost::IsSystemDrive(const QString& DriveRoot) {
    const std::string path = native(DriveRoot);
    const vx::platform::RawTarget raw = vx::platform::rawTargetOf(path);
    if (raw.kind != vx::platform::RawTarget::Kind::None)
        return !vx::platform::systemUseOf(raw, vx::platform::mountPointsOf(raw)).empty();
    vx::platform::Volume volume;
    // A drive that cannot be told counts as the system's: a whole-volume wipe is never guessed.
    if (!vx::platform::volumeOfPath(path, volume)) return true;
    return volume.system;
}

bool IDriveHost::IsMounted(const QString& DriveRoot) {
    QString root = DriveRoot;
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    return QFile::decodeName(QByteArray::fromStdString(vx::platform::driveRootOf(native(root)))) == root;
}

TDriveWipeEnd WipeDriveFreeSpace(IDriveHost& Host, const QString& DriveRoot) {
    return runWipe(Host, kFreeSpace, DriveRoot);
}

TDriveWipeEnd WipeClusterTips(IDriveHost& Host, const QString& DriveRoot) {
    return runWipe(Host, kClusterTips, DriveRoot);
}

TDriveWipeEnd WipeFileNames(IDriveHost& Host, const QString& DriveRoot) {
    if (!Host.IsAdmin()) {
        Host.Log(FileNamesNeedAdminText, -1, QString(), false, true, lkError);
        return {SHRED_NOT_ADMIN, false};
    }
    return runWipe(Host, kFileNames, DriveRoot);
}

bool WipeDrivePartition(IDriveHost& Host, const QString& DriveRoot) {
    return runWipe(Host, kPartition, DriveRoot).Complete();
}

TDriveRunResult RunDriveActions(IDriveHost& Host, bool WholePartition,
                                const TDriveRunOptions& Options) {
    TDriveRunResult result;
    if (Host.IsBusy()) return result;
    Host.SetBusy(true);
    Host.SetCancel(false);
    // The flags go back on every way out, an exception included.
    struct Release {
        IDriveHost& h;
        ~Release() {
            h.SetCancel(false);
            h.SetBusy(false);
        }
    } release{Host};

    if (Options.Drives.isEmpty()) {
        Host.ShowErrorMessage(NoDriveSelectedText);
        result.End = TDriveRunEnd::NoDrive;
        return result;
    }
    const bool structures = Options.StructuresMode;

    // A whole partition is gone afterwards: that is always confirmed, whatever the system.
    if (WholePartition && ask(Host, FormatQuestionText, 3, mrNo, true) != mrYes) {
        result.End = TDriveRunEnd::Declined;
        return result;
    }
    if (!Host.MessagesSwitchedOff()) Host.ShowInfoOnce(VirusScannerNoticeText, 4, true, 30);
    Host.SetCancel(false);
    QStringList retrim;
    const bool retrimAvailable = Host.HasRetrim();

    int handled = 0;
    QStringList failed;
    const auto note = [&](const QString& root, const TDriveWipeEnd& end) {
        if (end.Complete() || end.Result == SHRED_STOPPED) return;
        if (!failed.contains(root)) failed << root;
        if (end.LeftForAdmin && !result.LeftForAdmin.contains(root)) result.LeftForAdmin << root;
    };
    for (const QString& entry : Options.Drives) {
        if (Host.CancelRequested()) break;
        const QString root = entry.trimmed();
        const bool ssd = Host.IsDriveSSD(root);
        if (Options.cbRetrimSSD && ssd) retrim << root;
        if ((Options.cbFreespace || Options.cbClustertips) && ssd &&
            !(Options.cbRetrimSSD && retrimAvailable)) {
            const bool asked = retrimAvailable
                                   ? ask(Host, SSDQuestionRetrimText, 25, mrYes, false) == mrYes
                                   : ask(Host, SSDQuestionText, 8, mrYes, false) == mrYes;
            if (!asked) {
                result.End = TDriveRunEnd::Declined;
                return result;
            }
        }
        if (!WholePartition) {
            if (structures) {
                if (Options.cbDateinamen) note(root, WipeFileNames(Host, root));
                if (!Host.CancelRequested() && Options.cbClustertips)
                    note(root, WipeClusterTips(Host, root));
                if (!Host.CancelRequested() && Options.cbFreespace)
                    note(root, WipeDriveFreeSpace(Host, root));
            }
        } else if (!Host.IsAdmin()) {
            Host.Log(QStringLiteral("Bereinige Partition: Fehler"), -1,
                     PartitionNeedsAdminText + QStringLiteral(" (") + root + QLatin1Char(')'), true,
                     true, lkError);
            failed << root;
        } else if (Host.IsSystemDrive(root)) {
            Host.Log(QStringLiteral("Bereinige Partition: Fehler"), -1,
                     QStringLiteral("System Partition kann nicht gelöscht werden!"), true, true,
                     lkError);
            failed << root;
        } else {
            const TFormatTarget target = PrepareFormatTarget(root);
            const bool wiped = WipeDrivePartition(Host, root);
            if (!wiped && !failed.contains(root)) failed << root;
            if (wiped && !Options.cbShutDownSystem) {
                if (ssd && !Host.CancelRequested() && !retrim.isEmpty()) {
                    // A wiped volume is no longer mounted: its point would trim the volume below.
                    QStringList mounted;
                    for (const QString& r : retrim)
                        if (Host.IsMounted(r)) mounted << r;
                    if (!mounted.isEmpty()) Host.RetrimDrives(mounted, true);
                }
                Host.ShowFormatDialog(target);
            }
        }
        if (Host.CancelRequested()) break;
        ++handled;
    }

    if (Host.CancelRequested() || handled < Options.Drives.size()) {
        result.End = TDriveRunEnd::Cancelled;
        return result;
    }
    if (Options.cbRetrimSSD && !WholePartition && !retrim.isEmpty()) Host.RetrimDrives(retrim, true);
    result.End = failed.isEmpty() ? TDriveRunEnd::Completed : TDriveRunEnd::Incomplete;
    if (!failed.isEmpty())
        Host.Log(RunIncompleteText.arg(failed.join(QStringLiteral(", "))), -1, QString(), false, true,
                 lkError);
    if (Options.cbShutDownSystem && !Host.CancelRequested()) {
        Host.SetBusy(false);
        result.ShutDownAsked = true;
        QString reason;
        if (!Host.ShutdownSystem(reason))
            Host.Log(QStringLiteral("Der Computer konnte nicht heruntergefahren werden."), -1, reason,
                     !reason.isEmpty(), true, lkError);
    }
    return result;
}

}  // namespace vx::filetools
