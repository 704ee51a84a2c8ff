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
#include "app/frame/shredding_worker.h"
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

    // While a run moves the overall bar with its own items, the list wipes inside it move the
    // action bar with their share instead. Runs nest.
    int OverallOwners = 0;
    // What the wipes counted since the program started (a run tells its own from the
    // difference): files gone, files that stayed because of a failure, files a simulation
    // listed, and database rows the browser cleaners removed (or, simulating, would remove).
    struct TTally {
        int Removed = 0;
        int Failed = 0;
        int Listed = 0;
        qint64 Rows = 0;
    };
    TTally Tally;

    // One file through the library's thread, the window answering meanwhile (the cleaning
    // engine's file lines). The result code; 600 when a cancel kept it from the library.
    int32_t ShredOne(const QString& Path, int32_t Rounds, int32_t Method);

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
    std::unique_ptr<vx::filetools::IShredQueue> OpenShredQueue() override;
    void EntryEnded(bool Removed, bool Failed) override;

private:
    void pollRetrims();
    TShredWorker::TWindow window(bool LogItems);

    TfmMain& f_;
    vx::filetools::TShredderListModel list_;
    TLauncherEntryProgress taskbar_;
    std::vector<std::unique_ptr<vx::filetools::TRetrimRun>> retrims_;
    QTimer* retrimTimer_ = nullptr;
    // Last: its thread ends (and the file it works on stops) before the rest goes.
    TShredWorker worker_;
};

}  // namespace vx::app
