#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/ipc_program.h"
#include "platform/files.h"

extern char** environ;

namespace vx::platform {

struct ProcessObject::Handle {
    pid_t pid = 0;
    int pidfd = -1;
    bool child = false;
    std::mutex m;
    bool ended = false;
    std::optional<int> exitCode;
    ~Handle() {
        if (pidfd >= 0) close(pidfd);
        // A child nobody waited for is reaped when it ends, not left as a zombie.
        if (child && !ended) {
            pid_t p = pid;
            std::thread([p] { waitpid(p, nullptr, 0); }).detach();
        }
    }
};

namespace {

int openPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string exeOf(pid_t pid) {
    char buf[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(),
                                                   deleted) == 0)
        exe.resize(exe.size() - deleted.size());
    return exe;
}

// Records the end of the process when it has ended; reaps our own children.
bool checkEnded(ProcessObject::Handle& h, int timeoutMs) {
    {
        std::lock_guard lock(h.m);
        if (h.ended) return true;
    }
    pollfd p{h.pidfd, POLLIN, 0};
    if (h.pidfd < 0 || poll(&p, 1, timeoutMs) <= 0) return false;
    std::lock_guard lock(h.m);
    if (h.ended) return true;
    if (h.child) {
        int status = 0;
        if (waitpid(h.pid, &status, WNOHANG) == h.pid) {
            if (WIFEXITED(status)) h.exitCode = WEXITSTATUS(status);
        }
    }
    h.ended = true;
    return true;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

const char* showStateText(ShowState show) {
    switch (show) {
        case ShowState::Hidden: return "hidden";
        case ShowState::Minimized: return "minimized";
        case ShowState::Maximized: return "maximized";
        default: return "normal";
    }
}

std::vector<std::string> environmentWith(const std::string& extra) {
    std::vector<std::string> env;
    std::string key = extra.substr(0, extra.find('=') + 1);
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, key.c_str(), key.size()) != 0) env.emplace_back(*e);
    env.push_back(extra);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// posix_spawn with a clean signal state; stdin from /dev/null and optional output pipes.
pid_t spawn(const std::string& file, bool searchPath, std::vector<std::string> argv,
            std::vector<std::string> env, const std::string& workDir, int outFd, int errFd,
            std::string* error, bool inheritNoFiles = false) {
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&fa, errFd, 2);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    if (inheritNoFiles) posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    auto args = pointers(argv);
    auto envp = pointers(env);
    pid_t pid = 0;
    int rc = searchPath ? posix_spawnp(&pid, file.c_str(), &fa, &attr, args.data(), envp.data())
                        : posix_spawn(&pid, file.c_str(), &fa, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = file + ": " + vx::platform::errorText(rc);
        return -1;
    }
    return pid;
}

}  // namespace

ProcessObject adoptChild(pid_t pid) {
    auto h = std::make_shared<ProcessObject::Handle>();
    h->pid = pid;
    h->child = true;
    h->pidfd = openPidfd(pid);
    return ProcessObject(h);
}

ProcessObject ProcessObject::fromPid(pid_t pid) {
    if (pid <= 0) return {};
    int fd = openPidfd(pid);
    if (fd < 0) return {};
    auto h = std::make_shared<Handle>();
    h->pid = pid;
    h->pidfd = fd;
    return ProcessObject(h);
}

ProcessObject ProcessObject::findByPath(const std::string& programFile) {
    if (programFile.empty()) return {};
    std::string target = resolved(programFile);
    std::vector<pid_t> pids;
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            long pid = std::strtol(e->d_name, &end, 10);
            if (pid > 0 && end && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
        }
        closedir(d);
    }
    std::sort(pids.begin(), pids.end());
    for (pid_t pid : pids) {
        struct stat st {};
        std::string dir = "/proc/" + std::to_string(pid);
        if (stat(dir.c_str(), &st) != 0) continue;
        if (st.st_uid != geteuid() && st.st_uid != invokingUserId()) continue;
        if (exeOf(pid) != target) continue;
        ProcessObject p = fromPid(pid);
        if (p.isValid() && p.IsStillValid()) return p;
    }
    return {};
}

pid_t ProcessObject::pid() const { return h_ ? h_->pid : 0; }

bool ProcessObject::IsStillValid() const {
    if (!h_) return false;
    return !checkEnded(*h_, 0);
}

bool ProcessObject::WaitFor(uint32_t timeoutMs, bool handleMessages) const {
    if (!h_) return true;
    uint64_t deadline = timeoutMs == kIpcInfinite ? UINT64_MAX : ipcNowMs() + timeoutMs;
    for (;;) {
        uint64_t now = ipcNowMs();
        int slice;
        if (deadline == UINT64_MAX)
            slice = handleMessages ? 10 : -1;
        else
            slice = static_cast<int>(std::min<uint64_t>(deadline > now ? deadline - now : 0,
                                                          handleMessages ? 10 : INT_MAX));
        if (checkEnded(*h_, slice)) return true;
        if (ipcNowMs() >= deadline) return false;
        if (handleMessages) pumpMessages();
    }
}

bool ProcessObject::WaitForInputIdle(uint32_t timeoutMs, bool handleMessages) const {
    if (!h_) return false;
    uint64_t deadline = timeoutMs == kIpcInfinite ? UINT64_MAX : ipcNowMs() + timeoutMs;
    for (;;) {
        ProgramInfo info;
        if (queryProgram(h_->pid, info, 500) && info.inputIdle) return true;
        if (ipcNowMs() >= deadline) return false;
        if (handleMessages) pumpMessages();
        if (checkEnded(*h_, 20)) return false;
    }
}

std::vector<WindowObject> ProcessObject::GetWindows() const {
    std::vector<WindowObject> out;
    ProgramInfo info;
    if (!h_ || !IsStillValid() || !queryProgram(h_->pid, info)) return out;
    for (auto& w : info.windows) out.emplace_back(h_->pid, w.handle, w.title);
    return out;
}

std::optional<int> ProcessObject::exitCode() const {
    if (!h_) return std::nullopt;
    checkEnded(*h_, 0);
    std::lock_guard lock(h_->m);
    return h_->exitCode;
}

std::string WindowObject::GetText() const {
    ProgramInfo info;
    if (queryProgram(pid_, info, 1000))
        for (const auto& w : info.windows)
            if (w.handle == handle_) return w.title;
    return title_;
}

bool WindowObject::BringToForeground() const { return requestToFront(pid_, handle_); }
bool WindowObject::Close() const { return requestClose(pid_, handle_); }

ProcessObject startProgram(const std::string& programFile, const std::vector<std::string>& args,
                           ShowState show, const std::string& workDir, std::string* error) {
    std::vector<std::string> argv{programFile};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = environmentWith(std::string("VELLUMTREX_SHOW_STATE=") + showStateText(show));
    pid_t pid = spawn(programFile, false, argv, env, workDir, -1, -1, error);
    if (pid < 0) return {};
    return adoptChild(pid);
}

std::vector<std::string> elevationCommand(const std::string& programFile,
                                          const std::vector<std::string>& args, ShowState show) {
    const char* launcher = std::getenv("VELLUMTREX_ELEVATE");
    std::vector<std::string> argv{launcher && *launcher ? launcher : "pkexec", "/usr/bin/env"};
    // pkexec starts from a clean environment: carry what the program needs to reach the user's
    // display, session bus and folders.
    for (const char* name :
         {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS",
          "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR",
          "LANG", "LC_ALL", "VELLUMTREX_REGISTRY_DIR"}) {
        const char* v = std::getenv(name);
        if (v && *v) argv.push_back(std::string(name) + "=" + v);
    }
    // The user's own search paths, for judging the user's entries only (invokerSessionValue).
    for (const char* name : {"PATH", "XDG_DATA_DIRS"}) {
        const std::string value = invokerSessionValue(name);
        if (!value.empty()) argv.push_back(std::string("VELLUMTREX_INVOKER_") + name + "=" + value);
    }
    argv.push_back("VELLUMTREX_INVOKING_UID=" + std::to_string(invokingUserId()));
    argv.push_back(std::string("VELLUMTREX_SHOW_STATE=") + showStateText(show));
    argv.push_back(resolved(programFile));
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::string invokerSessionValue(const std::string& name) {
    const char* invoker = std::getenv("VELLUMTREX_INVOKING_UID");
    if (geteuid() == 0 && invoker && *invoker) {
        const char* carried = std::getenv(("VELLUMTREX_INVOKER_" + name).c_str());
        return carried ? carried : "";
    }
    const char* own = std::getenv(name.c_str());
    return own ? own : "";
}

ProcessObject startElevated(const std::string& programFile, const std::vector<std::string>& args,
                            ShowState show, std::string* error) {
    // The environment travels as /usr/bin/env operands, and env takes every operand with "=" for
    // an assignment: such a program path would vanish and the first argument run in its place.
    if (resolved(programFile).find('=') != std::string::npos) {
        if (error) *error = programFile + ": a program path with \"=\" cannot be started elevated";
        return {};
    }
    auto argv = elevationCommand(programFile, args, show);
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    pid_t pid = spawn(argv[0], true, argv, env, {}, -1, -1, error);
    if (pid < 0) return {};
    return adoptChild(pid);
}

std::vector<WindowObject> findWindowsByTitle(const std::string& text, bool ignoreCase,
                                             bool skipOwnProcess) {
    std::vector<WindowObject> out;
    std::string needle = ignoreCase ? lower(text) : text;
    for (pid_t pid : programEndpoints()) {
        if (skipOwnProcess && pid == getpid()) continue;
        ProgramInfo info;
        if (!queryProgram(pid, info, 1000)) continue;
        for (auto& w : info.windows) {
            std::string title = ignoreCase ? lower(w.title) : w.title;
            if (title.find(needle) != std::string::npos) out.emplace_back(pid, w.handle, w.title);
        }
    }
    return out;
}

pid_t spawnTool(const std::vector<std::string>& argv, int outFd, int errFd, std::string* error,
                bool inheritNoFiles) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program";
        return -1;
    }
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return spawn(argv[0], true, argv, std::move(env), {}, outFd, errFd, error, inheritNoFiles);
}

RunResult runProgram(const std::vector<std::string>& argv, uint32_t timeoutMs) {
    RunResult r;
    if (argv.empty()) return r;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return r;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return r;
    }
    std::string error;
    pid_t pid = spawnTool(argv, out[1], err[1], &error);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        r.errors = error;
        return r;
    }
    r.started = true;
    uint64_t deadline = ipcNowMs() + timeoutMs;
    pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        uint64_t now = ipcNowMs();
        if (now >= deadline) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        int n = poll(p, 2, static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX)));
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t got = read(p[i].fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? r.output : r.errors).append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(p[i].fd);
                p[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& x : p)
        if (x.fd >= 0) close(x.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

namespace {

// A number the kernel keeps in /proc/<pid>/<name>; -1 (unset) and unreadable give `unset`.
unsigned long long procNumber(pid_t pid, const char* name, unsigned long long unset) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    unsigned long long v = 0;
    if (in >> v && v != 0xFFFFFFFFull) return v;
    return unset;
}

}  // namespace

uint32_t processSessionId(pid_t pid) {
    return static_cast<uint32_t>(procNumber(pid, "sessionid", 0));
}

uid_t processSessionOwner(pid_t pid) {
    return static_cast<uid_t>(procNumber(pid, "loginuid", static_cast<uid_t>(-1)));
}

bool isSystemProcess() { return geteuid() == 0; }

}  // namespace vx::platform
