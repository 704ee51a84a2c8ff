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

bool sameMount(int fd, const char* name, const FolderVolume& volume) {
    vx::platform::MountIdentity entry;
    return vx::platform::mountIdentityOf(fd, name, entry) &&
           vx::platform::onSameMount(volume, entry);
}

}  // namespace

FolderFd OpenStartFolder(const QString& Folder, FolderVolume& Volume, bool FollowLink) {
    if (Folder.isEmpty()) return FolderFd();
    // Not following links means none anywhere on the way, not only at the end.
    const QByteArray path = QFile::encodeName(Folder);
    FolderFd fd(FollowLink ? ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : vx::platform::openNoFollow(path.toStdString(), O_RDONLY | O_DIRECTORY));
    if (!fd.ok() || !vx::platform::mountIdentityOf(fd.get(), "", Volume)) return FolderFd();
    return fd;
}

FolderFd OpenStartFolderAt(int Parent, const std::string& Name, FolderVolume& Volume) {
    FolderFd fd(::openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok() || !vx::platform::mountIdentityOf(fd.get(), "", Volume)) return FolderFd();
    return fd;
}

FolderFd OpenChildFolder(int Parent, const QString& Name, const FolderVolume& Volume) {
    FolderFd fd(::openat(Parent, QFile::encodeName(Name).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A mount may have appeared on the folder since it was listed.
    if (!fd.ok() || !sameMount(fd.get(), "", Volume)) return FolderFd();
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
        entry.otherVolume = !sameMount(Fd, d->d_name, Volume);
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
