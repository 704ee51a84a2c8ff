#pragma once
// The space maker without widgets: the folder rows and their file, the snapshot a run works on,
// the collection pass that lists what qualifies and the cleaning pass that removes it. Both passes
// reach every folder and file through descriptors: nothing is followed through a link, no other
// mount is entered, and a file is overwritten only when its held folder still names the very
// inode the collection listed. In a shared folder (sticky, writable by others, or owned by
// somebody else) only the user's own single-link regular files are touched, so a link or a file
// planted there by another user is never overwritten.
#include <QDateTime>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::filetools {

enum : int { rmModerat = 0, rmNormal = 1, rmAggressiv = 2 };

// "moderat" 0, "normal" 1, "aggressiv" 2 in any case; every other text (the empty one too) 1.
int RoomMakerModeFromText(const QString& Text);

struct TRoomMakerRow {
    QString Folder;
    QString ModeText;
    bool operator==(const TRoomMakerRow&) const = default;
};
using TRoomMakerRows = std::vector<TRoomMakerRow>;

// Rows of the list file (Folder=Mode, CR LF; the last "=" ends the folder). The text is read by
// its byte-order mark, else as UTF-8 when it is valid UTF-8, else as Windows-1252. A missing file
// yields no rows and False.
bool LoadRoomMakerList(const QString& Path, TRoomMakerRows& Rows);
// Writes UTF-8 with CR LF, no link followed; a row that would come back as another one (see
// RoomMakerRowFits) is left out. False (with errno kept) when it could not be saved.
bool SaveRoomMakerList(const QString& Path, const TRoomMakerRows& Rows);
// Whether a row comes back from the file exactly as it is: a folder (its name may hold "=", ";"
// and blanks) and a mode without a line break, and a mode without "=".
bool RoomMakerRowFits(const TRoomMakerRow& Row);
// False, and nothing changed, for a folder that does not exist or a row that does not fit; a row
// with the same folder (ignoring case) gets the folder and mode given, else a row is appended.
bool AddRoomMakerFolder(TRoomMakerRows& Rows, const QString& Folder, const QString& ModeText);

// The default rows and where they are: the shared temporary folder (aggressiv), the user's
// temporary folder (moderat) and the crash reports (normal).
struct TRoomMakerDefaults {
    QString SharedTemp = QStringLiteral("/var/tmp");
    QString UserTemp;  // empty: the system's temporary folder of this user
    QString Crash = QStringLiteral("/var/crash");
};
// Empties Rows, loads the file unless SkipFile (or the file is empty), then adds the defaults.
void InitRoomMakerRows(TRoomMakerRows& Rows, const QString& ListFile, bool SkipFile,
                       const TRoomMakerDefaults& Defaults = {});

// What a run does with the chosen plug-ins; the frame fills it with copies of the records made on
// its own thread, so a reload of the plug-in tree cannot reach a running pass.
class IRoomMakerPlugins {
public:
    virtual ~IRoomMakerPlugins() = default;
    virtual bool Empty() const = 0;
    // Bytes the actions would free (nothing is changed); a file Counted names (device, inode) was
    // listed by the folder walk already and is left out. Ages count back from Now, the passes'
    // clock, as the folder walk's do.
    virtual int64_t Collect(int DaysTillDelete, const QDateTime& Now, const std::function<bool()>& Stop,
                            const std::function<bool(dev_t, ino_t)>& Counted = {}) = 0;
    // Runs the actions, last to first; OnAction with each action's name; bytes removed.
    virtual int64_t Clean(int DaysTillDelete, const QDateTime& Now, const std::function<bool()>& Stop,
                          const std::function<void(const QString&)>& OnAction) = 0;
};

// Empties the user's bins on the drive of the home Trash the way a ticked recycle-bin node of the
// plug-ins page does: every item wiped through the wiping library before it leaves the bin. The
// frame gives it, made on its own thread; it runs on the cleaning pass's thread.
class IRoomMakerRecycler {
public:
    virtual ~IRoomMakerRecycler() = default;
    virtual void Empty(const std::function<bool()>& Stop) = 0;
};

// Everything a run reads, taken on the main thread at the tick.
struct TRoomMakerSnapshot {
    TRoomMakerRows Rows;
    int Mode = rmModerat;
    int DaysTillDelete = 2;
    bool CollectRecycler = false;
    // Without it the bin is measured but never emptied: a bin's items only go wiped.
    std::shared_ptr<IRoomMakerRecycler> Recycler;
    bool DoPlugins = false;
    std::shared_ptr<IRoomMakerPlugins> Plugins;
};

struct TRoomMakerFolderEntry {
    std::string Path;     // full path
    int Parent = -1;      // index of the folder that holds it; -1: a listed folder
    dev_t Dev = 0;
    ino_t Ino = 0;
    bool Shared = false;  // files here are touched only when they are the user's, single-link
};

struct TRoomMakerFileEntry {
    int Folder = -1;  // index into Folders
    std::string Name;
    dev_t Dev = 0;
    ino_t Ino = 0;
    int64_t Size = 0;
};

// The two lists of a run and what the collection counted.
struct TRoomMakerLists {
    std::vector<TRoomMakerFolderEntry> Folders;  // a folder before its sub-folders
    std::vector<TRoomMakerFileEntry> Files;
    bool Recycler = false;
    int nFiles = 0;
    int64_t nFilesSize = 0;
    QString FilePath(const TRoomMakerFileEntry& File) const;
};

struct TRoomMakerHooks {
    std::function<bool()> Cancelled = [] { return false; };
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // Called after a file, the recycle bin or a plug-in action was removed.
    std::function<void(const QString&)> OnFile, OnRecycler, OnPlugin;
    // The user whose files a shared folder may give up; -1: invokingUserId().
    uid_t User = static_cast<uid_t>(-1);
    // The recycle bin (the home Trash); empty: the user's own.
    QString TrashPath;
};

// Whether a file whose newest of access, change and status-change time is Newest may go.
bool RoomMakerOldEnough(const QDateTime& Newest, const QDateTime& Now, int DaysTillDelete);

void CollectRoomMaker(const TRoomMakerSnapshot& Snapshot, const TRoomMakerHooks& Hooks,
                      TRoomMakerLists& Lists);
// Whether the collection found work for a cleaning pass.
bool RoomMakerHasWork(const TRoomMakerSnapshot& Snapshot, const TRoomMakerLists& Lists);
// Files (age tested anew), then empty folders, then the recycle bin, then the plug-ins. Bytes
// removed.
int64_t CleanRoomMaker(const TRoomMakerSnapshot& Snapshot, const TRoomMakerHooks& Hooks,
                       const TRoomMakerLists& Lists);

// The user's home Trash: bytes of its items.
int64_t QueryRecycleBinSize(const QString& TrashPath = {});

}  // namespace vx::filetools
