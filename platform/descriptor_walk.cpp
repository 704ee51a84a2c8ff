#include "platform/descriptor_walk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vx::platform {

UniqueFd::~UniqueFd() { reset(); }

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

constexpr const char kHeldPrefix[] = "/proc/self/fd/";

// -1: not asked yet; 0: the kernel has no openat2 (before 5.6); 1: it has.
std::atomic<int> g_openat2{-1};

int openat2NoLinks(int dirFd, const char* rest, int flags, mode_t mode) {
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & (O_CREAT | __O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirFd, rest, &how, sizeof how));
}

std::vector<std::string> componentsOf(const std::string& rest) {
    std::vector<std::string> parts;
    for (size_t pos = 0; pos <= rest.size();) {
        size_t slash = rest.find('/', pos);
        if (slash == std::string::npos) slash = rest.size();
        std::string part = rest.substr(pos, slash - pos);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        pos = slash + 1;
    }
    return parts;
}

// Where a walk begins: a held descriptor for "/proc/self/fd/N/...", "/" for an absolute path,
// the working folder otherwise; `rest` is what is left to walk. False with errno set.
bool startOf(const std::string& path, UniqueFd& root, int& startFd, std::string& rest) {
    startFd = AT_FDCWD;
    rest = path;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (path.compare(0, sizeof kHeldPrefix - 1, kHeldPrefix) == 0) {
        const char* digits = path.c_str() + sizeof kHeldPrefix - 1;
        char* end = nullptr;
        errno = 0;
        const long fd = std::strtol(digits, &end, 10);
        if (end == digits || errno != 0 || fd < 0 || fd > 1 << 30 || (*end != '/' && *end != '\0')) {
            errno = ENOENT;
            return false;
        }
        startFd = static_cast<int>(fd);
        rest = *end == '/' ? std::string(end + 1) : std::string();
    } else if (path[0] == '/') {
        root.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root.ok()) return false;
        startFd = root.get();
        const size_t first = path.find_first_not_of('/');
        rest = first == std::string::npos ? std::string() : path.substr(first);
    }
    if (rest.empty()) rest = ".";
    return true;
}

// One component after the other, each opened relative to the folder before it and refused when
// it is a link: the same guarantee on kernels without openat2.
int openByComponents(int dirFd, const std::string& rest, int flags, mode_t mode) {
    std::vector<std::string> parts = componentsOf(rest);
    if (parts.empty()) parts.push_back(".");
    UniqueFd current(dirFd == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                       : ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!current.ok()) return -1;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        UniqueFd next(::openat(current.get(), parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.ok()) return -1;
        struct stat st {};
        if (::fstat(next.get(), &st) != 0) return -1;
        if (!S_ISDIR(st.st_mode)) {
            errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
            return -1;
        }
        current = std::move(next);
    }
    return ::openat(current.get(), parts.back().c_str(), flags, mode);
}

bool g_componentsOnly = false;

}  // namespace

void forceComponentWalkForTesting(bool on) { g_componentsOnly = on; }

int openNoFollow(const std::string& path, int flags, mode_t mode) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    int startFd = AT_FDCWD;
    UniqueFd root;
    std::string rest;
    if (!startOf(path, root, startFd, rest)) return -1;
    auto open = [&](int withFlags) {
        if (!g_componentsOnly && g_openat2.load() != 0) {
            const int fd = openat2NoLinks(startFd, rest.c_str(), withFlags, mode);
            if (fd >= 0 || errno != ENOSYS) {
                g_openat2 = 1;
                return fd;
            }
            g_openat2 = 0;
        }
        return openByComponents(startFd, rest, withFlags, mode);
    };
    const int fd = open(flags);
    if (fd < 0 && errno == ENOTDIR && (flags & O_DIRECTORY)) {
        // A folder asked for, and a link found: say so, as for a link further up.
        UniqueFd found(open((flags & ~(O_DIRECTORY | O_CREAT | O_EXCL | O_TRUNC | O_ACCMODE)) | O_PATH));
        struct stat st {};
        errno = found.ok() && ::fstat(found.get(), &st) == 0 && S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    }
    return fd;
}

int makeFolders(const std::string& path, mode_t mode, bool (*made)(int fd)) {
    UniqueFd root;
    int startFd = AT_FDCWD;
    std::string rest;
    if (!startOf(path, root, startFd, rest)) return errno;
    UniqueFd current(startFd == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                         : ::fcntl(startFd, F_DUPFD_CLOEXEC, 0));
    if (!current.ok()) return errno;
    for (const std::string& part : componentsOf(rest)) {
        UniqueFd next(::openat(current.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        bool madeHere = false;
        if (!next.ok() && errno == ENOENT) {
            madeHere = ::mkdirat(current.get(), part.c_str(), mode) == 0;
            if (!madeHere && errno != EEXIST) return errno;
            next.reset(::openat(current.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!next.ok()) return errno;
        struct stat st {};
        if (::fstat(next.get(), &st) != 0) return errno;
        if (!S_ISDIR(st.st_mode)) return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
        if (madeHere && made) made(next.get());
        current = std::move(next);
    }
    return 0;
}

bool holdEntry(const std::string& path, HeldEntry& out) {
    out.folder.reset();
    out.name.clear();
    out.shown = path;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    if (trimmed.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string parent;
    const size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) {
        parent = ".";
        out.name = trimmed;
    } else if (trimmed == "/") {
        parent = "/";
        out.name = ".";
    } else {
        parent = slash == 0 ? "/" : trimmed.substr(0, slash);
        out.name = trimmed.substr(slash + 1);
    }
    out.folder.reset(openNoFollow(parent, O_PATH | O_DIRECTORY));
    return out.folder.ok();
}

int openEntry(int dirFd, const std::string& name, int flags, mode_t mode) {
    return ::openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool entryIs(int dirFd, const std::string& name, dev_t device, ino_t inode) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device &&
           st.st_ino == inode;
}

int removeEntryIf(int dirFd, const std::string& name, dev_t device, ino_t inode, bool folder) {
    if (!entryIs(dirFd, name, device, inode)) return errno == ENOENT ? ENOENT : ESTALE;
    return ::unlinkat(dirFd, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0 ? 0 : errno;
}

int renameEntryNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot refuse atomically (some FUSE volumes): a check just before the
    // rename narrows the window, and both names stay relative to the held folders.
    struct stat st {};
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

int removeOwnFolder(const std::string& folder, std::initializer_list<std::string> names) {
    HeldEntry entry;
    if (!holdEntry(folder, entry)) return errno;
    UniqueFd inside(openEntry(entry.folder.get(), entry.name, O_PATH | O_DIRECTORY));
    struct stat st {};
    if (!inside.ok() || ::fstat(inside.get(), &st) != 0) return errno;
    for (const std::string& name : names) ::unlinkat(inside.get(), name.c_str(), 0);
    return removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino, true);
}

std::string descriptorPath(int fd) { return kHeldPrefix + std::to_string(fd); }

std::string entryPath(int dirFd, const std::string& name) {
    return descriptorPath(dirFd) + "/" + name;
}

int reopenDescriptor(int fd, int flags) {
    return ::open(descriptorPath(fd).c_str(), flags | O_CLOEXEC);
}

int changeModeOf(int fd, mode_t mode) {
    if (::fchmod(fd, mode) == 0) return 0;
    if (errno != EBADF) return errno;
    // An O_PATH descriptor: the magic link resolves to the very inode it holds, never to
    // whatever its former name leads to now.
    return ::chmod(descriptorPath(fd).c_str(), mode) == 0 ? 0 : errno;
}

int syncFolder(int dirFd) {
    UniqueFd folder(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return errno;
    return ::fsync(folder.get()) == 0 ? 0 : errno;
}

bool onKernelFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case SECURITYFS_MAGIC:
        case 0x62656570UL:  // configfs
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case TRACEFS_MAGIC:
        case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC:
        case PSTOREFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case SELINUX_MAGIC:
        case SMACK_MAGIC:
        case 0x67596969UL:  // rpc_pipefs
        case 0x42494e4dUL:  // binfmt_misc
        case 0x19800202UL:  // mqueue
        case 0x6e736673UL:  // nsfs
        case 0x2bad1deaUL:  // inotifyfs
            return true;
        default:
            return false;
    }
}

}  // namespace vx::platform
