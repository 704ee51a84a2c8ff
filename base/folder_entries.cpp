#include "base/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstring>

namespace vx::base {

namespace {

struct MountOf {
    uint64_t id = 0;
    bool known = false;
    bool root = false;  // the entry is itself the root of a mount
};

// Flags: AT_SYMLINK_NOFOLLOW for an entry, AT_EMPTY_PATH for the folder Fd itself.
MountOf mountOf(int fd, const char* name, int flags) {
    MountOf m;
    struct statx sx;
    if (::statx(fd, name, flags, STATX_MNT_ID, &sx) != 0) return m;
    m.known = (sx.stx_mask & STATX_MNT_ID) != 0;
    m.id = sx.stx_mnt_id;
    m.root = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
             (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return m;
}

bool sameMount(const struct stat& st, const MountOf& m, const FolderVolume& volume) {
    if (st.st_dev != volume.device || m.root) return false;
    return !(m.known && volume.hasMountId && m.id != volume.mountId);
}

}  // namespace

FolderFd::~FolderFd() {
    if (fd_ >= 0) ::close(fd_);
}

FolderFd& FolderFd::operator=(FolderFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderFd OpenStartFolder(const QString& Folder, FolderVolume& Volume, bool FollowLink) {
    if (Folder.isEmpty()) return FolderFd();
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (FollowLink ? 0 : O_NOFOLLOW);
    FolderFd fd(::open(QFile::encodeName(Folder).constData(), flags));
    struct stat st;
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0) return FolderFd();
    MountOf m = mountOf(fd.get(), "", AT_EMPTY_PATH);
    Volume.device = st.st_dev;
    Volume.mountId = m.id;
    Volume.hasMountId = m.known;
    return fd;
}

FolderFd OpenChildFolder(int Parent, const QString& Name, const FolderVolume& Volume) {
    FolderFd fd(::openat(Parent, QFile::encodeName(Name).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    // A mount may have appeared on the folder since it was listed.
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 ||
        !sameMount(st, mountOf(fd.get(), "", AT_EMPTY_PATH), Volume))
        return FolderFd();
    return fd;
}

bool ReadFolderEntries(int Fd, const FolderVolume& Volume, std::vector<FolderEntry>& Out) {
    int copy = ::dup(Fd);
    if (copy < 0) return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    ::rewinddir(dir);
    while (struct dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        FolderEntry entry;
        entry.name = QFile::decodeName(d->d_name);
        if (::fstatat(Fd, d->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entry.otherVolume =
            !sameMount(entry.st, mountOf(Fd, d->d_name, AT_SYMLINK_NOFOLLOW), Volume);
        if (S_ISDIR(entry.st.st_mode)) {
            entry.kind = FolderEntryKind::Folder;
        } else if (S_ISREG(entry.st.st_mode)) {
            entry.kind = FolderEntryKind::File;
        } else if (S_ISLNK(entry.st.st_mode)) {
            entry.symlink = true;
            struct stat target;
            bool toFolder = ::fstatat(Fd, d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
            entry.kind = toFolder ? FolderEntryKind::Other : FolderEntryKind::File;
        }
        Out.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(Out.begin(), Out.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

QString PathBelowFolderFd(int Fd, const QString& Name) {
    return QStringLiteral("/proc/self/fd/%1/").arg(Fd) + Name;
}

}  // namespace vx::base
