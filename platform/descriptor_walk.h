#pragma once
// The one way the suite reaches a file it is about to write, rename, delete or change the mode of.
// A path is resolved component by component from "/" (or the working folder for a relative path)
// without following a link anywhere in it, the folder that holds the entry stays open, and every
// later step acts on descriptors. A link, or a folder swapped for a link by another user while a
// program running as root works, therefore cannot lead the step to a file the caller did not name.
//
// "/proc/self/fd/N/..." paths name an entry below a folder this process holds open: the walk starts
// at that descriptor, so helpers that take paths can be handed entries of a held folder.
#include <sys/stat.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>

namespace vx::platform {

// An owned descriptor, closed with the object.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_;
};

// Opens `path` with no link followed in any component (O_NOFOLLOW and O_CLOEXEC are added, so a
// final link is refused too, unless `flags` holds O_PATH, which opens the link itself). -1 with
// errno set: ELOOP where a component is a link, ENOTDIR, ENOENT, EACCES, ...
int openNoFollow(const std::string& path, int flags, mode_t mode = 0);

// Makes the folder `path` and every missing folder above it, walking with no link followed (a
// link on the way is never made into a folder elsewhere); new folders get `mode` (less umask).
// 0, or the errno (ELOOP where a link stands on the way, ENOTDIR where a file does).
// `made`, when given, is called with an O_PATH descriptor of each folder that was made.
int makeFolders(const std::string& path, mode_t mode = 0777, bool (*made)(int fd) = nullptr);

// An entry reached through the walk: the open folder that holds it and its name there.
struct HeldEntry {
    UniqueFd folder;    // O_PATH descriptor of the folder
    std::string name;   // the last component ("." for "/")
    std::string shown;  // the path as given, for messages
};

// Tests: walk component by component even where the kernel has openat2.
void forceComponentWalkForTesting(bool on);

// Resolves every component but the last with no link followed and keeps that folder open.
// Trailing slashes are dropped. False with errno set.
bool holdEntry(const std::string& path, HeldEntry& out);

// Opens the entry `name` of the held folder `dirFd` (O_NOFOLLOW and O_CLOEXEC added). -1 / errno.
int openEntry(int dirFd, const std::string& name, int flags, mode_t mode = 0);

// Whether `name` in `dirFd` still names the object (device, inode); a final link is not followed.
bool entryIs(int dirFd, const std::string& name, dev_t device, ino_t inode);

// Removes `name` from `dirFd` only while it names (device, inode): 0, or the errno (ESTALE when the
// name leads somewhere else now). `folder` removes an empty folder.
int removeEntryIf(int dirFd, const std::string& name, dev_t device, ino_t inode, bool folder = false);

// Renames within or between held folders, never replacing what carries the new name: 0 or the
// errno (EEXIST when the name is taken).
int renameEntryNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);

// Removes a folder this process made for its own files: the listed names in it, then the folder
// itself, reached with no link followed and only while its name still names the folder opened.
// 0, or the errno of what stayed.
int removeOwnFolder(const std::string& folder, std::initializer_list<std::string> names);

// A path that the kernel resolves to exactly the object a descriptor holds, for the calls that
// exist only with a path (also usable with O_PATH descriptors).
std::string descriptorPath(int fd);
// "/proc/self/fd/N/name": an entry below a held folder, for routines that take a path.
std::string entryPath(int dirFd, const std::string& name);

// Opens the object an (O_PATH) descriptor holds again with other flags. -1 / errno.
int reopenDescriptor(int fd, int flags);

// Changes the mode of the object a descriptor holds (an O_PATH descriptor too). 0 or errno.
int changeModeOf(int fd, mode_t mode);

// Makes the names in a folder durable (fsync of the folder). 0 or errno.
int syncFolder(int dirFd);

// Whether the object lives on a file system that is a window into the kernel (proc, sysfs,
// debugfs, securityfs, configfs, cgroup, tracefs, bpf, efivarfs, pstore, devpts, ...): writing
// there changes the running system, it does not hold anybody's data.
bool onKernelFileSystem(int fd);

}  // namespace vx::platform
