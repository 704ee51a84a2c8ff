#include "platform/ipc_mutex.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vx::platform {
namespace {

int openLockFile(const std::string& path) {
    if (path.empty()) return -1;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // a lock file made by an elevated process in the session stays usable for the user
    if (fd >= 0) giveSessionObjectToInvokingUser(path);
    return fd;
}

bool lockFd(int fd) {
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lk) == 0;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::tryAcquirePath(const std::string& path) {
    int fd = openLockFile(path);
    if (fd < 0) return nullptr;
    if (!lockFd(fd)) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(fd, path));
}

std::unique_ptr<NamedMutex> NamedMutex::tryAcquire(const std::string& name, IpcScope scope) {
    return tryAcquirePath(ipcObjectPath(scope, "mutex", name));
}

std::unique_ptr<NamedMutex> NamedMutex::acquire(const std::string& name, uint32_t timeoutMs,
                                                bool handleMessages, IpcScope scope) {
    std::string path = ipcObjectPath(scope, "mutex", name);
    uint64_t deadline = timeoutMs == kIpcInfinite ? UINT64_MAX : ipcNowMs() + timeoutMs;
    for (;;) {
        if (auto m = tryAcquirePath(path)) return m;
        if (path.empty() || ipcNowMs() >= deadline) return nullptr;
        if (handleMessages) pumpMessages();
        poll(nullptr, 0, 10);
    }
}

NamedMutex::~NamedMutex() {
    // The lock file stays: removing it would let two holders lock two different files.
    if (fd_ >= 0) close(fd_);
}

bool lockPathHeld(const std::string& path) {
    if (path.empty()) return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never made: nobody holds it
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    bool held = fcntl(fd, F_OFD_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
    close(fd);
    return held;
}

bool namedMutexExists(const std::string& name, IpcScope scope) {
    return lockPathHeld(ipcObjectPath(scope, "mutex", name));
}

}  // namespace vx::platform
