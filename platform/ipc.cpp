#include "platform/ipc.h"

#include "platform/descriptor_walk.h"
#include "platform/percent_encoding.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vx::platform {
namespace {

std::atomic<MessagePump> g_pump{nullptr};

// Socket addresses hold 108 bytes; stay well below so that every kind fits.
constexpr size_t kMaxObjectPath = 100;

bool parseUid(const char* text, uid_t* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || v >= static_cast<unsigned long>(static_cast<uid_t>(-1)))
        return false;
    *out = static_cast<uid_t>(v);
    return true;
}

std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

// A folder we may keep named objects in: a folder (the caller opened it without following a
// link), owned by an accepted user, with no write access for others (and for a user folder no
// access at all).
bool folderIsSafe(const struct stat& st, IpcScope scope) {
    if (!S_ISDIR(st.st_mode)) return false;
    if (scope == IpcScope::User) {
        if (st.st_uid != geteuid() && st.st_uid != invokingUserId()) return false;
        return (st.st_mode & 077) == 0;
    }
    if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
    return (st.st_mode & 022) == 0;
}

std::string homeOf(uid_t uid) {
    if (uid == getuid() && geteuid() == uid) {
        const char* home = std::getenv("HOME");
        if (home && home[0] == '/') return home;
    }
    std::vector<char> buf(16384);
    passwd pw {};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir[0] == '/' ? std::string(found->pw_dir) : std::string();
}

std::string scopeFolderPath(IpcScope scope) {
    if (scope == IpcScope::System) return envOr("VELLUMTREX_SYSTEM_RUN_DIR", "/run/vellumtrex");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/vellumtrex";
    // Never a name in a folder all users share: whoever made it first would own the user's
    // queues. logind's folder of the user where it exists, else a folder in the user's home.
    const uid_t uid = invokingUserId();
    const std::string logind = "/run/user/" + std::to_string(uid);
    struct stat st {};
    if (lstat(logind.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
        (st.st_mode & 077) == 0)
        return logind + "/vellumtrex";
    const std::string home = homeOf(uid);
    return home.empty() ? std::string() : home + "/" + kHomeRunFolder;
}

uint64_t fnv1a64(std::string_view text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A name never becomes a hidden file or a path step: a leading dot is encoded too.
std::string escapeName(std::string_view name) {
    std::string out = percentEncode(name, "_-.");
    if (!out.empty() && out[0] == '.') out.replace(0, 1, "%2E");
    return out;
}

}  // namespace

bool ipcSocketAddress(const std::string& path, sockaddr_un& addr) {
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

uid_t invokingUserId() {
    if (geteuid() != 0) return getuid();
    uid_t uid = 0;
    for (const char* name : {"PKEXEC_UID", "SUDO_UID", "VELLUMTREX_INVOKING_UID"})
        if (parseUid(std::getenv(name), &uid)) return uid;
    return getuid();
}

bool isTrustedPeer(uid_t uid) { return uid == 0 || uid == geteuid() || uid == invokingUserId(); }

void giveToInvokingUser(const std::string& path) {
    if (geteuid() != 0 || path.empty() || invokingUserId() == 0) return;
    // Reached with no link followed anywhere on the way: a link someone placed in the user's
    // space, or a folder swapped for one, never hands another file to the user.
    UniqueFd held(openNoFollow(path, O_PATH));
    if (!held.ok()) {
        std::fprintf(stderr, "vellumtrex: cannot give %s back: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    giveFdToInvokingUser(held.get());
}

bool giveFdToInvokingUser(int fd) {
    if (geteuid() != 0 || fd < 0) return false;
    uid_t uid = invokingUserId();
    if (uid == 0) return false;
    struct stat st {};
    // What the suite makes has one name; a file with more may be another's, linked in.
    if (fstat(fd, &st) != 0 || (!S_ISDIR(st.st_mode) && st.st_nlink > 1)) {
        std::fprintf(stderr, "vellumtrex: an object with further names is not given to uid %u\n",
                     static_cast<unsigned>(uid));
        return false;
    }
    // AT_EMPTY_PATH: the object the descriptor holds (an O_PATH one too), never a name.
    if (fchownat(fd, "", uid, static_cast<gid_t>(-1), AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        std::fprintf(stderr, "vellumtrex: cannot give an object back to uid %u: %s\n",
                     static_cast<unsigned>(uid), std::strerror(errno));
        return false;
    }
    return true;
}

int openIpcDirectory(IpcScope scope, std::string* path) {
    const std::string dir = scopeFolderPath(scope);
    if (dir.empty()) return -1;
    const mode_t mode = scope == IpcScope::User ? 0700 : 0755;
    const bool made = mkdir(dir.c_str(), mode) == 0;
    // Held from here on: whatever is renamed or linked at the folder's name later, the objects go
    // into the folder that was checked.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    if (made && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) {
        // the umask must not narrow the service's folder nor widen the user's
        if ((st.st_mode & 07777) != mode && fchmod(fd, mode) == 0) st.st_mode = S_IFDIR | mode;
        if (scope == IpcScope::User && giveFdToInvokingUser(fd)) st.st_uid = invokingUserId();
    }
    if (!folderIsSafe(st, scope)) {
        close(fd);
        return -1;
    }
    if (path) *path = dir;
    return fd;
}

std::string ipcDirectory(IpcScope scope) {
    std::string dir;
    int fd = openIpcDirectory(scope, &dir);
    if (fd < 0) return {};
    close(fd);
    return dir;
}

std::string ipcObjectLeaf(const std::string& dir, std::string_view kind, std::string_view name) {
    std::string escaped = escapeName(name);
    std::string leaf = std::string(kind) + "." + escaped;
    if (dir.size() + 1 + leaf.size() <= kMaxObjectPath) return leaf;
    char digest[20];
    std::snprintf(digest, sizeof digest, "~%016llx", static_cast<unsigned long long>(fnv1a64(name)));
    std::string head = std::string(kind) + ".";
    const size_t fixed = dir.size() + 1 + head.size() + (sizeof digest - 1);
    if (fixed > kMaxObjectPath) return {};  // the folder itself is too deep
    return head + escaped.substr(0, kMaxObjectPath - fixed) + digest;
}

std::string ipcObjectPath(IpcScope scope, std::string_view kind, std::string_view name) {
    std::string dir = ipcDirectory(scope);
    if (dir.empty()) return {};
    std::string leaf = ipcObjectLeaf(dir, kind, name);
    return leaf.empty() ? std::string() : dir + "/" + leaf;
}

void setMessagePump(MessagePump pump) { g_pump.store(pump); }
MessagePump messagePump() { return g_pump.load(); }
void pumpMessages() {
    if (MessagePump p = g_pump.load()) p();
}

uint64_t ipcNowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace vx::platform
