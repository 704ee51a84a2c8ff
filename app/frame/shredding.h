#pragma once
// The main window's shredding collaborator: it gives the list walks of filetools/shred_walk.h the
// window (logbook, progress area, cancel flags, options) and the wiping library, keeps the
// shredder list of the file-manager page, and watches the RETRIM runs whose end is logged when it
// comes.
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

#include "app/frame/launcher_entry.h"
#include "filetools/retrim.h"
#include "filetools/shred_walk.h"
#include "filetools/shredder_list.h"

class QLabel;
class QTimer;

namespace vx::app {

class TfmMain;

class TShredding : public QObject, public vx::filetools::IShredHost {
    Q_OBJECT
public:
    explicit TShredding(TfmMain& Frame);
    ~TShredding() override;

    vx::filetools::TShredderListModel& ShredderList() { return list_; }
    // How RETRIM finds fstrim and whether it elevates; tests replace it.
    vx::filetools::TRetrimSetup RetrimSetup = vx::filetools::DefaultRetrimSetup();
    // RETRIM runs started without capture that have not ended yet.
    int PendingRetrims() const { return int(retrims_.size()); }
    void RetrimDrives(const QStringList& DriveRoots, bool Capture) override;

    // "---": something went wrong during the action (shown on request).
    QLabel* lblProblemProgress = nullptr;

    // ---- IShredHost ----
    void Log(const QString& Msg, bool WithTimestamp, int Kind, const QString& Detail,
             bool ItemText) override;
    void ShowCurrentAction(const QString& Text) override;
    void ShowProgressPercent(uint32_t Percent) override;
    void SetOverallPosition(int Position) override;
    vx::filetools::ITaskbarProgress& Taskbar() override { return taskbar_; }
    bool CancelRequested() override;
    void ClearCancel() override;
    void SetShredderCanceled() override;
    vx::filetools::TDeletionOptions DeletionOptions() override;
    QString EraseMethodName(bool ForFreeSpace) override;
    vx::filetools::TWipeChoice SelectWipeMethod(vx::filetools::TWipePurpose Purpose,
                                                const QString& DriveRoot) override;
    QString DriveRootOf(const QString& Path) override;
    bool IsDriveSSD(const QString& DriveRoot) override;
    int64_t FileSize(const QString& Path) override;
    bool CanOpenExclusive(const QString& Path) override;
    bool IsInPrefetchFolder(const QString& Path) override;
    int32_t ShredFile(const QString& Path, int32_t Rounds, int32_t Method,
                      QString& FailureText) override;
    void StopShredder() override;
    bool OverwriteAndDeleteFile(const QString& Path) override;
    bool DeleteFile(const QString& Path) override;
    bool DeleteAtReboot(const QString& Path) override;
    QStringList RemoveEmptiedFolders(const QStringList& Folders) override;

private:
    void pollRetrims();

    TfmMain& f_;
    vx::filetools::TShredderListModel list_;
    TLauncherEntryProgress taskbar_;
    std::vector<std::unique_ptr<vx::filetools::TRetrimRun>> retrims_;
    QTimer* retrimTimer_ = nullptr;
};

}  // namespace vx::app
