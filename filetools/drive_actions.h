#pragma once
// The drive wipes of the main window (free space, cluster tips, names of deleted files, whole
// partitions) and the run over the ticked drives of the drives page, apart from any widget. The
// page, the task execution and the tests reach the window (logbook, progress, boxes, flags, the
// wiping library) through IDriveHost.
#include <QString>
#include <QStringList>

#include <cstdint>

#include "filetools/drive_format.h"
#include "filetools/wipe_method.h"

namespace vx::filetools {

// What the library reported as failed while one drive was wiped (its error callback, kind 1).
struct TWipeFailures {
    QStringList Texts;
    // Free space that only the administrator may write stayed unwritten (the file system's
    // reserve for root, or a quota): a repeat with administrator rights reaches it.
    bool NeedsAdmin = false;
};

class IDriveHost {
public:
    virtual ~IDriveHost() = default;

    // ---- logbook and action frame; Kind 0 plain, 1 warning, 2 error ----
    virtual void Log(const QString& Msg, int ImageIndex, const QString& Detail, bool WithDetail,
                     bool WithTimestamp, int Kind) = 0;
    virtual void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) = 0;
    virtual void BeginActionProgress(bool ShowProblemLabel) = 0;
    virtual void EndActionProgress(bool ShowProblemLabel) = 0;

    // ---- the wiping library ----
    virtual TWipeChoice SelectWipeMethod(TWipePurpose Purpose, const QString& DriveRoot) = 0;
    virtual QString EraseMethodName(bool ForFreeSpace) = 0;
    // fnShredder on a drive (both context values as the window's drive wipes pass them), with
    // what the library reported as failed meanwhile.
    virtual int32_t RunShredder(const QString& DriveRoot, int32_t Repeat, bool FreeSpace,
                                bool ClusterTips, int32_t Method, TWipeFailures& Failures) = 0;
    virtual void LogShredderResult(int Code) = 0;

    // ---- flags: FbIsAdmin, FbIsBusy, FbCancel ----
    virtual bool IsAdmin() = 0;
    virtual bool IsBusy() = 0;
    virtual void SetBusy(bool Busy) = 0;
    virtual bool CancelRequested() = 0;
    virtual void SetCancel(bool Cancel) = 0;

    // ---- boxes ----
    // Every box switched off at once: questions give their preset answer unshown.
    virtual bool MessagesSwitchedOff() { return false; }
    virtual int AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                                bool AutoClose, int AutoCloseSeconds, int AutoCloseResult,
                                bool Force) = 0;
    virtual void ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose,
                              int AutoCloseSeconds) = 0;
    virtual void ShowErrorMessage(const QString& Text) = 0;

    // ---- drives ----
    virtual bool IsDriveSSD(const QString& DriveRoot) = 0;
    // The volume carries the running system (/, /boot, /usr, /var, swap, the program's own).
    virtual bool IsSystemDrive(const QString& DriveRoot);
    // The drive root is still a mount point.
    virtual bool IsMounted(const QString& DriveRoot);
    // RETRIM can run here (fstrim exists).
    virtual bool HasRetrim() = 0;
    virtual void RetrimDrives(const QStringList& DriveRoots, bool Capture) = 0;
    // The format dialog on a wiped volume.
    virtual void ShowFormatDialog(const TFormatTarget& Target) = 0;
    // Asks logind to power off (never forced); false with the reason when it did not.
    virtual bool ShutdownSystem(QString& Reason) = 0;
};

// How one drive wipe ended.
struct TDriveWipeEnd {
    int32_t Result = 0;      // the library's code; 0 only for a complete wipe
    bool LeftForAdmin = false;  // what stayed, only administrator rights reach
    bool Complete() const { return Result == 0; }
};

// The four wipes of one drive; the caller holds the busy flag. A wipe that the library reports
// failed writes what it said as error rows, not a guess from the result code.
TDriveWipeEnd WipeDriveFreeSpace(IDriveHost& Host, const QString& DriveRoot);
TDriveWipeEnd WipeClusterTips(IDriveHost& Host, const QString& DriveRoot);
TDriveWipeEnd WipeFileNames(IDriveHost& Host, const QString& DriveRoot);
// True when the library returned 0.
bool WipeDrivePartition(IDriveHost& Host, const QString& DriveRoot);

// What the page shows when the run starts.
struct TDriveRunOptions {
    QStringList Drives;  // the ticked drive roots, in list order
    bool StructuresMode = true;
    bool cbFreespace = false;
    bool cbClustertips = false;
    bool cbDateinamen = false;
    bool cbRetrimSSD = false;
    bool cbShutDownSystem = false;
};

// Incomplete: every ticked drive was taken, but a wipe of one of them failed.
enum class TDriveRunEnd { Busy, NoDrive, Declined, Cancelled, Completed, Incomplete };

struct TDriveRunResult {
    TDriveRunEnd End = TDriveRunEnd::Busy;
    bool ShutDownAsked = false;
    // Drives whose free space kept what only administrator rights reach (a run without them).
    QStringList LeftForAdmin;
};

// The worker behind both buttons of the page. Only a run that went through every ticked drive
// without a cancel may power the computer off.
TDriveRunResult RunDriveActions(IDriveHost& Host, bool WholePartition, const TDriveRunOptions& Options);

// Texts of the run.
extern const QString NoDriveSelectedText;
extern const QString FormatQuestionText;
extern const QString SSDQuestionRetrimText;
extern const QString SSDQuestionText;
extern const QString VirusScannerNoticeText;
extern const QString FileNamesNeedAdminText;
extern const QString PartitionNeedsAdminText;
// The end row of a run in which a wipe failed; %1 the drives.
extern const QString RunIncompleteText;

}  // namespace vx::filetools
