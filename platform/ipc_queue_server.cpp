// The owning side of the named queues: one accepting thread per queue hands connections to a
// pool of worker threads (started as needed, up to the queue's limit) through a bounded list of
// waiting requests.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ipc_files.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_queue.h"

namespace vx::platform {
namespace {

// A request that does not arrive soon after its connection is dropped, so a stalled sender
// cannot hold a place for long.
constexpr int kReceiveTimeoutMs = 5000;

struct Waiting {
    int fd;
    IpcPeer peer;
};

struct Queue {
    std::string name;
    IpcQueueCallback callback = nullptr;
    void* context = nullptr;
    IpcQueueOptions options;
    IpcFolder folder;
    IpcSocketFile socketFile;
    std::unique_ptr<NamedMutex> owner;
    int listenFd = -1;
    int wakeFd = -1;
    std::thread acceptor;

    std::mutex m;
    std::condition_variable cv;
    std::deque<Waiting> waiting;
    std::vector<std::thread> workers;
    unsigned idle = 0;
    unsigned alive = 0;  // worker threads that have not ended yet
    std::condition_variable ended;
    bool stopping = false;
};

using QueueKey = std::pair<int, std::string>;

// Set by refuseIpcRequest() during the callback that runs on this worker.
thread_local bool t_refused = false;

std::mutex& registryMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
// Never destroyed: a queue may serve until the process ends, and its threads must not meet
// destructors at exit.
std::map<QueueKey, std::shared_ptr<Queue>>& registry() {
    static auto* r = new std::map<QueueKey, std::shared_ptr<Queue>>;
    return *r;
}

void serveOne(Queue& q, const Waiting& w) {
    timeval tv{kReceiveTimeoutMs / 1000, 0};
    setsockopt(w.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t size = recv(w.fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    if (size < static_cast<ssize_t>(sizeof(IpcRequestHeader)) ||
        size > static_cast<ssize_t>(sizeof(IpcRequestHeader) + kIpcMaxMessage))
        return;
    std::vector<unsigned char> packet(static_cast<size_t>(size));
    if (recv(w.fd, packet.data(), packet.size(), 0) != size) return;
    IpcRequestHeader header;
    std::memcpy(&header, packet.data(), sizeof header);
    uint32_t length = static_cast<uint32_t>(size) - sizeof header;
    if (header.magic != kIpcRequestMagic || header.requestLength != length ||
        header.answerLength > kIpcMaxMessage)
        return;
    // A request of the wrong size never reaches the owner's code.
    if (q.options.requestSize != 0 && length != q.options.requestSize) return;

    // Owners read records such as the task record in place: hand them buffers of their own,
    // aligned for any field, not pointers into the packet.
    std::vector<unsigned char> request(packet.begin() + sizeof header, packet.end());
    std::vector<unsigned char> answer(header.answerLength, 0);
    t_refused = false;
    try {
        q.callback(q.name.c_str(), request.data(), length, answer.data(), header.answerLength,
                   w.peer, q.context);
    } catch (...) {
        return;  // the sender sees a failed request
    }
    unsigned char status = t_refused ? kIpcRefused : 0;
    iovec parts[2] = {{&status, 1}, {answer.data(), answer.size()}};
    msghdr reply{};
    reply.msg_iov = parts;
    reply.msg_iovlen = t_refused ? 1 : 2;
    t_refused = false;
    sendmsg(w.fd, &reply, MSG_NOSIGNAL);
}

void workerLoop(std::shared_ptr<Queue> q) {
    for (;;) {
        Waiting w;
        {
            std::unique_lock lock(q->m);
            ++q->idle;
            q->cv.wait(lock, [&] { return q->stopping || !q->waiting.empty(); });
            --q->idle;
            if (q->stopping) {
                --q->alive;
                q->ended.notify_all();
                return;
            }
            w = q->waiting.front();
            q->waiting.pop_front();
        }
        serveOne(*q, w);
        close(w.fd);
    }
}

// Hands a connection whose request has arrived to the workers; false when the queue is full or
// stopping (the connection is then closed and its sender fails at once).
void enqueue(Queue& q, int fd, const IpcPeer& peer, const std::shared_ptr<Queue>& self) {
    std::lock_guard lock(q.m);
    if (q.stopping || q.waiting.size() >= q.options.maxQueueLength) {
        close(fd);
        return;
    }
    q.waiting.push_back({fd, peer});
    if (q.idle < q.waiting.size() && q.workers.size() < q.options.maxThreads) {
        try {
            q.workers.emplace_back(workerLoop, self);
            ++q.alive;
        } catch (const std::system_error&) {
            // the running workers will take it
        }
    }
    q.cv.notify_one();
}

// The acceptor keeps each new connection until its request has arrived: only then does a worker
// take it, so connections that never send (any local user can open them to the service's queues)
// hold no worker, only a place here that ends after the receive time-out. One user holds at most
// a share of these places on a queue that admits every user.
void acceptLoop(std::shared_ptr<Queue> q) {
    struct Pending {
        int fd;
        IpcPeer peer;
        uint64_t since;
    };
    std::vector<Pending> pending;
    const size_t maxPending = q->options.maxQueueLength;
    const size_t maxPendingPerUser = q->options.acceptAnyUser ? 64 : maxPending;
    auto closeAll = [&] {
        for (auto& x : pending) close(x.fd);
        pending.clear();
    };
    std::vector<pollfd> p;
    for (;;) {
        p.assign({{q->listenFd, POLLIN, 0}, {q->wakeFd, POLLIN, 0}});
        for (const auto& x : pending) p.push_back({x.fd, POLLIN, 0});
        int timeout = -1;
        if (!pending.empty()) {
            const uint64_t oldest = pending.front().since + kReceiveTimeoutMs;
            const uint64_t now = ipcNowMs();
            timeout = oldest > now ? static_cast<int>(oldest - now) : 0;
        }
        if (poll(p.data(), p.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            closeAll();
            return;
        }
        if (p[1].revents) {
            closeAll();
            return;
        }
        const uint64_t now = ipcNowMs();
        std::vector<Pending> still;
        for (size_t i = 0; i < pending.size(); ++i) {
            const Pending& x = pending[i];
            const short ev = p[i + 2].revents;
            if (ev & POLLIN)
                enqueue(*q, x.fd, x.peer, q);
            else if ((ev & (POLLHUP | POLLERR | POLLNVAL)) || now >= x.since + kReceiveTimeoutMs)
                close(x.fd);
            else
                still.push_back(x);
        }
        pending.swap(still);
        if (!(p[0].revents & POLLIN)) continue;
        for (;;) {
            int fd = accept4(q->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                // out of descriptors or memory: let the workers free some instead of spinning
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    poll(nullptr, 0, 50);
                break;
            }
            ucred cred{};
            socklen_t len = sizeof cred;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
                (!q->options.acceptAnyUser && !isTrustedPeer(cred.uid))) {
                close(fd);
                continue;
            }
            size_t ofUser = 0;
            for (const auto& x : pending) ofUser += x.peer.uid == cred.uid;
            if (pending.size() >= maxPending || ofUser >= maxPendingPerUser) {
                close(fd);
                continue;
            }
            pending.push_back({fd, {cred.uid, cred.gid, cred.pid}, now});
        }
    }
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

void refuseIpcRequest() { t_refused = true; }

bool createIpcQueue(const std::string& name, IpcQueueCallback callback, void* context,
                    const IpcQueueOptions& options) {
    if (!callback || name.empty() || options.maxThreads == 0 || options.maxQueueLength == 0)
        return false;
    std::lock_guard reg(registryMutex());
    QueueKey key{static_cast<int>(options.scope), name};
    if (registry().count(key)) return false;

    auto q = std::make_shared<Queue>();
    q->name = name;
    q->callback = callback;
    q->context = context;
    q->options = options;
    q->folder = IpcFolder(options.scope);
    const std::string leaf = q->folder.leaf("queue", name);
    sockaddr_un addr;
    if (!ipcSocketAddress(q->folder.pathOf(leaf), addr)) return false;

    // Whoever holds the owner lock owns the name; a socket file without it is left from an owner
    // that died and is replaced.
    q->owner = NamedMutex::tryAcquireObject(q->folder, "queue-owner", name);
    if (!q->owner) return false;

    // non-blocking: a sender that is gone again must not leave accept() waiting
    q->listenFd = bindIpcSocket(q->folder, leaf, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                options.acceptAnyUser ? 0666 : 0600, &q->socketFile);
    q->wakeFd = eventfd(0, EFD_CLOEXEC);
    if (q->listenFd < 0 || q->wakeFd < 0) {
        removeIpcSocket(q->folder, q->socketFile);
        closeFd(q->listenFd);
        closeFd(q->wakeFd);
        return false;
    }
    try {
        q->acceptor = std::thread(acceptLoop, q);
    } catch (const std::system_error&) {
        removeIpcSocket(q->folder, q->socketFile);
        closeFd(q->listenFd);
        closeFd(q->wakeFd);
        return false;
    }
    registry()[key] = q;
    return true;
}

bool destroyIpcQueue(const std::string& name, IpcScope scope) {
    std::shared_ptr<Queue> q;
    {
        std::lock_guard reg(registryMutex());
        auto it = registry().find({static_cast<int>(scope), name});
        if (it == registry().end()) return false;
        q = it->second;
        registry().erase(it);
    }
    // First the name disappears, so new senders fail at once; then the waiting ones are let go.
    removeIpcSocket(q->folder, q->socketFile);
    uint64_t one = 1;
    if (write(q->wakeFd, &one, sizeof one) < 0) {
        // the acceptor also ends when its socket goes away below
    }
    q->acceptor.join();
    closeFd(q->listenFd);
    closeFd(q->wakeFd);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(q->m);
        q->stopping = true;
        for (auto& w : q->waiting) close(w.fd);
        q->waiting.clear();
        workers.swap(q->workers);
    }
    q->cv.notify_all();
    // Callbacks that still run may wait for this very thread (a callback that hands its work to
    // the main thread, which is the one destroying the queue): keep its messages moving until they
    // are done.
    bool self = false;
    for (auto& t : workers) self = self || t.get_id() == std::this_thread::get_id();
    {
        std::unique_lock lock(q->m);
        while (q->alive > (self ? 1u : 0u)) {
            lock.unlock();
            pumpMessages();
            lock.lock();
            q->ended.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    for (auto& t : workers) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();  // destroyed from its own callback: it ends after returning
        else
            t.join();
    }
    q->owner.reset();
    return true;
}

}  // namespace vx::platform
