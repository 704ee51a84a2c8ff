// The sending side of the named queues: no threads, no allocation beyond one buffer, nothing
// thrown. The hook library links this file alone.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ipc_queue.h"

namespace vx::platform {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Milliseconds left until the deadline; -1 for no deadline.
int remainingMs(uint64_t deadline) {
    if (deadline == UINT64_MAX) return -1;
    uint64_t now = ipcNowMs();
    return now >= deadline ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, 1u << 30));
}

// Waits for the events on fd until the deadline, running the pump meanwhile when asked.
// Returns the revents, or 0 on time-out.
short waitFor(int fd, short events, uint64_t deadline, bool handleMessages) {
    for (;;) {
        int left = remainingMs(deadline);
        if (left == 0) return 0;
        int slice = left;
        if (handleMessages) {
            pumpMessages();
            slice = (left < 0 || left > 10) ? 10 : left;
        }
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, slice);
        if (r > 0) return p.revents;
        if (r < 0 && errno != EINTR) return POLLERR;
    }
}

void pauseBriefly(uint64_t deadline, bool handleMessages) {
    if (handleMessages) pumpMessages();
    int left = remainingMs(deadline);
    poll(nullptr, 0, left < 0 || left > 5 ? 5 : left);
}

bool sendRequest(const std::string& name, const void* request, uint32_t requestLength,
                 void* answer, uint32_t answerLength, uint32_t timeoutMs, bool handleMessages,
                 IpcScope scope) {
    if (requestLength > kIpcMaxMessage || answerLength > kIpcMaxMessage) return false;
    if ((requestLength && !request) || (answerLength && !answer)) return false;
    std::string path = ipcObjectPath(scope, "queue", name);
    sockaddr_un addr;
    if (!ipcSocketAddress(path, addr)) return false;

    uint64_t deadline = timeoutMs == kIpcInfinite ? UINT64_MAX : ipcNowMs() + timeoutMs;
    Fd sock(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (sock.get() < 0) return false;

    // A missing or abandoned socket fails at once; a full backlog waits for room.
    for (;;) {
        if (connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return false;
        if (remainingMs(deadline) == 0) return false;
        pauseBriefly(deadline, handleMessages);
    }

    // The owner must be who the folder says: the session's user (or root), or root for a system
    // queue.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(sock.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (scope == IpcScope::User ? !isTrustedPeer(cred.uid)
                                : (cred.uid != 0 && cred.uid != geteuid()))
        return false;

    std::vector<unsigned char> packet(sizeof(IpcRequestHeader) + requestLength);
    IpcRequestHeader header{kIpcRequestMagic, requestLength, answerLength};
    std::memcpy(packet.data(), &header, sizeof header);
    if (requestLength) std::memcpy(packet.data() + sizeof header, request, requestLength);

    for (;;) {
        ssize_t n = send(sock.get(), packet.data(), packet.size(), MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(packet.size())) break;
        if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return false;
        short ev = waitFor(sock.get(), POLLOUT, deadline, handleMessages);
        if (ev == 0 || (ev & (POLLERR | POLLHUP))) return false;
    }

    // The answer: one status byte and exactly the size we asked for. One byte of room more shows
    // an owner that answers with another size.
    packet.assign(answerLength + 2u, 0);
    for (;;) {
        short ev = waitFor(sock.get(), POLLIN, deadline, handleMessages);
        if (ev == 0) return false;  // time-out
        ssize_t n = recv(sock.get(), packet.data(), packet.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n != static_cast<ssize_t>(answerLength) + 1 || packet[0] != 0) return false;
        if (answerLength) std::memcpy(answer, packet.data() + 1, answerLength);
        return true;
    }
}

}  // namespace

bool sendIpcMessage(const std::string& name, const void* request, uint32_t requestLength,
                    void* answer, uint32_t answerLength, uint32_t timeoutMs, bool handleMessages,
                    IpcScope scope) {
    // Runs inside other programs' deletes (the hook library): nothing may escape.
    try {
        return sendRequest(name, request, requestLength, answer, answerLength, timeoutMs,
                           handleMessages, scope);
    } catch (...) {
        return false;
    }
}

}  // namespace vx::platform
