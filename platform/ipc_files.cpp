#include "platform/ipc_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vx::platform {
namespace {

// Root's files are trusted too: root can write anything anyway, and an elevated run leaves some.
bool trustedOwner(uid_t uid) { return uid == 0 || uid == geteuid() || uid == invokingUserId(); }

bool isPlainLeaf(const std::string& leaf) {
    return !leaf.empty() && leaf != "." && leaf != ".." && leaf.find('/') == std::string::npos;
}

// Removes a link found at the name (only the link: its target stays as it is).
bool removeLink(int dirFd, const std::string& leaf) {
    struct stat st {};
    if (fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
        return false;
    return unlinkat(dirFd, leaf.c_str(), 0) == 0 || errno == ENOENT;
}

std::string randomTag() {
    static std::atomic<unsigned> counter{0};
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<uint64_t>(ipcNowMs()) * 2654435761u;
    char tag[64];
    std::snprintf(tag, sizeof tag, ".bind.%d.%u.%016llx", static_cast<int>(getpid()),
                  counter.fetch_add(1), static_cast<unsigned long long>(bits));
    return tag;
}

// A fresh folder of our own (0700) inside the held folder: nobody else can place or swap
// anything in it, so the socket can get its mode and owner there by name.
int makePrivateFolder(int dirFd, std::string* name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string tag = randomTag();
        if (mkdirat(dirFd, tag.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        int fd = openat(dirFd, tag.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0) {
            *name = tag;
            return fd;
        }
        if (fd >= 0) close(fd);
        return -1;  // swapped under our hands: leave whatever is there alone
    }
    return -1;
}

bool bindTo(int fd, const std::string& path) {
    sockaddr_un addr;
    return ipcSocketAddress(path, addr) &&
           bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

}  // namespace

IpcFolder::IpcFolder(IpcScope scope) : scope_(scope) { fd_ = openIpcDirectory(scope, &path_); }

IpcFolder::~IpcFolder() {
    if (fd_ >= 0) close(fd_);
}

IpcFolder::IpcFolder(IpcFolder&& other) noexcept
    : fd_(other.fd_), scope_(other.scope_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

IpcFolder& IpcFolder::operator=(IpcFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        scope_ = other.scope_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

std::string IpcFolder::leaf(std::string_view kind, std::string_view name) const {
    return valid() ? ipcObjectLeaf(path_, kind, name) : std::string();
}

std::string IpcFolder::pathOf(const std::string& leaf) const {
    return valid() && !leaf.empty() ? path_ + "/" + leaf : std::string();
}

int openIpcFile(const IpcFolder& folder, const std::string& leaf, bool create) {
    if (!folder.valid() || !isPlainLeaf(leaf)) return -1;
    // O_NONBLOCK: a fifo planted at the name must not hang the open
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool made = false;
        int fd = openat(folder.fd(), leaf.c_str(), flags);
        if (fd < 0 && errno == ENOENT && create) {
            fd = openat(folder.fd(), leaf.c_str(), flags | O_CREAT | O_EXCL, 0600);
            if (fd < 0 && errno == EEXIST) continue;  // made by another process meanwhile
            made = fd >= 0;
        }
        if (fd < 0) {
            if (errno == ELOOP && create && removeLink(folder.fd(), leaf)) continue;
            return -1;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            !trustedOwner(st.st_uid)) {
            close(fd);
            return -1;
        }
        // an object made by an elevated process in the session stays usable for the user
        if (made && folder.scope() == IpcScope::User) giveFdToInvokingUser(fd);
        return fd;
    }
    return -1;
}

int bindIpcSocket(const IpcFolder& folder, const std::string& leaf, int type, mode_t mode,
                  IpcSocketFile* placed, bool passCredentials) {
    if (!folder.valid() || !isPlainLeaf(leaf)) return -1;
    std::string privateName;
    const int privateFd = makePrivateFolder(folder.fd(), &privateName);
    if (privateFd < 0) return -1;
    int fd = socket(AF_UNIX, type, 0);
    // Bound through the held folder's descriptor, so the name of the private folder (which the
    // owner of the session folder can rename) plays no part. Without /proc, by its path.
    const int on = 1;
    bool ok = fd >= 0 &&
              (!passCredentials || setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0);
    if (ok) {
        ok = bindTo(fd, "/proc/self/fd/" + std::to_string(privateFd) + "/s");
        if (!ok && errno == ENOENT)
            ok = bindTo(fd, folder.path() + "/" + privateName + "/s");
    }
    // The umask does not narrow the mode of a socket that all users must reach.
    ok = ok && fchmodat(privateFd, "s", mode, 0) == 0;
    if (ok && folder.scope() == IpcScope::User && geteuid() == 0 && invokingUserId() != 0 &&
        fchownat(privateFd, "s", invokingUserId(), static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW) != 0)
        std::fprintf(stderr, "vellumtrex: cannot give the socket %s to uid %u: %s\n", leaf.c_str(),
                     static_cast<unsigned>(invokingUserId()), std::strerror(errno));
    // A connecting socket listens before its name appears: a client that finds the name must
    // never be refused by a server that is still starting.
    const int kind = type & ~(SOCK_CLOEXEC | SOCK_NONBLOCK);
    ok = ok && (kind == SOCK_DGRAM || listen(fd, SOMAXCONN) == 0);
    ok = ok && renameat(privateFd, "s", folder.fd(), leaf.c_str()) == 0;
    const int saved = errno;
    if (!ok) unlinkat(privateFd, "s", 0);
    unlinkat(folder.fd(), privateName.c_str(), AT_REMOVEDIR);
    close(privateFd);
    if (!ok) {
        if (fd >= 0) close(fd);
        errno = saved;
        return -1;
    }
    if (placed) {
        *placed = IpcSocketFile{leaf, 0, 0};
        struct stat st {};
        if (fstatat(folder.fd(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            placed->dev = st.st_dev;
            placed->ino = st.st_ino;
        }
    }
    return fd;
}

void removeIpcSocket(const IpcFolder& folder, const IpcSocketFile& placed) {
    if (!folder.valid() || !isPlainLeaf(placed.leaf) || placed.ino == 0) return;
    struct stat st {};
    if (fstatat(folder.fd(), placed.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(st.st_mode) && st.st_dev == placed.dev && st.st_ino == placed.ino)
        unlinkat(folder.fd(), placed.leaf.c_str(), 0);
}

}  // namespace vx::platform
