#include "platform/browser_locks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/descriptor_walk.h"

namespace vx::platform {
namespace {

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool parsePid(const std::string& text, pid_t& pid) {
    if (text.empty() || text.size() > 10) return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value <= 0 || value > INT_MAX) return false;
    pid = pid_t(value);
    return true;
}

// A process we may not signal (another user's) is alive all the same.
bool processAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::string processName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The target of a link, read without following it; empty when the entry is no link.
std::string linkText(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

std::string hostName() {
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return {};
    return host;
}

// "<host>-<pid>"; the host may hold "-" itself.
bool singletonLockPid(const std::string& text, pid_t& pid) {
    const size_t dash = text.rfind('-');
    if (dash == std::string::npos || dash == 0) return false;
    const std::string host = hostName();
    if (host.empty() || text.compare(0, dash, host) != 0 || dash != host.size()) return false;
    return parsePid(text.substr(dash + 1), pid);
}

// "<address>:+<pid>"; an IPv6 address holds ":" itself.
bool firefoxLockPid(const std::string& text, pid_t& pid) {
    const size_t mark = text.rfind(":+");
    if (mark == std::string::npos || mark == 0) return false;
    if (!isLocalAddress(text.substr(0, mark))) return false;
    return parsePid(text.substr(mark + 2), pid);
}

// The process holding a record lock on the file, as the kernel reports it.
bool recordLockPid(const std::string& path, pid_t& pid) {
    // Only a regular file is opened at all: opening a device or a pipe someone put there could
    // act on it or wait. The file checked is the file opened (reopened through its descriptor).
    UniqueFd entry(openNoFollow(path, O_PATH));
    struct stat st{};
    if (!entry.ok() || ::fstat(entry.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    UniqueFd fd(::open(("/proc/self/fd/" + std::to_string(entry.get())).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) return false;
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return false;
    // A lock taken on another computer of a network file system reports no local process.
    pid = probe.l_pid;
    return pid > 0;
}

}  // namespace

bool isLocalAddress(const std::string& address) {
    in_addr v4{};
    in6_addr v6{};
    const bool isV4 = ::inet_pton(AF_INET, address.c_str(), &v4) == 1;
    const bool isV6 = !isV4 && ::inet_pton(AF_INET6, address.c_str(), &v6) == 1;
    if (!isV4 && !isV6) return false;
    if (isV4 && (ntohl(v4.s_addr) >> 24) == 127) return true;
    if (isV6 && IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr) continue;
        if (isV4 && entry->ifa_addr->sa_family == AF_INET)
            found = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == v4.s_addr;
        else if (isV6 && entry->ifa_addr->sa_family == AF_INET6)
            found = std::memcmp(&reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr, &v6,
                                sizeof v6) == 0;
    }
    ::freeifaddrs(list);
    return found;
}

bool browserLockHeld(const std::string& lockFile, BrowserLockHolder* holder) {
    const std::string name = baseName(lockFile);
    pid_t pid = 0;
    bool named = false;
    if (name == "SingletonLock")
        named = singletonLockPid(linkText(lockFile), pid);
    else if (name == "lock")
        named = firefoxLockPid(linkText(lockFile), pid);
    else if (name == ".parentlock")
        named = recordLockPid(lockFile, pid);
    if (!named || !processAlive(pid)) return false;
    if (holder) {
        holder->pid = pid;
        holder->lockFile = lockFile;
        holder->program = processName(pid);
    }
    return true;
}

bool browserProfileLocked(const std::string& profileFolder, BrowserLockHolder* holder) {
    std::string folder = profileFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (const char* name : {"SingletonLock", "lock", ".parentlock"})
        if (browserLockHeld(folder + "/" + name, holder)) return true;
    return false;
}

}  // namespace vx::platform
