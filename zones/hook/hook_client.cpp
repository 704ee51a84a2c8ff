// The hook library's own queue client. It speaks the wire format of platform/ipc_queue.h but, unlike
// the platform's client, allocates nothing and takes no lock: it runs inside any call of any
// program, on any thread, also inside signal handlers.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ipc_queue.h"
#include "zones/hook/hook_state.h"

namespace vx::zones::hook {
namespace {

uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

int leftMs(uint64_t deadline) {
    const uint64_t now = nowMs();
    return now >= deadline ? 0 : static_cast<int>(deadline - now);
}

// Waits for events until the deadline; the revents, or 0 on time-out.
short waitFor(int fd, short events, uint64_t deadline) {
    for (;;) {
        const int left = leftMs(deadline);
        if (left == 0) return 0;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, left);
        if (r > 0) return p.revents;
        if (r < 0 && errno != EINTR) return POLLERR;
    }
}

// How long a process stops asking after a query went unanswered.
constexpr uint64_t kQuietAfterTimeoutMs = 30000;

// The socket and its folder belong to this user and to no one else: checked before connecting,
// so that a socket another user placed is never waited on.
bool ownedQueue(const char* path) {
    char folder[108];
    const char* slash = std::strrchr(path, '/');
    if (!slash || slash == path) return false;
    const size_t len = static_cast<size_t>(slash - path);
    std::memcpy(folder, path, len);
    folder[len] = 0;
    const uid_t me = geteuid();
    struct stat st {};
    if (lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me || (st.st_mode & 077))
        return false;
    if (lstat(path, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != me || (st.st_mode & 077))
        return false;
    return true;
}

bool exchange(int sock, const ZoneQueryRecord& record, uint64_t deadline, int32_t* answer,
              bool& timedOut) {
    const HookState& state = hookState();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    static_assert(sizeof addr.sun_path >= sizeof state.queuePath);
    std::memcpy(addr.sun_path, state.queuePath, sizeof state.queuePath);

    for (;;) {
        if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return false;  // no monitor: at once
        if (leftMs(deadline) == 0) return timedOut = true, false;
        const timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
    // The monitor is this user's (or root): nobody else may learn our paths or steer an overwrite.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(sock, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (cred.uid != 0 && cred.uid != geteuid()) return false;

    unsigned char packet[sizeof(platform::IpcRequestHeader) + sizeof(ZoneQueryRecord)];
    const platform::IpcRequestHeader header{platform::kIpcRequestMagic, sizeof(ZoneQueryRecord),
                                            sizeof(int32_t)};
    std::memcpy(packet, &header, sizeof header);
    std::memcpy(packet + sizeof header, &record, sizeof record);
    for (;;) {
        const ssize_t n = send(sock, packet, sizeof packet, MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(sizeof packet)) break;
        if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return false;
        const short ev = waitFor(sock, POLLOUT, deadline);
        if (ev == 0) return timedOut = true, false;
        if (ev & (POLLERR | POLLHUP)) return false;
    }
    // One status byte and the 4-byte answer; one byte of room more shows a wrong size.
    unsigned char reply[1 + sizeof(int32_t) + 1];
    for (;;) {
        if (waitFor(sock, POLLIN, deadline) == 0) return timedOut = true, false;
        const ssize_t n = recv(sock, reply, sizeof reply, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n != 1 + static_cast<ssize_t>(sizeof(int32_t)) || reply[0] != 0) return false;
        std::memcpy(answer, reply + 1, sizeof(int32_t));
        return true;
    }
}

}  // namespace

bool sendZoneRecord(const ZoneQueryRecord& record, uint32_t timeoutMs, int32_t* answer) {
    HookState& state = hookState();
    if (state.queuePath[0] == 0) return false;
    const uint64_t now = nowMs();
    if (now < state.quietUntilMs.load(std::memory_order_relaxed)) return false;
    if (!ownedQueue(state.queuePath)) return false;
    const uint64_t deadline = now + timeoutMs;
    const int sock = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0) return false;
    int32_t value = 0;
    bool timedOut = false;
    const bool ok = exchange(sock, record, deadline, &value, timedOut);
    close(sock);
    // Only a query's time-out silences: the notices' short waits may run out on a busy monitor.
    if (timedOut && timeoutMs >= kZoneQueryTimeoutMs)
        state.quietUntilMs.store(nowMs() + kQuietAfterTimeoutMs, std::memory_order_relaxed);
    if (ok && answer) *answer = value;
    return ok;
}

}  // namespace vx::zones::hook
