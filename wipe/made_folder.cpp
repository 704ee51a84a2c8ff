#include "wipe/made_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/volumes.h"

namespace vx::wipe {
namespace {

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isEmptyFolder(int fd) {
    return FolderEntryNamesAt(fd).empty();
}

// The owner a folder made by this process shows: the caller, or on a volume that maps owners
// whatever the folder it was made in shows.
bool ownerFits(int atFd, const std::string& name, const struct stat& made, bool ownersMapped) {
    if (made.st_uid == geteuid()) return true;
    if (!ownersMapped) return false;
    const auto slash = name.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    struct stat above {};
    return fstatat(atFd, parent.c_str(), &above, 0) == 0 && above.st_uid == made.st_uid &&
           above.st_dev == made.st_dev;
}

}  // namespace

bool OwnersMappedOn(int fileSystemKind) {
    return fileSystemKind == platform::FsNtfs || fileSystemKind == platform::FsFat ||
           fileSystemKind == platform::FsFat32 || fileSystemKind == platform::FsExfat;
}

Descriptor MakeJobFolder(int atFd, const std::string& name, dev_t device, bool ownersMapped,
                         int* error) {
    if (error) *error = 0;
    auto fail = [error](int err) {
        if (error) *error = err;
        return Descriptor();
    };
    if (::mkdirat(atFd, name.c_str(), 0700) != 0) return fail(errno);
    // What the name holds right after the making is the folder made; only that is opened, used
    // and, when anything is amiss, removed again.
    struct stat made {};
    if (::fstatat(atFd, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    if (!S_ISDIR(made.st_mode)) return fail(ENOTDIR);
    auto removeMade = [&](int err) {
        struct stat now {};
        if (::fstatat(atFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(now, made))
            ::unlinkat(atFd, name.c_str(), AT_REMOVEDIR);
        return fail(err);
    };
    Descriptor folder(::openat(atFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!folder.ok()) return removeMade(errno);
    if (::fstat(folder.get(), &opened) != 0) return removeMade(errno);
    if (!sameInode(opened, made) || opened.st_dev != device) return fail(EXDEV);
    if (!ownerFits(atFd, name, opened, ownersMapped)) return removeMade(EPERM);
    if (!isEmptyFolder(folder.get())) return fail(ENOTEMPTY);
    return folder;
}

}  // namespace vx::wipe
