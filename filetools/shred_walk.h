#pragma once
// The main window's two walks over a list of files through the wiping library: a list handed in
// by a page, a cleaner or a task (ShredFileList), and the shredder list of the file-manager page
// (ShredAutoShredderList). Apart from any widget: what they need of the window (logbook, progress,
// the library, the file checks, the drives) comes through IShredHost.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "filetools/wipe_method.h"

namespace vx::filetools {

class TShredderListModel;

// The progress on the program's taskbar button; the default does nothing (the main window sends
// it to the docks and task managers that listen).
class ITaskbarProgress {
public:
    enum TState { tbsNone, tbsNormal };
    virtual ~ITaskbarProgress() = default;
    virtual void SetMax(int /*Max*/) {}
    virtual void SetValue(int /*Value*/) {}
    virtual void SetState(TState /*State*/) {}
};

// One file for the library, with the method and rounds chosen for it when it was queued.
struct TShredJob {
    QString Path;
    int32_t Rounds = 1;
    int32_t Method = 0;
    // Refused unless the file can be opened exclusively right before the library gets it.
    bool CheckExclusive = true;
};

// How a queued file ended. Started false: a stop dropped it before the library had it (the file
// is untouched). Refused: another handle holds the file, so it never reached the library.
struct TShredOutcome {
    bool Started = false;
    bool Refused = false;
    int32_t Result = 0;
    // What the library reported as failures (error callback, kind 1) for this file.
    QString Failure;
};

// The hand-off of a walk's files to the library: files are queued in the walk's order and their
// ends taken in the same order, while the library may already be working further down the queue.
class IShredQueue {
public:
    virtual ~IShredQueue() = default;
    virtual void Queue(const TShredJob& Job) = 0;
    // Waits until the oldest queued file has ended and returns how. Started runs first, on the
    // calling thread, once the library has begun that file; never for a file a stop dropped.
    virtual TShredOutcome Next(const std::function<void()>& Started) = 0;
    // No file that the library has not begun yet is begun any more.
    virtual void Stop() = 0;
};

class IShredHost {
public:
    virtual ~IShredHost() = default;

    // A logbook line; ItemText marks a line that names a file (the log file gets it only while
    // the user wants one). Kind 0 plain, 1 warning, 2 error.
    virtual void Log(const QString& Msg, bool WithTimestamp, int Kind = 0,
                     const QString& Detail = QString(), bool ItemText = false) = 0;
    virtual void ShowCurrentAction(const QString& Text) = 0;
    virtual void ShowProgressPercent(uint32_t Percent) = 0;
    virtual void SetOverallPosition(int /*Position*/) {}
    virtual ITaskbarProgress& Taskbar() = 0;

    // FbCancel, FbShredderCanceled.
    virtual bool CancelRequested() = 0;
    virtual void ClearCancel() = 0;
    virtual void SetShredderCanceled() = 0;

    virtual TDeletionOptions DeletionOptions() = 0;
    virtual QString EraseMethodName(bool ForFreeSpace) = 0;
    virtual TWipeChoice SelectWipeMethod(TWipePurpose Purpose, const QString& DriveRoot) = 0;
    virtual QString DriveRootOf(const QString& Path) = 0;
    virtual bool IsDriveSSD(const QString& DriveRoot) = 0;
    // Size in bytes (0 for a file that is not there).
    virtual int64_t FileSize(const QString& Path) = 0;

    virtual bool CanOpenExclusive(const QString& Path) = 0;
    virtual bool IsInPrefetchFolder(const QString& Path) = 0;
    // fnShredder for one file; FailureText receives what the library reported as a failure
    // (error callback, kind 1) during the call.
    virtual int32_t ShredFile(const QString& Path, int32_t Rounds, int32_t Method,
                              QString& FailureText) = 0;
    virtual void StopShredder() = 0;
    // May throw; false when the file could not be overwritten and deleted.
    virtual bool OverwriteAndDeleteFile(const QString& Path) = 0;
    virtual bool DeleteFile(const QString& Path) = 0;
    virtual bool DeleteAtReboot(const QString& Path) = 0;
    // Removes the dropped folders the walk emptied; the paths of those that stay.
    virtual QStringList RemoveEmptiedFolders(const QStringList& Folders) = 0;
    virtual void RetrimDrives(const QStringList& DriveRoots, bool Capture) = 0;

    // The queue a walk hands its files to. The default runs each file when the walk asks for
    // its end, through CanOpenExclusive and ShredFile, on the calling thread.
    virtual std::unique_ptr<IShredQueue> OpenShredQueue();
    // Each handled entry once: Removed when the file is gone (overwritten, or deleted plainly),
    // Failed when it stayed for a reason other than a stop.
    virtual void EntryEnded(bool /*Removed*/, bool /*Failed*/) {}
};

// How many files a walk keeps queued ahead of the one whose end it waits for. The deletion
// options and the drive of a folder are read when a file is queued and kept for this many files,
// so a change applies at most twice this many files later.
constexpr int ShredQueueAhead = 64;

// Files with at most this many bytes count as small; this many of them in one run raise the
// warning to clean the free space.
constexpr int64_t SmallFileBytes = 4096;
constexpr int SmallFileWarningCount = 100;

// Texts of the walks.
extern const QString DeletedWithoutOverwriteText;
extern const QString FolderKeptText;

// Files is consumed from the last entry to the first: whatever was handled leaves the list, so
// after a cancel the caller finds the entries not handled yet. TotalBytes below 0 switches the
// size bookkeeping (and the small-file warning) off.
void ShredFileList(IShredHost& Host, QStringList& Files, bool TreatSystemFiles, int64_t TotalBytes);

// The shredder list: a file that cannot be opened exclusively stays in it; after a completed run
// the dropped folders that the run emptied are removed.
void ShredAutoShredderList(IShredHost& Host, TShredderListModel& List);

}  // namespace vx::filetools
