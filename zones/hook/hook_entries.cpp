// The entry points the library puts in front of the C library's: every call that removes a file,
// renames another file onto it, shortens it or opens it emptied. Each ends in the real call with
// the caller's arguments; its result and errno reach the caller unchanged.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "zones/hook/hook_state.h"
#include "zones/hook/zone_guard.h"

#define VX_EXPORT extern "C" __attribute__((visibility("default")))

namespace vx::zones::hook {
namespace {

enum RealIndex {
    rUnlink, rUnlinkat, rRemove, rRename, rRenameat, rRenameat2, rTruncate, rTruncate64,
    rFtruncate, rFtruncate64, rOpen, rOpen64, rOpenat, rOpenat64, rCreat, rCreat64, rFopen,
    rFopen64, rFreopen, rFreopen64, rOpen2, rOpen64_2, rOpenat2, rOpenat64_2, rCount
};

constexpr const char* kRealNames[rCount] = {
    "unlink",    "unlinkat",    "remove",   "rename",     "renameat", "renameat2",
    "truncate",  "truncate64",  "ftruncate", "ftruncate64", "open",    "open64",
    "openat",    "openat64",    "creat",    "creat64",    "fopen",    "fopen64",
    "freopen",   "freopen64",   "__open_2", "__open64_2", "__openat_2", "__openat64_2"};

std::atomic<void*> g_real[rCount];

// The next definition after ours. Resolved in the constructor; a call that comes earlier (from
// another library's constructor) looks it up itself.
void* real(RealIndex i) {
    void* p = g_real[i].load(std::memory_order_acquire);
    if (!p) {
        p = dlsym(RTLD_NEXT, kRealNames[i]);
        g_real[i].store(p, std::memory_order_release);
    }
    return p;
}

template <typename Fn>
Fn realFn(RealIndex i) {
    return reinterpret_cast<Fn>(real(i));
}

__attribute__((constructor)) void attachLibrary() {
    for (int i = 0; i < rCount; ++i) real(static_cast<RealIndex>(i));
    attachHook();
}

bool opensTruncated(int flags) {
    if (!(flags & O_TRUNC) || (flags & O_PATH)) return false;
    if ((flags & O_CREAT) && (flags & O_EXCL)) return false;       // fails on an existing file
    if ((flags & O_DIRECTORY) == O_DIRECTORY) return false;        // fails on a file (O_TMPFILE too)
    return true;
}

bool fopenTruncates(const char* mode) {
    return mode && mode[0] == 'w' && !std::strchr(mode, 'x');
}

bool needsMode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

int missing() {
    errno = ENOSYS;
    return -1;
}

CallTarget removal(int dirFd, const char* path) {
    CallTarget t;
    t.kind = CallKind::Remove;
    t.dirFd = dirFd;
    t.path = path;
    return t;
}

CallTarget renameOnto(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath) {
    CallTarget t;
    t.kind = CallKind::RenameOnto;
    t.dirFd = newDirFd;
    t.path = newPath;
    t.sourceDirFd = oldDirFd;
    t.sourcePath = oldPath;
    return t;
}

CallTarget truncation(const char* path, off_t keep) {
    CallTarget t;
    t.kind = CallKind::TruncatePath;
    t.path = path;
    t.keep = keep;
    return t;
}

CallTarget fdTruncation(int fd, off_t keep) {
    CallTarget t;
    t.kind = CallKind::TruncateFd;
    t.fd = fd;
    t.keep = keep;
    return t;
}

CallTarget emptying(int dirFd, const char* path) {
    CallTarget t;
    t.kind = CallKind::OpenTruncate;
    t.dirFd = dirFd;
    t.path = path;
    return t;
}

}  // namespace
}  // namespace vx::zones::hook

using namespace vx::zones::hook;

// `succeeded` completes a comparison with the real call's result that says it did what it was
// asked ("== 0", ">= 0", "!= nullptr").
#define VX_GUARDED_CALL(applies, target, expr, succeeded)                                         \
    do {                                                                                          \
        ReentryGuard reentry;                                                                     \
        if (!(applies) || !reentry.outermost()) return (expr);                                    \
        ZoneGuard guard;                                                                          \
        guard.before(target);                                                                     \
        const auto result = (expr);                                                               \
        guard.after(result succeeded);                                                            \
        return result;                                                                            \
    } while (0)
#define VX_ZERO_CALL(applies, target, expr) VX_GUARDED_CALL(applies, target, expr, == 0)
#define VX_FD_CALL(applies, target, expr) VX_GUARDED_CALL(applies, target, expr, >= 0)
#define VX_STREAM_CALL(applies, target, expr) VX_GUARDED_CALL(applies, target, expr, != nullptr)

// The mode argument of the open family, read only where the flags say the caller passed one.
#define VX_MODE_ARGUMENT(flags)                                                                   \
    mode_t mode = 0;                                                                              \
    if (needsMode(flags)) {                                                                       \
        va_list ap;                                                                               \
        va_start(ap, flags);                                                                      \
        mode = static_cast<mode_t>(va_arg(ap, int));                                              \
        va_end(ap);                                                                               \
    }

#define VX_REAL(index, type) auto fn = realFn<type>(index); if (!fn) return missing()
#define VX_REAL_STREAM(index, type) \
    auto fn = realFn<type>(index);  \
    if (!fn) {                      \
        errno = ENOSYS;             \
        return nullptr;             \
    }

VX_EXPORT int unlink(const char* path) noexcept {
    VX_REAL(rUnlink, int (*)(const char*));
    VX_ZERO_CALL(true, removal(AT_FDCWD, path), fn(path));
}

VX_EXPORT int unlinkat(int dirFd, const char* path, int flags) noexcept {
    VX_REAL(rUnlinkat, int (*)(int, const char*, int));
    VX_ZERO_CALL(!(flags & AT_REMOVEDIR), removal(dirFd, path), fn(dirFd, path, flags));
}

VX_EXPORT int remove(const char* path) noexcept {
    VX_REAL(rRemove, int (*)(const char*));
    VX_ZERO_CALL(true, removal(AT_FDCWD, path), fn(path));
}

VX_EXPORT int rename(const char* oldPath, const char* newPath) noexcept {
    VX_REAL(rRename, int (*)(const char*, const char*));
    VX_ZERO_CALL(true, renameOnto(AT_FDCWD, oldPath, AT_FDCWD, newPath), fn(oldPath, newPath));
}

VX_EXPORT int renameat(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath) noexcept {
    VX_REAL(rRenameat, int (*)(int, const char*, int, const char*));
    VX_ZERO_CALL(true, renameOnto(oldDirFd, oldPath, newDirFd, newPath),
                 fn(oldDirFd, oldPath, newDirFd, newPath));
}

// Only a plain replacing rename destroys the file at the new name: RENAME_NOREPLACE fails on it,
// RENAME_EXCHANGE keeps it under the old name.
VX_EXPORT int renameat2(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath,
                        unsigned int flags) noexcept {
    VX_REAL(rRenameat2, int (*)(int, const char*, int, const char*, unsigned int));
    VX_ZERO_CALL(flags == 0, renameOnto(oldDirFd, oldPath, newDirFd, newPath),
                 fn(oldDirFd, oldPath, newDirFd, newPath, flags));
}

VX_EXPORT int truncate(const char* path, off_t length) noexcept {
    VX_REAL(rTruncate, int (*)(const char*, off_t));
    VX_ZERO_CALL(true, truncation(path, length), fn(path, length));
}

VX_EXPORT int truncate64(const char* path, off64_t length) noexcept {
    VX_REAL(rTruncate64, int (*)(const char*, off64_t));
    VX_ZERO_CALL(true, truncation(path, length), fn(path, length));
}

VX_EXPORT int ftruncate(int fd, off_t length) noexcept {
    VX_REAL(rFtruncate, int (*)(int, off_t));
    VX_ZERO_CALL(true, fdTruncation(fd, length), fn(fd, length));
}

VX_EXPORT int ftruncate64(int fd, off64_t length) noexcept {
    VX_REAL(rFtruncate64, int (*)(int, off64_t));
    VX_ZERO_CALL(true, fdTruncation(fd, length), fn(fd, length));
}

VX_EXPORT int open(const char* path, int flags, ...) {
    VX_MODE_ARGUMENT(flags);
    VX_REAL(rOpen, int (*)(const char*, int, ...));
    VX_FD_CALL(opensTruncated(flags), emptying(AT_FDCWD, path), fn(path, flags, mode));
}

VX_EXPORT int open64(const char* path, int flags, ...) {
    VX_MODE_ARGUMENT(flags);
    VX_REAL(rOpen64, int (*)(const char*, int, ...));
    VX_FD_CALL(opensTruncated(flags), emptying(AT_FDCWD, path), fn(path, flags, mode));
}

VX_EXPORT int openat(int dirFd, const char* path, int flags, ...) {
    VX_MODE_ARGUMENT(flags);
    VX_REAL(rOpenat, int (*)(int, const char*, int, ...));
    VX_FD_CALL(opensTruncated(flags), emptying(dirFd, path), fn(dirFd, path, flags, mode));
}

VX_EXPORT int openat64(int dirFd, const char* path, int flags, ...) {
    VX_MODE_ARGUMENT(flags);
    VX_REAL(rOpenat64, int (*)(int, const char*, int, ...));
    VX_FD_CALL(opensTruncated(flags), emptying(dirFd, path), fn(dirFd, path, flags, mode));
}

VX_EXPORT int creat(const char* path, mode_t mode) {
    VX_REAL(rCreat, int (*)(const char*, mode_t));
    VX_FD_CALL(true, emptying(AT_FDCWD, path), fn(path, mode));
}

VX_EXPORT int creat64(const char* path, mode_t mode) {
    VX_REAL(rCreat64, int (*)(const char*, mode_t));
    VX_FD_CALL(true, emptying(AT_FDCWD, path), fn(path, mode));
}

// The forms a program built with fortified headers calls.
VX_EXPORT int __open_2(const char* path, int flags) {
    VX_REAL(rOpen2, int (*)(const char*, int));
    VX_FD_CALL(opensTruncated(flags), emptying(AT_FDCWD, path), fn(path, flags));
}

VX_EXPORT int __open64_2(const char* path, int flags) {
    VX_REAL(rOpen64_2, int (*)(const char*, int));
    VX_FD_CALL(opensTruncated(flags), emptying(AT_FDCWD, path), fn(path, flags));
}

VX_EXPORT int __openat_2(int dirFd, const char* path, int flags) {
    VX_REAL(rOpenat2, int (*)(int, const char*, int));
    VX_FD_CALL(opensTruncated(flags), emptying(dirFd, path), fn(dirFd, path, flags));
}

VX_EXPORT int __openat64_2(int dirFd, const char* path, int flags) {
    VX_REAL(rOpenat64_2, int (*)(int, const char*, int));
    VX_FD_CALL(opensTruncated(flags), emptying(dirFd, path), fn(dirFd, path, flags));
}

VX_EXPORT FILE* fopen(const char* path, const char* mode) {
    VX_REAL_STREAM(rFopen, FILE* (*)(const char*, const char*));
    VX_STREAM_CALL(fopenTruncates(mode), emptying(AT_FDCWD, path), fn(path, mode));
}

VX_EXPORT FILE* fopen64(const char* path, const char* mode) {
    VX_REAL_STREAM(rFopen64, FILE* (*)(const char*, const char*));
    VX_STREAM_CALL(fopenTruncates(mode), emptying(AT_FDCWD, path), fn(path, mode));
}

// Without a path the stream's own file is reopened: left to the real call.
VX_EXPORT FILE* freopen(const char* path, const char* mode, FILE* stream) {
    VX_REAL_STREAM(rFreopen, FILE* (*)(const char*, const char*, FILE*));
    VX_STREAM_CALL(path && fopenTruncates(mode), emptying(AT_FDCWD, path), fn(path, mode, stream));
}

VX_EXPORT FILE* freopen64(const char* path, const char* mode, FILE* stream) {
    VX_REAL_STREAM(rFreopen64, FILE* (*)(const char*, const char*, FILE*));
    VX_STREAM_CALL(path && fopenTruncates(mode), emptying(AT_FDCWD, path), fn(path, mode, stream));
}
