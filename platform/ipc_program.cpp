#include "platform/ipc_program.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/ipc_files.h"

namespace vx::platform {
namespace {

// One request packet: a kind byte, then the kind's fields.
//   'I'                                  info; answer: idle byte, then "handle\ttitle\n" lines
//   'F' u64 handle / 'C' u64 handle      to front / close; answer: 1 byte, 1 = taken
//   'M' i64 wParam i64 lParam name       registered message; answer: 1 byte, 1 = listened to
constexpr size_t kMaxPacket = 64 * 1024;

std::string endpointPath(pid_t pid) {
    return ipcObjectPath(IpcScope::User, "program", std::to_string(pid));
}

// One request and its answer; the peer must be the process asked for and of this session.
bool exchange(pid_t pid, const std::string& request, std::string& answer, uint32_t timeoutMs) {
    sockaddr_un addr;
    if (!ipcSocketAddress(endpointPath(pid), addr)) return false;
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = false;
    // A zero time-out would mean "no limit" to the socket: the shortest wait stands in for it.
    const uint32_t limit = timeoutMs == 0 ? 1 : timeoutMs;
    timeval tv{static_cast<time_t>(limit / 1000), static_cast<suseconds_t>((limit % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ucred cred{};
    socklen_t len = sizeof cred;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid == pid &&
        isTrustedPeer(cred.uid) &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        std::string buf(kMaxPacket, '\0');
        ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n > 0) {
            answer.assign(buf.data(), static_cast<size_t>(n));
            ok = true;
        }
    }
    close(fd);
    return ok;
}

template <typename T>
void put(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <typename T>
bool take(const std::string& s, size_t& pos, T& v) {
    if (s.size() < pos + sizeof v) return false;
    std::memcpy(&v, s.data() + pos, sizeof v);
    pos += sizeof v;
    return true;
}

}  // namespace

struct ProgramEndpoint::State {
    std::mutex m;
    ProgramRequestHandler handler;
    std::vector<ProgramWindow> windows;
    std::set<std::string> listening;
    bool idle = false;
    int listenFd = -1;
    int wakeFd = -1;
    std::string path;
    IpcFolder folder;
    IpcSocketFile socketFile;
    std::thread thread;

    std::string answer(const std::string& req, const IpcPeer& peer) {
        if (req.empty()) return {};
        ProgramRequest r;
        r.sender = peer;
        size_t pos = 1;
        ProgramRequestHandler h;
        {
            std::lock_guard lock(m);
            if (req[0] == 'I') {
                std::string out(1, idle ? '\1' : '\0');
                for (const auto& w : windows) {
                    std::string title = w.title;
                    for (char& c : title)
                        if (c == '\n' || c == '\t') c = ' ';
                    out += std::to_string(w.handle) + "\t" + title + "\n";
                }
                return out;
            }
            h = handler;
        }
        if (req[0] == 'F' || req[0] == 'C') {
            r.kind = req[0] == 'F' ? ProgramRequest::ToFront : ProgramRequest::Close;
            if (!take(req, pos, r.handle)) return {};
            bool known = false;
            {
                std::lock_guard lock(m);
                for (const auto& w : windows) known = known || w.handle == r.handle;
            }
            if (!known || !h) return std::string(1, '\0');
        } else if (req[0] == 'M') {
            r.kind = ProgramRequest::RegisteredMessage;
            if (!take(req, pos, r.wParam) || !take(req, pos, r.lParam)) return {};
            r.message = req.substr(pos);
            bool listened;
            {
                std::lock_guard lock(m);
                listened = listening.count(r.message) > 0;
            }
            if (!listened || !h) return std::string(1, '\0');
        } else {
            return {};
        }
        h(r);
        return std::string(1, '\1');
    }

    void serve() {
        for (;;) {
            pollfd p[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents) return;
            if (!(p[0].revents & POLLIN)) continue;
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ucred cred{};
            socklen_t len = sizeof cred;
            timeval tv{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
                isTrustedPeer(cred.uid)) {
                std::string req(kMaxPacket, '\0');
                ssize_t n = recv(fd, req.data(), req.size(), 0);
                if (n > 0) {
                    req.resize(static_cast<size_t>(n));
                    std::string ans = answer(req, {cred.uid, cred.gid, cred.pid});
                    if (!ans.empty()) send(fd, ans.data(), ans.size(), MSG_NOSIGNAL);
                }
            }
            ::close(fd);
        }
    }
};

ProgramEndpoint& ProgramEndpoint::instance() {
    static auto* e = new ProgramEndpoint;  // lives to the end; its thread never meets a destructor
    return *e;
}

ProgramEndpoint::State* ProgramEndpoint::state() {
    static auto* s = new State;
    return s;
}

bool ProgramEndpoint::open() {
    State* s = state();
    std::string path = endpointPath(getpid());
    {
        std::lock_guard lock(s->m);
        if (s->listenFd >= 0 && s->path == path) return true;
    }
    // The runtime folder moved since the socket was made (a test's fresh sandbox): askers look
    // for it in the new place only, so it is served from there.
    close();
    std::lock_guard lock(s->m);
    if (s->listenFd >= 0) return true;  // another thread opened it meanwhile
    IpcFolder folder(IpcScope::User);
    const std::string leaf = folder.leaf("program", std::to_string(getpid()));
    sockaddr_un addr;
    if (folder.pathOf(leaf) != path || !ipcSocketAddress(path, addr)) return false;
    // A socket that a process of our pid left when it died is replaced. Non-blocking: an asker
    // that is gone again must not leave accept() waiting.
    IpcSocketFile placed;
    int fd = bindIpcSocket(folder, leaf, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0600,
                           &placed);
    int wake = eventfd(0, EFD_CLOEXEC);
    if (fd < 0 || wake < 0) {
        if (fd >= 0) removeIpcSocket(folder, placed);
        if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
        return false;
    }
    s->listenFd = fd;
    s->wakeFd = wake;
    s->path = path;
    s->folder = std::move(folder);
    s->socketFile = placed;
    try {
        s->thread = std::thread([s] { s->serve(); });
    } catch (const std::system_error&) {
        removeIpcSocket(s->folder, s->socketFile);
        ::close(fd);
        ::close(wake);
        s->listenFd = s->wakeFd = -1;
        s->path.clear();
        return false;
    }
    static bool once = [] {
        std::atexit([] {
            State* st = instance().state();
            if (!st->path.empty()) removeIpcSocket(st->folder, st->socketFile);
        });
        return true;
    }();
    (void)once;
    return true;
}

void ProgramEndpoint::close() {
    State* s = state();
    std::thread t;
    {
        std::lock_guard lock(s->m);
        if (s->listenFd < 0) return;
        removeIpcSocket(s->folder, s->socketFile);
        s->path.clear();
        uint64_t one = 1;
        if (write(s->wakeFd, &one, sizeof one) < 0) return;
        t = std::move(s->thread);
    }
    if (t.get_id() == std::this_thread::get_id())
        t.detach();
    else
        t.join();
    std::lock_guard lock(s->m);
    ::close(s->listenFd);
    ::close(s->wakeFd);
    s->listenFd = s->wakeFd = -1;
}

bool ProgramEndpoint::isOpen() const {
    State* s = const_cast<ProgramEndpoint*>(this)->state();
    std::lock_guard lock(s->m);
    return s->listenFd >= 0;
}

void ProgramEndpoint::setHandler(ProgramRequestHandler handler) {
    State* s = state();
    std::lock_guard lock(s->m);
    s->handler = std::move(handler);
}

void ProgramEndpoint::setWindows(std::vector<ProgramWindow> windows) {
    State* s = state();
    std::lock_guard lock(s->m);
    s->windows = std::move(windows);
}

void ProgramEndpoint::setInputIdle(bool idle) {
    State* s = state();
    std::lock_guard lock(s->m);
    s->idle = idle;
}

void ProgramEndpoint::listen(const std::string& message) {
    State* s = state();
    std::lock_guard lock(s->m);
    s->listening.insert(message);
}

void ProgramEndpoint::unlisten(const std::string& message) {
    State* s = state();
    std::lock_guard lock(s->m);
    s->listening.erase(message);
}

bool queryProgram(pid_t pid, ProgramInfo& info, uint32_t timeoutMs) {
    std::string ans;
    if (!exchange(pid, "I", ans, timeoutMs) || ans.empty()) return false;
    info = ProgramInfo{};
    info.inputIdle = ans[0] == '\1';
    size_t pos = 1;
    while (pos < ans.size()) {
        size_t end = ans.find('\n', pos);
        if (end == std::string::npos) break;
        size_t tab = ans.find('\t', pos);
        if (tab == std::string::npos || tab > end) break;
        ProgramWindow w;
        w.handle = std::strtoull(ans.substr(pos, tab - pos).c_str(), nullptr, 10);
        w.title = ans.substr(tab + 1, end - tab - 1);
        info.windows.push_back(std::move(w));
        pos = end + 1;
    }
    return true;
}

static bool windowRequest(char kind, pid_t pid, uint64_t handle, uint32_t timeoutMs) {
    std::string req(1, kind), ans;
    put(req, handle);
    return exchange(pid, req, ans, timeoutMs) && ans == std::string(1, '\1');
}

bool requestToFront(pid_t pid, uint64_t handle, uint32_t timeoutMs) {
    return windowRequest('F', pid, handle, timeoutMs);
}

bool requestClose(pid_t pid, uint64_t handle, uint32_t timeoutMs) {
    return windowRequest('C', pid, handle, timeoutMs);
}

std::vector<pid_t> programEndpoints() {
    std::vector<pid_t> pids;
    std::string dir = ipcDirectory(IpcScope::User);
    if (dir.empty()) return pids;
    DIR* d = opendir(dir.c_str());
    if (!d) return pids;
    while (dirent* e = readdir(d)) {
        const char* prefix = "program.";
        if (std::strncmp(e->d_name, prefix, 8) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(e->d_name + 8, &end, 10);
        if (pid > 0 && end && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    return pids;
}

int broadcastRegisteredMessage(const std::string& message, int64_t wParam, int64_t lParam) {
    std::string req(1, 'M');
    put(req, wParam);
    put(req, lParam);
    req += message;
    int taken = 0;
    for (pid_t pid : programEndpoints()) {
        std::string ans;
        if (exchange(pid, req, ans, 1000) && ans == std::string(1, '\1')) ++taken;
    }
    return taken;
}

}  // namespace vx::platform
