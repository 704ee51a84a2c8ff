#include "platform/process_snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ipc.h"

namespace vx::platform {

// Defined in process.cpp: a process object that owns (and reaps) a child of ours.
ProcessObject adoptChild(pid_t pid);

namespace {

std::string procPath(pid_t pid, const char* leaf) {
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// Real and effective user of a process from its status file.
bool processUsers(pid_t pid, uid_t& real, uid_t& effective) {
    std::ifstream in(procPath(pid, "status"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        unsigned long r = 0, e = 0;
        if (!(fields >> r >> e)) return false;
        real = static_cast<uid_t>(r);
        effective = static_cast<uid_t>(e);
        return true;
    }
    return false;
}

bool isUsersProcess(pid_t pid) {
    uid_t real = 0, effective = 0;
    const uid_t user = invokingUserId();
    return processUsers(pid, real, effective) && real == user && effective == user;
}

std::string programFile(pid_t pid) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(procPath(pid, "exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return exe;
    }
    std::ifstream in(procPath(pid, "comm"));
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

bool userProcessSnapshot(std::vector<ProcessEntry>& out) {
    out.clear();
    DIR* d = opendir("/proc");
    if (!d) return false;
    std::vector<pid_t> pids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && end && *end == '\0') pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    std::sort(pids.begin(), pids.end());
    const pid_t self = getpid();
    for (pid_t pid : pids) {
        if (pid == self || !isUsersProcess(pid)) continue;
        std::string path = programFile(pid);
        if (path.empty()) continue;  // ended meanwhile
        out.push_back({pid, std::move(path)});
    }
    return true;
}

bool killUserProcess(pid_t pid, uint32_t waitMs, std::string& reason) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    // The check reads /proc/<pid>; as long as the pinned process still lives afterwards, that id
    // was its own during the check.
    pollfd p{fd, POLLIN, 0};
    const bool users = isUsersProcess(pid);
    if (poll(&p, 1, 0) > 0) return true;  // it ended by itself
    if (!users) {
        reason = std::strerror(EPERM);
        return false;
    }
    if (syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    for (;;) {
        const int n = poll(&p, 1, static_cast<int>(std::min<uint32_t>(waitMs, INT_MAX)));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) break;
    }
    reason = "Wait TimeOut";
    return false;
}

ProcessObject startCommand(const std::vector<std::string>& argv, std::string* error) {
    // A program a plug-in names gets none of our open files, databases or sockets.
    const pid_t pid = spawnTool(argv, -1, -1, error, true);
    return pid > 0 ? adoptChild(pid) : ProcessObject();
}

std::vector<std::string> splitWindowsCommandLine(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = line.size();
    auto blank = [&](size_t at) { return line[at] == ' ' || line[at] == '\t'; };
    while (i < n && blank(i)) ++i;
    if (i >= n) return out;
    // The program name: quotes only group, backslashes are path separators.
    std::string program;
    if (line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"') program += line[i++];
        if (i < n) ++i;
    } else {
        while (i < n && !blank(i)) program += line[i++];
    }
    out.push_back(program);
    for (;;) {
        while (i < n && blank(i)) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !blank(i))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') ++slashes, ++i;
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        out.push_back(arg);
    }
    return out;
}

}  // namespace vx::platform
