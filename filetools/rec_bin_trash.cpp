// The freedesktop Trash as a kind of recycle bin: where a user's bins lie on a drive, and the
// items their ".trashinfo" records describe.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>

#include "base/code_pages.h"
#include "filetools/rec_bin.h"
#include "filetools/rec_bin_internal.h"
#include "platform/descriptor_walk.h"
#include "platform/ipc.h"
#include "platform/trash.h"
#include "platform/volumes.h"

namespace vx::filetools {

using namespace rbdetail;
namespace vp = vx::platform;

namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Bytes of the regular files of a tree, never following a link or entering another volume.
int64_t treeSizeAt(int dirFd, dev_t device, int depth) {
    if (depth > 256) return 0;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return 0;
    }
    int64_t total = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            total += st.st_size;
        } else if (S_ISDIR(st.st_mode) && st.st_dev == device) {
            const int child =
                openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) total += treeSizeAt(child, device, depth + 1);
        }
    }
    closedir(dir);
    return total;
}

int64_t entrySize(const QString& path) {
    struct stat st {};
    if (lstat(native(path).c_str(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return st.st_size;
    if (!S_ISDIR(st.st_mode)) return 0;
    const int fd = open(native(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? 0 : treeSizeAt(fd, st.st_dev, 0);
}

// A real folder (no link) that belongs to `uid`.
bool ownFolder(const QString& path, uid_t uid) {
    struct stat st {};
    return lstat(native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
}

bool parseUid(const QString& text, uid_t& uid) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || text.isEmpty() || !text[0].isDigit() || value > 0xFFFFFFFEull) return false;
    uid = static_cast<uid_t>(value);
    return true;
}

const QString kUnixSidPrefix = QStringLiteral("S-1-22-1-");

QString sidOf(uid_t uid) { return kUnixSidPrefix + QString::number(uid); }

}  // namespace

uid_t rbdetail::currentTrashUid() {
    // An elevated run works for the user who started it: that user's Trash is the one meant.
    return geteuid() == 0 ? vp::invokingUserId() : geteuid();
}

void rbdetail::appendTrashBins(const QString& driveRoot, const QString& userSid, TRbBinList& list) {
    // Which users: one for a Unix SID, everybody for none, nobody's Trash for a Windows SID.
    bool allUsers = userSid.isEmpty();
    uid_t wanted = 0;
    if (!allUsers && !(userSid.startsWith(kUnixSidPrefix) &&
                       parseUid(userSid.mid(kUnixSidPrefix.size()), wanted)))
        return;
    QStringList seen;
    const auto add = [&](const QString& folder, uid_t uid) {
        if (seen.contains(folder)) return;
        seen << folder;
        list.push_back(std::make_unique<TRbRecycleBin>(folder, sidOf(uid)));
    };

    const QString home = QFile::decodeName(vp::homeTrashPath().c_str());
    const uid_t me = currentTrashUid();
    if (!home.isEmpty() && (allUsers || wanted == me) && ownFolder(home, me) &&
        QFile::decodeName(vp::driveRootOf(native(home)).c_str()) == driveRoot)
        add(home, me);

    const QString top = driveRoot.size() > 1 && driveRoot.endsWith(QLatin1Char('/'))
                            ? driveRoot.chopped(1)
                            : driveRoot;
    // The shared $topdir/.Trash counts only as a real, sticky folder: without the sticky bit any
    // user could replace another's folder in it.
    const QString shared = joinPath(top, QStringLiteral(".Trash"));
    struct stat st {};
    if (lstat(native(shared).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QStringList names =
            allUsers ? folderEntries(shared) : QStringList{QString::number(wanted)};
        for (const QString& name : names) {
            uid_t uid = 0;
            const QString folder = joinPath(shared, name);
            if (parseUid(name, uid) && ownFolder(folder, uid)) add(folder, uid);
        }
    }
    const QStringList ownNames = allUsers ? folderEntries(top)
                                          : QStringList{QStringLiteral(".Trash-%1").arg(wanted)};
    for (const QString& name : ownNames) {
        uid_t uid = 0;
        const QString folder = joinPath(top, name);
        if (name.startsWith(QLatin1String(".Trash-")) && parseUid(name.mid(7), uid) &&
            ownFolder(folder, uid))
            add(folder, uid);
    }
}

// ---- items -------------------------------------------------------------------------------------

TRbTrashItem::TRbTrashItem(TRbStream& Stream, const QString& AIndexFile, const QString& ATopDir)
    : topDir_(ATopDir) {
    IndexFile = AIndexFile;
    ReadFromStream(Stream);
    QString name = fileNameOf(AIndexFile);
    if (name.endsWith(QLatin1String(".trashinfo"))) name.chop(10);
    ID = name;
    OriginalSize = entrySize(GetPhysicalFile());
}

void TRbTrashItem::ReadFromStream(TRbStream& Stream) {
    const QByteArray text = Stream.ReadBuffer(Stream.Size() - Stream.Position());
    bool inGroup = false, havePath = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith('[')) {
            inGroup = line == "[Trash Info]";
            continue;
        }
        if (!inGroup) continue;
        if (line.startsWith("Path=") && !havePath) {
            const std::string decoded = vp::trashInfoDecodePath(line.mid(5).toStdString());
            QString path = QFile::decodeName(QByteArray::fromStdString(decoded));
            if (!path.startsWith(QLatin1Char('/'))) path = joinPath(topDir_, path);
            SourceUnicode = path;
            havePath = !path.isEmpty();
        } else if (line.startsWith("DeletionDate=")) {
            const QDateTime when = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
            DeletionTime = when.isValid() ? vx::base::QDateTimeToDateTime(when) : 0;
        }
    }
    SourceAnsi = vx::base::toAnsi(SourceUnicode);
    SourceDrive = SourceUnicode.isEmpty() ? 0 : '/';
    valid_ = havePath;
}

QString TRbTrashItem::GetPhysicalFile() const {
    const QString trash = folderOf(folderOf(IndexFile));
    return joinPath(joinPath(trash, QStringLiteral("files")), ID);
}

bool TRbTrashItem::DeleteFile() {
    const QString data = GetPhysicalFile();
    const bool removed = removeEntry(data);
    // The record goes only with its data, else the data would stay in the Trash unseen.
    if (isGone(data)) removeEntry(IndexFile);
    return removed;
}

}  // namespace vx::filetools
