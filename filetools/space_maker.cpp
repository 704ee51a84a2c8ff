// The space maker's passes on descriptors, its folder rows and the recycle bin it empties.
#include "filetools/space_maker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringConverter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "base/code_pages.h"
#include "filetools/rec_bin.h"
#include "platform/descriptor_walk.h"
#include "platform/file_checks.h"
#include "platform/file_save.h"
#include "platform/ipc.h"
#include "platform/trash.h"
#include "platform/user_rights.h"

namespace vx::filetools {

namespace vp = vx::platform;

int RoomMakerModeFromText(const QString& Text) {
    const QString lower = QLocale().toLower(Text);
    if (lower == QLatin1String("moderat")) return rmModerat;
    if (lower == QLatin1String("aggressiv")) return rmAggressiv;
    return rmNormal;
}

namespace {

QString decodeListText(const QByteArray& bytes) {
    if (auto byBom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*byBom);
        QString text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return vx::base::fromAnsi(bytes);
}

}  // namespace

bool LoadRoomMakerList(const QString& Path, TRoomMakerRows& Rows) {
    const vp::UniqueFd fd(vp::openNoFollow(QFile::encodeName(Path).toStdString(), O_RDONLY));
    if (!fd.ok()) return false;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly)) return false;
    const QString text = decodeListText(file.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty()) continue;
        // The modes never hold "=", a folder name may: the last one splits.
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        Rows.push_back(eq < 0 ? TRoomMakerRow{line, QString()}
                              : TRoomMakerRow{line.left(eq), line.mid(eq + 1)});
    }
    return true;
}

bool SaveRoomMakerList(const QString& Path, const TRoomMakerRows& Rows) {
    QByteArray bytes;
    for (const auto& row : Rows)
        if (RoomMakerRowFits(row)) bytes += (row.Folder + QLatin1Char('=') + row.ModeText).toUtf8() + "\r\n";
    const int error =
        vp::saveFile(QFile::encodeName(Path).toStdString(), bytes.constData(), bytes.size());
    if (error != 0) errno = error;
    return error == 0;
}

bool RoomMakerRowFits(const TRoomMakerRow& Row) {
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{0}]"));
    return !Row.Folder.isEmpty() && !Row.Folder.contains(lineBreak) && !Row.ModeText.contains(lineBreak) &&
           !Row.ModeText.contains(QLatin1Char('='));
}

bool AddRoomMakerFolder(TRoomMakerRows& Rows, const QString& Folder, const QString& ModeText) {
    if (!RoomMakerRowFits({Folder, ModeText}) || !QFileInfo(Folder).isDir()) return false;
    for (auto& row : Rows) {
        if (row.Folder.compare(Folder, Qt::CaseInsensitive) == 0) {
            row = {Folder, ModeText};
            return true;
        }
    }
    Rows.push_back({Folder, ModeText});
    return true;
}

void InitRoomMakerRows(TRoomMakerRows& Rows, const QString& ListFile, bool SkipFile,
                       const TRoomMakerDefaults& Defaults) {
    Rows.clear();
    if (!SkipFile && !ListFile.isEmpty()) LoadRoomMakerList(ListFile, Rows);
    AddRoomMakerFolder(Rows, Defaults.SharedTemp, QStringLiteral("aggressiv"));
    AddRoomMakerFolder(Rows, Defaults.UserTemp.isEmpty() ? QDir::tempPath() : Defaults.UserTemp,
                       QStringLiteral("moderat"));
    AddRoomMakerFolder(Rows, Defaults.Crash, QStringLiteral("normal"));
}

QString TRoomMakerLists::FilePath(const TRoomMakerFileEntry& File) const {
    return QFile::decodeName((Folders[File.Folder].Path + "/" + File.Name).c_str());
}

bool RoomMakerOldEnough(const QDateTime& Newest, const QDateTime& Now, int DaysTillDelete) {
    if (DaysTillDelete <= 0) return true;
    // Whole calendar days: a file touched on the reference day itself stays.
    const QDate reference = Now.addSecs(-int64_t(DaysTillDelete) * 24 * 3600).date();
    return reference > Newest.date();
}

namespace {

QDateTime newestTime(const struct stat& st) {
    return QDateTime::fromSecsSinceEpoch(vp::newestTimeOf(st));
}

uid_t userOf(const TRoomMakerHooks& hooks) {
    return hooks.User != static_cast<uid_t>(-1) ? hooks.User : vp::invokingUserId();
}

bool sharedFolder(const struct stat& st, uid_t user) { return vp::isSharedFolder(st, user); }

// The pass overwrites regular files only, and only those the owner rule gives up.
bool mayTake(const struct stat& st, bool shared, uid_t user) {
    return S_ISREG(st.st_mode) && vp::judgeEntry(st, shared, user) == vp::EntryVerdict::Take;
}

// Whether the user may remove names in the folder: with the user's file rights on the thread (an
// elevated run), a folder of root's that the list names gives up nothing.
bool userMayRemoveIn(int dirFd) {
    return faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

struct Collector {
    const TRoomMakerSnapshot& snapshot;
    const TRoomMakerHooks& hooks;
    TRoomMakerLists& lists;
    uid_t user;
    QDateTime now;

    void walk(int dirFd, int folderIndex, dev_t rootDev) {
        const int dupFd = dup(dirFd);
        if (dupFd < 0) return;
        DIR* dir = fdopendir(dupFd);
        if (!dir) {
            close(dupFd);
            return;
        }
        std::vector<std::string> subFolders;
        const bool shared = lists.Folders[folderIndex].Shared;
        const bool removable = userMayRemoveIn(dirFd);
        while (dirent* entry = readdir(dir)) {
            if (hooks.Cancelled()) break;
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {};
            if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (st.st_dev != rootDev) continue;  // another mount is never entered
            if (S_ISDIR(st.st_mode)) {
                subFolders.push_back(name);
            } else if (removable && mayTake(st, shared, user) &&
                       RoomMakerOldEnough(newestTime(st), now, snapshot.DaysTillDelete)) {
                lists.Files.push_back({folderIndex, name, st.st_dev, st.st_ino, int64_t(st.st_size)});
                ++lists.nFiles;
                lists.nFilesSize += st.st_size;
            }
        }
        closedir(dir);
        std::sort(subFolders.begin(), subFolders.end());
        for (const auto& name : subFolders) {
            if (hooks.Cancelled()) return;
            vp::UniqueFd sub(vp::openEntry(dirFd, name, O_RDONLY | O_DIRECTORY));
            struct stat st {};
            if (!sub.ok() || fstat(sub.get(), &st) != 0 || st.st_dev != rootDev) continue;
            const int index = int(lists.Folders.size());
            lists.Folders.push_back({lists.Folders[folderIndex].Path + "/" + name, folderIndex,
                                     st.st_dev, st.st_ino, shared || sharedFolder(st, user)});
            walk(sub.get(), index, rootDev);
        }
    }
};

// The folder as listed, reopened with no link followed; -1 when it is another object now.
int reopenFolder(const TRoomMakerFolderEntry& folder) {
    vp::UniqueFd fd(vp::openNoFollow(folder.Path, O_RDONLY | O_DIRECTORY));
    struct stat st {};
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || st.st_dev != folder.Dev || st.st_ino != folder.Ino)
        return -1;
    return fd.release();
}

// One overwrite with 0x3E in 1 MiB blocks, then the name goes; only while the held folder still
// names the listed inode and nobody else holds the file open.
bool overwriteAndRemove(int dirFd, const TRoomMakerFileEntry& file, bool shared, uid_t user) {
    if (vp::probeExclusiveOpen(vp::entryPath(dirFd, file.Name)) != 0) return false;
    vp::UniqueFd fd(vp::openEntry(dirFd, file.Name, O_WRONLY | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || st.st_dev != file.Dev || st.st_ino != file.Ino ||
        !mayTake(st, shared, user))
        return false;
    std::vector<char> block(1 << 20, 0x3E);
    for (off_t done = 0; done < st.st_size;) {
        const size_t chunk = size_t(std::min<off_t>(st.st_size - done, off_t(block.size())));
        const ssize_t written = pwrite(fd.get(), block.data(), chunk, done);
        if (written <= 0) return false;
        done += written;
    }
    if (fsync(fd.get()) != 0) return false;
    return vp::removeEntryIf(dirFd, file.Name, file.Dev, file.Ino) == 0;
}

QString trashOf(const QString& given) {
    return given.isEmpty() ? QFile::decodeName(vp::homeTrashPath().c_str()) : given;
}

}  // namespace

void CollectRoomMaker(const TRoomMakerSnapshot& Snapshot, const TRoomMakerHooks& Hooks,
                      TRoomMakerLists& Lists) {
    Lists = {};
    const uid_t user = userOf(Hooks);
    // The rows, the Trash and the plug-in choice come from the user's files: run as root for a
    // user, the pass does what that user could do and nothing more.
    const vp::UserFileRights rights(user);
    if (rights.failed()) return;
    Collector collector{Snapshot, Hooks, Lists, user, Hooks.Now()};
    for (const auto& row : Snapshot.Rows) {
        if (Hooks.Cancelled()) return;
        if (row.Folder.isEmpty() || RoomMakerModeFromText(row.ModeText) > Snapshot.Mode) continue;
        std::string path = QFile::encodeName(QDir::cleanPath(row.Folder)).toStdString();
        vp::UniqueFd fd(vp::openNoFollow(path, O_RDONLY | O_DIRECTORY));
        struct stat st {};
        if (!fd.ok() || fstat(fd.get(), &st) != 0) continue;
        const int index = int(Lists.Folders.size());
        Lists.Folders.push_back({path, -1, st.st_dev, st.st_ino, sharedFolder(st, user)});
        collector.walk(fd.get(), index, st.st_dev);
    }
    if (Hooks.Cancelled()) return;
    if (Snapshot.Mode == rmAggressiv && Snapshot.CollectRecycler) {
        Lists.nFilesSize += QueryRecycleBinSize(Hooks.TrashPath);
        Lists.Recycler = true;
    }
    if (!Hooks.Cancelled() && Snapshot.DoPlugins && Snapshot.Plugins) {
        // A plug-in's file that lies in a listed folder goes with the folder's files: counted once.
        std::set<std::pair<dev_t, ino_t>> listed;
        for (const auto& file : Lists.Files) listed.emplace(file.Dev, file.Ino);
        Lists.nFilesSize += Snapshot.Plugins->Collect(
            Snapshot.DaysTillDelete, collector.now, Hooks.Cancelled,
            [&listed](dev_t dev, ino_t ino) { return listed.count({dev, ino}) > 0; });
    }
}

bool RoomMakerHasWork(const TRoomMakerSnapshot& Snapshot, const TRoomMakerLists& Lists) {
    return Lists.nFiles > 0 || (Lists.nFilesSize > 0 && Snapshot.DoPlugins && Snapshot.Plugins &&
                                !Snapshot.Plugins->Empty());
}

int64_t CleanRoomMaker(const TRoomMakerSnapshot& Snapshot, const TRoomMakerHooks& Hooks,
                       const TRoomMakerLists& Lists) {
    int64_t freed = 0;
    const uid_t user = userOf(Hooks);
    const vp::UserFileRights rights(user);
    if (rights.failed()) return freed;
    const QDateTime now = Hooks.Now();
    // Files grouped by their folder, which is reopened once and must be the one listed.
    int heldIndex = -2;
    vp::UniqueFd held;
    for (const auto& file : Lists.Files) {
        if (Hooks.Cancelled()) return freed;
        if (file.Folder != heldIndex) {
            heldIndex = file.Folder;
            held.reset(reopenFolder(Lists.Folders[file.Folder]));
        }
        if (!held.ok()) continue;
        struct stat st {};
        if (fstatat(held.get(), file.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_ino != file.Ino || st.st_dev != file.Dev ||
            !RoomMakerOldEnough(newestTime(st), now, Snapshot.DaysTillDelete))
            continue;
        if (!overwriteAndRemove(held.get(), file, Lists.Folders[file.Folder].Shared, user)) continue;
        freed += file.Size;
        if (Hooks.OnFile && !Hooks.Cancelled()) Hooks.OnFile(Lists.FilePath(file));
    }
    held.reset();
    // A folder comes before its sub-folders: nested empty folders go one level per run.
    for (const auto& folder : Lists.Folders) {
        if (Hooks.Cancelled()) return freed;
        if (folder.Parent < 0) continue;
        const auto& parent = Lists.Folders[folder.Parent];
        vp::UniqueFd parentFd(reopenFolder(parent));
        if (!parentFd.ok()) continue;
        const auto slash = folder.Path.rfind('/');
        const std::string name = folder.Path.substr(slash + 1);
        struct stat st {};
        if (fstatat(parentFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (parent.Shared && st.st_uid != user) continue;
        vp::removeEntryIf(parentFd.get(), name, folder.Dev, folder.Ino, true);
    }
    if (Lists.Recycler && Snapshot.Recycler && !Hooks.Cancelled()) {
        // What left the bin counts, not what it held: an item that could not be wiped stays.
        const int64_t before = QueryRecycleBinSize(Hooks.TrashPath);
        Snapshot.Recycler->Empty(Hooks.Cancelled);
        freed += std::max<int64_t>(before - QueryRecycleBinSize(Hooks.TrashPath), 0);
        if (Hooks.OnRecycler && !Hooks.Cancelled()) Hooks.OnRecycler(trashOf(Hooks.TrashPath));
    }
    if (!Hooks.Cancelled() && Snapshot.DoPlugins && Snapshot.Plugins)
        freed += Snapshot.Plugins->Clean(Snapshot.DaysTillDelete, now, Hooks.Cancelled,
                                         Hooks.OnPlugin ? Hooks.OnPlugin
                                                        : std::function<void(const QString&)>());
    return freed;
}

int64_t QueryRecycleBinSize(const QString& TrashPath) {
    int64_t size = 0;
    try {
        TRbRecycleBin bin(trashOf(TrashPath), GetCurrentUserSid());
        if (!bin.IsTrash()) return 0;
        TRbItemList items;
        bin.ListItems(items);
        for (const auto& item : items)
            if (!item->RemovedEntry) size += item->OriginalSize;
    } catch (const std::exception&) {
        return 0;
    }
    return size;
}

}  // namespace vx::filetools
