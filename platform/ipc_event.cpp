#include "platform/ipc_event.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/ipc_files.h"

namespace vx::platform {
namespace {

// Byte 0: '1' signalled, '0' not; byte 1: 'm' manual reset, 'a' auto reset. Every open handle
// holds a shared lock on byte 16: the event exists while someone holds it, as a named event
// lives while a handle is open. A file nobody holds is left from handles that are gone.
constexpr off_t kStateOffset = 0;
constexpr off_t kAliveOffset = 16;

class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) { flock(fd_, LOCK_EX); }
    ~FileLock() { flock(fd_, LOCK_UN); }

private:
    int fd_;
};

struct flock aliveRange(short type) {
    struct flock lk {};
    lk.l_type = type;
    lk.l_whence = SEEK_SET;
    lk.l_start = kAliveOffset;
    lk.l_len = 1;
    return lk;
}

bool heldByOthers(int fd) {
    struct flock lk = aliveRange(F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
}

bool holdAlive(int fd) {
    struct flock lk = aliveRange(F_RDLCK);
    return fcntl(fd, F_OFD_SETLK, &lk) == 0;
}

}  // namespace

std::unique_ptr<NamedEvent> NamedEvent::create(const std::string& name, bool manualReset,
                                               bool initialState, IpcScope scope) {
    IpcFolder folder(scope);
    const std::string leaf = folder.leaf("event", name);
    int fd = openIpcFile(folder, leaf, true);
    if (fd < 0) return nullptr;
    std::unique_ptr<NamedEvent> e(new NamedEvent);
    e->fd_ = fd;
    e->path_ = folder.pathOf(leaf);
    FileLock lock(fd);
    if (heldByOthers(fd)) {
        // it exists: take it as it is
        char kind[2] = {};
        if (pread(fd, kind, 2, 0) == 2) e->manualReset_ = kind[1] != 'a';
    } else {
        const char init[2] = {initialState ? '1' : '0', manualReset ? 'm' : 'a'};
        if (pwrite(fd, init, 2, 0) != 2) return nullptr;
        e->manualReset_ = manualReset;
    }
    if (!holdAlive(fd)) return nullptr;
    return e;
}

std::unique_ptr<NamedEvent> NamedEvent::open(const std::string& name, IpcScope scope) {
    IpcFolder folder(scope);
    const std::string leaf = folder.leaf("event", name);
    int fd = openIpcFile(folder, leaf, false);
    if (fd < 0) return nullptr;
    std::unique_ptr<NamedEvent> e(new NamedEvent);
    e->fd_ = fd;
    e->path_ = folder.pathOf(leaf);
    FileLock lock(fd);
    if (!heldByOthers(fd)) return nullptr;  // no handle is open any more
    char kind[2] = {};
    if (pread(fd, kind, 2, 0) == 2) e->manualReset_ = kind[1] != 'a';
    if (!holdAlive(fd)) return nullptr;
    return e;
}

NamedEvent::~NamedEvent() {
    if (fd_ >= 0) close(fd_);  // releases this handle's hold
}

bool NamedEvent::writeState(char state) {
    FileLock lock(fd_);
    return pwrite(fd_, &state, 1, kStateOffset) == 1;
}

bool NamedEvent::set() { return writeState('1'); }
bool NamedEvent::reset() { return writeState('0'); }

bool NamedEvent::wait(uint32_t timeoutMs) {
    uint64_t deadline = timeoutMs == kIpcInfinite ? UINT64_MAX : ipcNowMs() + timeoutMs;
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Watches the file this handle holds, not whatever carries its name by now.
    if (watch >= 0 &&
        inotify_add_watch(watch, ("/proc/self/fd/" + std::to_string(fd_)).c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE) < 0)
        inotify_add_watch(watch, path_.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_DONT_FOLLOW);
    bool signalled = false;
    for (;;) {
        {
            FileLock lock(fd_);
            char state = 0;
            if (pread(fd_, &state, 1, kStateOffset) == 1 && state == '1') {
                if (!manualReset_) {
                    char zero = '0';
                    if (pwrite(fd_, &zero, 1, kStateOffset) != 1) break;
                }
                signalled = true;
                break;
            }
        }
        uint64_t now = ipcNowMs();
        if (now >= deadline) break;
        // inotify wakes us at once; the slice only guards against a missed change
        int slice = static_cast<int>(std::min<uint64_t>(deadline - now, 500));
        pollfd p{watch, POLLIN, 0};
        if (watch >= 0 && poll(&p, 1, slice) > 0) {
            char buf[4096];
            while (::read(watch, buf, sizeof buf) > 0) {
            }
        } else if (watch < 0) {
            poll(nullptr, 0, std::min(slice, 20));
        }
    }
    if (watch >= 0) close(watch);
    return signalled;
}

}  // namespace vx::platform
