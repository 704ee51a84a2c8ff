#include "zones/hook/zone_masks.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "zones/hook/hook_state.h"
#include "zones/zone_mask.h"
#include "zones/zone_masks_file.h"

namespace vx::zones::hook {
namespace {

// Two buffers: a reload fills the one nobody reads and then makes it the current one; a reader
// that finds the buffers moving simply asks the monitor.
struct MaskBuffer {
    char text[kMaxZoneMasksBytes];
    size_t size = 0;
    bool usable = false;  // read whole and well formed
    dev_t dev = 0;
    ino_t ino = 0;
    off_t bytes = 0;
    timespec mtime{}, ctime{};
};

constinit MaskBuffer g_buffers[2];
constinit std::atomic<int> g_current{-1};
constinit std::atomic<int> g_readers[2] = {0, 0};
constinit std::atomic<bool> g_loading{false};
// The last look that found the current buffer to be the file: (monotonic µs << 1) | buffer, taken
// before the look; 0 before the first.
constinit std::atomic<uint64_t> g_lookedAt{0};

uint64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

bool sameIdentity(const MaskBuffer& b, const struct stat& st) {
    return b.dev == st.st_dev && b.ino == st.st_ino && b.bytes == st.st_size &&
           b.mtime.tv_sec == st.st_mtim.tv_sec && b.mtime.tv_nsec == st.st_mtim.tv_nsec &&
           b.ctime.tv_sec == st.st_ctim.tv_sec && b.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

bool masksPath(char (&out)[PATH_MAX]) {
    const char* queue = hookState().queuePath;
    const char* slash = std::strrchr(queue, '/');
    if (!slash) return false;
    const size_t len = static_cast<size_t>(slash - queue) + 1;
    if (len + sizeof kZoneMasksFileName > sizeof out) return false;
    std::memcpy(out, queue, len);
    std::memcpy(out + len, kZoneMasksFileName, sizeof kZoneMasksFileName);
    return true;
}

// Ours alone: this user's regular file, one name, no one else may write it.
bool trusted(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0 &&
           st.st_nlink == 1;
}

bool wellFormed(const char* text, size_t size) {
    static constexpr char kHead[] = "generation=";
    static constexpr char kEnd[] = "\nend\n";
    return size >= sizeof kHead - 1 + sizeof kEnd - 1 &&
           std::memcmp(text, kHead, sizeof kHead - 1) == 0 &&
           std::memcmp(text + size - (sizeof kEnd - 1), kEnd, sizeof kEnd - 1) == 0;
}

// Loads the file into the buffer nobody reads; false when it could not (then: ask).
bool reload(const char* path) {
    if (g_loading.exchange(true)) return false;
    const int current = g_current.load();
    const int spare = current == 0 ? 1 : 0;
    bool done = false;
    if (g_readers[spare].load() == 0) {
        MaskBuffer& b = g_buffers[spare];
        b.usable = false;
        const int fd = static_cast<int>(
            syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0) {
            b.dev = st.st_dev, b.ino = st.st_ino, b.bytes = st.st_size;
            b.mtime = st.st_mtim, b.ctime = st.st_ctim;
            size_t have = 0;
            if (trusted(st)) {
                for (;;) {
                    const ssize_t n = read(fd, b.text + have, sizeof b.text - have);
                    if (n > 0 && (have += static_cast<size_t>(n)) < sizeof b.text) continue;
                    if (n < 0 && errno == EINTR) continue;
                    b.usable = n == 0 && static_cast<off_t>(have) == st.st_size &&
                               wellFormed(b.text, have);
                    break;
                }
            }
            b.size = have;
            g_current.store(spare);
            done = true;
        }
        if (fd >= 0) close(fd);
    }
    g_loading.store(false);
    return done;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The published zones' test on a folder (with its trailing "/") and a name: a zone's folder at
// the start of the file's folder (case of A to Z ignored) and its mask on the name.
bool anyZoneTakes(const MaskBuffer& b, std::string_view folder, std::string_view name) {
    const char* p = b.text;
    const char* const end = b.text + b.size;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) eol = end;
        if (eol - p > 5 && std::memcmp(p, "zone=", 5) == 0) {
            const std::string_view zone(p + 5, static_cast<size_t>(eol - p - 5));
            const size_t at = zone.rfind('/');
            const std::string_view dir = at == std::string_view::npos ? std::string_view() : zone.substr(0, at + 1);
            const std::string_view mask = at == std::string_view::npos ? zone : zone.substr(at + 1);
            bool inFolder = dir.size() <= folder.size();
            for (size_t i = 0; inFolder && i < dir.size(); ++i) inFolder = lower(folder[i]) == dir[i];
            if (inFolder && (mask.empty() || mask == "*.*" || maskMatches(mask, name))) return true;
        }
        p = eol + 1;
    }
    return false;
}

}  // namespace

bool zoneMayTake(const char* absolute, bool folderAsResolved) {
    const uint64_t now = nowUs();
    const uint64_t looked = g_lookedAt.load(std::memory_order_acquire);
    const bool trusted = looked != 0 && now - (looked >> 1) < kZoneMasksTrustUs;
    int idx = trusted ? static_cast<int>(looked & 1) : -1;
    struct stat st {};
    if (!trusted) {
        char path[PATH_MAX];
        if (!masksPath(path)) return true;
        if (fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;  // none published
        idx = g_current.load();
        if (idx < 0 || !sameIdentity(g_buffers[idx], st)) {
            if (!reload(path)) return true;
            idx = g_current.load();
        }
    }
    g_readers[idx].fetch_add(1);
    struct Leave {
        int i;
        ~Leave() { g_readers[i].fetch_sub(1); }
    } leave{idx};
    const MaskBuffer& b = g_buffers[idx];
    if (g_current.load() != idx || !b.usable || (!trusted && !sameIdentity(b, st))) return true;
    if (!trusted) g_lookedAt.store((now << 1) | static_cast<uint64_t>(idx), std::memory_order_release);

    const char* slash = std::strrchr(absolute, '/');
    if (!slash) return true;
    const std::string_view name(slash + 1);
    const std::string_view folder(absolute, static_cast<size_t>(slash - absolute) + 1);
    if (anyZoneTakes(b, folder, name)) return true;
    if (folderAsResolved) return false;

    // The monitor also places the file by its folder as the system resolves it (links, "." and
    // "..": the same folder reached another way).
    char parent[PATH_MAX];
    const size_t parentLen = slash == absolute ? 1 : static_cast<size_t>(slash - absolute);
    std::memcpy(parent, absolute, parentLen);
    parent[parentLen] = 0;
    const int dir = static_cast<int>(
        syscall(SYS_openat, AT_FDCWD, parent, O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (dir < 0) return true;
    char link[40] = "/proc/self/fd/";
    {
        char digits[12];
        int n = 0;
        for (unsigned v = static_cast<unsigned>(dir); v || n == 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
        size_t pos = std::strlen(link);
        while (n) link[pos++] = digits[--n];
        link[pos] = 0;
    }
    char real[PATH_MAX + 1];
    const ssize_t n = readlink(link, real, sizeof real - 2);
    close(dir);
    if (n <= 0 || real[0] != '/') return true;
    size_t len = static_cast<size_t>(n);
    if (real[len - 1] != '/') real[len++] = '/';
    if (len == folder.size() && std::memcmp(real, folder.data(), len) == 0) return false;
    return anyZoneTakes(b, std::string_view(real, len), name);
}

}  // namespace vx::zones::hook
