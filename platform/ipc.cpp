#include "platform/ipc.h"

#include "platform/percent_encoding.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// A folder we may keep named objects in: a real folder (no link), owned by an accepted user,
// with no write access for others (and for a user folder no access at all).
bool folderIsSafe(const std::string& path, IpcScope scope) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (scope == IpcScope::User) {
        if (st.st_uid != geteuid() && st.st_uid != invokingUserId()) return false;
        return (st.st_mode & 077) == 0;
    }
    if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
    return (st.st_mode & 022) == 0;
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
    if (geteuid() != 0 || path.empty()) return;
    uid_t uid = invokingUserId();
    if (uid == 0) return;
    // lchown: never follow a link someone placed in the user's space
    if (lchown(path.c_str(), uid, static_cast<gid_t>(-1)) != 0) {
        std::fprintf(stderr, "vellumtrex: cannot give %s back to uid %u: %s\n", path.c_str(),
                     static_cast<unsigned>(uid), std::strerror(errno));
    }
}

void giveSessionObjectToInvokingUser(const std::string& path) {
    if (geteuid() != 0 || path.empty()) return;
    const std::string dir = ipcDirectory(IpcScope::User);
    if (dir.empty() || path.compare(0, dir.size() + 1, dir + "/") != 0) return;
    giveToInvokingUser(path);
}

std::string ipcDirectory(IpcScope scope) {
    std::string dir;
    if (scope == IpcScope::User) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime) {
            dir = std::string(runtime) + "/vellumtrex";
        } else {
            dir = "/tmp/vellumtrex-" + std::to_string(invokingUserId());
        }
        if (mkdir(dir.c_str(), 0700) == 0) giveToInvokingUser(dir);
    } else {
        dir = envOr("VELLUMTREX_SYSTEM_RUN_DIR", "/run/vellumtrex");
        mkdir(dir.c_str(), 0755);
    }
    return folderIsSafe(dir, scope) ? dir : std::string();
}

std::string ipcObjectPath(IpcScope scope, std::string_view kind, std::string_view name) {
    std::string dir = ipcDirectory(scope);
    if (dir.empty()) return {};
    std::string escaped = escapeName(name);
    std::string path = dir + "/" + std::string(kind) + "." + escaped;
    if (path.size() <= kMaxObjectPath) return path;
    char digest[20];
    std::snprintf(digest, sizeof digest, "~%016llx", static_cast<unsigned long long>(fnv1a64(name)));
    std::string head = dir + "/" + std::string(kind) + ".";
    if (head.size() + sizeof digest > kMaxObjectPath) return {};  // the folder itself is too deep
    size_t room = kMaxObjectPath - head.size() - (sizeof digest - 1);
    return head + escaped.substr(0, room) + digest;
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
