#include "zones/hook/zone_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "zones/hook/hook_state.h"
#include "zones/hook/zone_masks.h"

namespace vx::zones::hook {
namespace {

thread_local int t_depth __attribute__((tls_model("initial-exec"))) = 0;

// One block of 0xFF, ready in the library's read-only data: nothing to fill at run time.
constexpr size_t kBlock = 65536;
constexpr auto kFF = [] {
    std::array<unsigned char, kBlock> a{};
    for (auto& b : a) b = 0xFF;
    return a;
}();

// Our own opens must not run into our own open hook.
int rawOpenAt(int dirFd, const char* path, int flags) {
    return static_cast<int>(syscall(SYS_openat, dirFd, path, flags, 0));
}

// "/proc/self/fd/<fd>" without the formatting routines (not safe in signal handlers).
void procFdPath(int fd, char (&out)[40]) {
    static constexpr char kHead[] = "/proc/self/fd/";
    std::memcpy(out, kHead, sizeof kHead - 1);
    char digits[16];
    size_t n = 0;
    unsigned v = static_cast<unsigned>(fd);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < sizeof digits);
    size_t pos = sizeof kHead - 1;
    while (n) out[pos++] = digits[--n];
    out[pos] = 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of a path as the caller gave it ("." when it has none, "/" for a top entry).
bool parentOf(const char* path, char (&out)[PATH_MAX]) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        out[0] = '.', out[1] = 0;
        return true;
    }
    size_t len = static_cast<size_t>(slash - path);
    if (len == 0) len = 1;
    if (len >= sizeof out) return false;
    std::memcpy(out, path, len);
    out[len] = 0;
    return true;
}

// Whether this process may take the name away from the folder: it can write and search the folder,
// and a sticky folder lets only the owner of the file or of the folder do it.
bool canRemoveEntry(int dirFd, const char* path, const struct stat& file) {
    char parent[PATH_MAX];
    if (!parentOf(path, parent)) return false;
    if (faccessat(dirFd, parent, W_OK | X_OK, AT_EACCESS) != 0) return false;
    struct stat folder {};
    if (fstatat(dirFd, parent, &folder, 0) != 0) return false;
    const uid_t me = geteuid();
    if ((folder.st_mode & S_ISVTX) && file.st_uid != me && folder.st_uid != me) return false;
    return true;
}

// The mount an entry lies on; bind mounts of one volume share st_dev but refuse a rename across.
bool mountOf(int dirFd, const char* path, uint64_t& id, dev_t& dev) {
    struct statx sx {};
    if (statx(dirFd, path, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0) return false;
    id = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    return true;
}

// Whether the path as written names its folder the way the system resolves it: no ".", ".." or
// empty step. (The base of a relative path, the working folder or the caller's folder, is read
// back resolved anyway.)
bool plainSteps(const char* path) {
    const char* p = path;
    while (*p == '/') ++p;
    if (p > path + 1) return false;  // "//x"
    while (*p) {
        const char* end = std::strchr(p, '/');
        const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (len == 0) return false;
        if (p[0] == '.' && (len == 1 || (len == 2 && p[1] == '.'))) return false;
        if (!end) break;
        p = end + 1;
    }
    return true;
}

// The file by a walk that follows no link on the way, as an O_PATH descriptor, or -1. Found this
// way, with plain steps, the folder as given is the resolved one and the zones need no second look
// at it. Anything else (a link on the way, an older kernel, a filter refusing the call, no
// descriptor left) is left to the ordinary look.
int openWithoutLinks(int dirFd, const char* path) {
    if (!plainSteps(path)) return -1;
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(syscall(SYS_openat2, dirFd, path, &how, sizeof how));
}

bool absolutePath(int dirFd, const char* path, char (&out)[PATH_MAX + 1]) {
    const size_t pathLen = std::strlen(path);
    if (path[0] == '/') {
        if (pathLen >= sizeof out) return false;
        std::memcpy(out, path, pathLen + 1);
        return true;
    }
    ssize_t baseLen;
    if (dirFd == AT_FDCWD) {
        if (!getcwd(out, sizeof out)) return false;
        baseLen = static_cast<ssize_t>(std::strlen(out));
    } else {
        char link[40];
        procFdPath(dirFd, link);
        baseLen = readlink(link, out, sizeof out - 1);
        if (baseLen <= 0) return false;
        out[baseLen] = 0;
    }
    if (out[0] != '/') return false;  // unreachable from our root
    size_t pos = static_cast<size_t>(baseLen);
    if (pos > 1) out[pos++] = '/';
    if (pos + pathLen >= sizeof out) return false;
    std::memcpy(out + pos, path, pathLen + 1);
    return true;
}

void sendWatchNotice(int lastError) {
    ZoneQueryRecord notice;
    std::memset(&notice, 0, sizeof notice);
    notice.RecordType = zrkWatchNotice;
    notice.FileSize = lastError;
    std::memcpy(notice.ProgramName, hookState().programName, sizeof notice.ProgramName);
    static_assert(sizeof kWatchNoticeText <= sizeof notice.FileName);
    std::memcpy(notice.FileName, kWatchNoticeText, sizeof kWatchNoticeText);
    sendZoneRecord(notice, kZoneWatchTimeoutMs, nullptr);
}

}  // namespace

ReentryGuard::ReentryGuard() : outermost_(t_depth++ == 0) {}
ReentryGuard::~ReentryGuard() { --t_depth; }

ZoneGuard::~ZoneGuard() {
    if (modeFd_ >= 0) close(modeFd_);
}

void ZoneGuard::before(const CallTarget& target) {
    const int saved = errno;
    if (!hookState().active.load(std::memory_order_relaxed)) return;
    struct stat st {};
    if (decide(target, st)) {
        if (!hookState().watchNoticeSent.exchange(true)) sendWatchNotice(saved);
        int32_t answer = 0;
        if (sendZoneRecord(record_, hookState().queryTimeoutMs, &answer) && answer == kZoneAnswerOverwrite)
            overwritten_ = overwrite(target, st);
    }
    errno = saved;
}

void ZoneGuard::after(bool succeeded) {
    const int saved = errno;
    if (overwritten_ && succeeded) {
        record_.RecordType = zrkDeletedNotice;
        sendZoneRecord(record_, kZoneDeletedTimeoutMs, nullptr);
    }
    if (modeFd_ >= 0) {
        // The call failed after all: the file keeps the mode it had.
        if (!succeeded) {
            char proc[40];
            procFdPath(modeFd_, proc);
            chmod(proc, oldMode_);
        }
        close(modeFd_);
        modeFd_ = -1;
    }
    errno = saved;
}

bool ZoneGuard::decide(const CallTarget& target, struct stat& st) {
    char absolute[PATH_MAX + 1];
    bool zoneMayTakeIt = false;
    if (target.kind == CallKind::TruncateFd) {
        const int flags = fcntl(target.fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_PATH)) return false;
        if (fstat(target.fd, &st) != 0) return false;
        char link[40];
        procFdPath(target.fd, link);
        const ssize_t n = readlink(link, absolute, sizeof absolute - 1);
        if (n <= 0) return false;
        absolute[n] = 0;
        if (absolute[0] != '/') return false;
    } else {
        if (!target.path || !*target.path) return false;
        const int fd = openWithoutLinks(target.dirFd, target.path);
        if (fd >= 0) {
            // Outside every zone this is all a call costs: the zones first, the file's facts only
            // where one may take it.
            zoneMayTakeIt = absolutePath(target.dirFd, target.path, absolute) &&
                            zoneMayTake(absolute, true) && fstat(fd, &st) == 0;
            close(fd);
            if (!zoneMayTakeIt) return false;
        } else if (fstatat(target.dirFd, target.path, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    if (st.st_size < 1 || st.st_size > kZoneMaxFileSize) return false;
    if (!zoneMayTakeIt) {
        if (target.kind != CallKind::TruncateFd && !absolutePath(target.dirFd, target.path, absolute))
            return false;
        // No zone can take it: decided here, without a round trip to the monitor.
        if (!zoneMayTake(absolute)) return false;
    }

    // Only where the real call will do what it is asked: an overwrite ahead of a call that then
    // fails would destroy a file that stays.
    switch (target.kind) {
    case CallKind::Remove:
        if (!canRemoveEntry(target.dirFd, target.path, st)) return false;
        break;
    case CallKind::RenameOnto: {
        if (!target.sourcePath || !*target.sourcePath) return false;
        struct stat src {};
        if (fstatat(target.sourceDirFd, target.sourcePath, &src, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISDIR(src.st_mode) || sameFile(src, st)) return false;
        if (!canRemoveEntry(target.dirFd, target.path, st) ||
            !canRemoveEntry(target.sourceDirFd, target.sourcePath, src))
            return false;
        uint64_t mntTarget = 0, mntSource = 0;
        dev_t devTarget = 0, devSource = 0;
        if (!mountOf(target.dirFd, target.path, mntTarget, devTarget) ||
            !mountOf(target.sourceDirFd, target.sourcePath, mntSource, devSource) ||
            mntTarget != mntSource || devTarget != devSource)
            return false;
        break;
    }
    case CallKind::TruncatePath:
    case CallKind::OpenTruncate:
        if (faccessat(target.dirFd, target.path, W_OK, AT_EACCESS) != 0) return false;
        [[fallthrough]];
    case CallKind::TruncateFd:
        if (target.keep < 0 || target.keep >= st.st_size) return false;
        break;
    }

    std::memset(&record_, 0, sizeof record_);
    // A path that the record cannot carry whole is never asked about.
    if (!putZoneText(record_.FileName, absolute, std::strlen(absolute), true)) return false;
    record_.RecordType = zrkQuery;
    record_.Flags = target.kind == CallKind::TruncateFd ? uint32_t{zcfCallerHoldsFile} : 0u;
    record_.FileSize = st.st_size;
    std::memcpy(record_.ProgramName, hookState().programName, sizeof record_.ProgramName);
    return true;
}

bool ZoneGuard::overwrite(const CallTarget& target, const struct stat& st) {
    int fd = -1;
    bool ownFd = true;
    if (target.kind == CallKind::TruncateFd) {
        const int flags = fcntl(target.fd, F_GETFL);
        if (flags >= 0 && !(flags & O_APPEND)) {
            fd = target.fd;  // positioned writes leave the caller's offset alone
            ownFd = false;
        } else {
            char proc[40];
            procFdPath(target.fd, proc);
            fd = rawOpenAt(AT_FDCWD, proc, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        }
    } else {
        const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        fd = rawOpenAt(target.dirFd, target.path, flags);
        const bool removes = target.kind == CallKind::Remove || target.kind == CallKind::RenameOnto;
        if (fd < 0 && errno == EACCES && removes && st.st_uid == geteuid()) {
            // A read-only file of ours: writable for the overwrite; the name goes with the call.
            const int held = rawOpenAt(target.dirFd, target.path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
            struct stat now {};
            if (held >= 0 && fstat(held, &now) == 0 && sameFile(now, st)) {
                char proc[40];
                procFdPath(held, proc);
                if (chmod(proc, (now.st_mode & 07777) | S_IWUSR) == 0) {
                    modeFd_ = held;
                    oldMode_ = now.st_mode & 07777;
                    fd = rawOpenAt(AT_FDCWD, proc, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
                }
            }
            if (held >= 0 && modeFd_ != held) close(held);
        }
    }
    bool done = false;
    struct stat now {};
    if (fd >= 0 && fstat(fd, &now) == 0 && sameFile(now, st) && S_ISREG(now.st_mode) &&
        now.st_nlink == 1) {
        // In place, over the blocks the file holds now; emptying it first would free them unread.
        const off_t from = (target.kind == CallKind::TruncatePath ||
                            target.kind == CallKind::TruncateFd)
                               ? target.keep
                               : 0;
        off_t pos = from;
        done = true;
        while (pos < now.st_size) {
            const size_t want = static_cast<size_t>(
                now.st_size - pos < static_cast<off_t>(kBlock) ? now.st_size - pos : kBlock);
            const ssize_t n = pwrite(fd, kFF.data(), want, pos);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                done = false;
                break;
            }
            pos += n;
        }
        if (done && fdatasync(fd) != 0) done = false;
    }
    if (fd >= 0 && ownFd) close(fd);
    if (!done && modeFd_ >= 0) {
        char proc[40];
        procFdPath(modeFd_, proc);
        chmod(proc, oldMode_);
        close(modeFd_);
        modeFd_ = -1;
    }
    return done;
}

}  // namespace vx::zones::hook
