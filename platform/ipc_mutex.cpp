#include "platform/ipc_mutex.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ipc_files.h"

namespace vx::platform {
namespace {

bool lockFd(int fd) {
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lk) == 0;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::tryAcquireObject(const IpcFolder& folder,
                                                         std::string_view kind,
                                                         std::string_view name) {
    const std::string leaf = folder.leaf(kind, name);
    int fd = openIpcFile(folder, leaf, true);
    if (fd < 0) return nullptr;
    if (!lockFd(fd)) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(fd, folder.pathOf(leaf)));
}

std::unique_ptr<NamedMutex> NamedMutex::tryAcquire(const std::string& name, IpcScope scope) {
    return tryAcquireObject(IpcFolder(scope), "mutex", name);
}

std::unique_ptr<NamedMutex> NamedMutex::acquire(const std::string& name, uint32_t timeoutMs,
                                                bool handleMessages, IpcScope scope) {
    uint64_t deadline = timeoutMs == kIpcInfinite ? UINT64_MAX : ipcNowMs() + timeoutMs;
    for (;;) {
        if (auto m = tryAcquire(name, scope)) return m;
        if (ipcDirectory(scope).empty() || ipcNowMs() >= deadline) return nullptr;
        if (handleMessages) pumpMessages();
        poll(nullptr, 0, 10);
    }
}

NamedMutex::~NamedMutex() {
    // The lock file stays: removing it would let two holders lock two different files.
    if (fd_ >= 0) close(fd_);
}

bool objectLockHeld(IpcScope scope, std::string_view kind, std::string_view name) {
    IpcFolder folder(scope);
    int fd = openIpcFile(folder, folder.leaf(kind, name), false);
    if (fd < 0) return false;  // never made (or not a lock file of ours): nobody holds it
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    bool held = fcntl(fd, F_OFD_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
    close(fd);
    return held;
}

bool namedMutexExists(const std::string& name, IpcScope scope) {
    return objectLockHeld(scope, "mutex", name);
}

}  // namespace vx::platform
