#pragma once
// The main window as the drives page and the task features see it (filetools/drives_page_host.h):
// the logbook, the action frame, the wiping library with the window's callbacks, the boxes, the
// flags, RETRIM, the format dialog and the shutdown. One per window, a child of it.
#include <QObject>

#include <functional>

#include "filetools/drives_page_host.h"

namespace vx::app {

class TfmMain;
class TFormatDialog;

class TFrameDriveHost : public QObject, public vx::filetools::IDrivesPageHost {
    Q_OBJECT
public:
    explicit TFrameDriveHost(TfmMain& Frame);

    // Every box switched off (FDoNotShowMessages): questions take their preset answer unshown.
    bool DoNotShowMessages = false;
    // How mkfs is started; tests replace it.
    vx::filetools::TFormatSetup FormatSetup = vx::filetools::DefaultFormatSetup();
    // Runs the dialog in place of showing it modally (tests).
    static std::function<void(TFormatDialog&)> FormatDialogHook;

    void Log(const QString& Msg, int ImageIndex, const QString& Detail, bool WithDetail,
             bool WithTimestamp, int Kind) override;
    void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) override;
    void BeginActionProgress(bool ShowProblemLabel) override;
    void EndActionProgress(bool ShowProblemLabel) override;
    vx::filetools::TWipeChoice SelectWipeMethod(vx::filetools::TWipePurpose Purpose,
                                                const QString& DriveRoot) override;
    QString EraseMethodName(bool ForFreeSpace) override;
    int32_t RunShredder(const QString& DriveRoot, int32_t Repeat, bool FreeSpace, bool ClusterTips,
                        int32_t Method, vx::filetools::TWipeFailures& Failures) override;
    // Offers the elevated restart that wipes the free space of the drives again (not with
    // administrator rights already, nor with every box switched off).
    void RepeatFreeSpaceAsAdmin(const QStringList& DriveRoots) override;
    // A task's free-space wipe left what only administrator rights reach: the offer comes once
    // the task has ended, so the rest of it still runs first.
    void NoteLeftForAdmin(const QString& DriveRoot);
    void RepeatLeftForAdmin();
    void LogShredderResult(int Code) override;
    bool IsAdmin() override;
    bool IsBusy() override;
    void SetBusy(bool Busy) override;
    bool CancelRequested() override;
    void SetCancel(bool Cancel) override;
    bool MessagesSwitchedOff() override { return DoNotShowMessages; }
    int AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed, bool AutoClose,
                        int AutoCloseSeconds, int AutoCloseResult, bool Force) override;
    void ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose, int AutoCloseSeconds) override;
    void ShowErrorMessage(const QString& Text) override;
    bool IsDriveSSD(const QString& DriveRoot) override;
    bool HasRetrim() override;
    void RetrimDrives(const QStringList& DriveRoots, bool Capture) override;
    void ShowFormatDialog(const vx::filetools::TFormatTarget& Target) override;
    bool ShutdownSystem(QString& Reason) override;
    bool DeleteAtReboot(const QString& Path) override;
    void ShowFolder(const QString& Folder) override;
    void OpenSettingsTab(const QString& TabName) override;
    QString MethodFreespaceText() override;
    QString MethodPartitionText() override;
    QString ProgramFolder() override;

private:
    TfmMain& f_;
    QStringList leftForAdmin_;
};

// The window's host, made on first use.
TFrameDriveHost& FrameDriveHost(TfmMain& Frame);

}  // namespace vx::app
