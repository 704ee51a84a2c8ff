#pragma once
// What one hooked call does around the real call: decide whether the file it is about to destroy
// lies in a zone, overwrite it with 0xFF when the monitor says so, and tell the monitor afterwards.
// Lives on the calling thread's stack; allocates nothing and leaves errno as the caller had it.
#include <sys/stat.h>
#include <sys/types.h>

#include "zones/zone_query_record.h"

namespace vx::zones::hook {

// How the call destroys the file.
enum class CallKind {
    Remove,        // unlink, unlinkat, remove: the name goes
    RenameOnto,    // rename and kin: another file takes the name
    TruncatePath,  // truncate: shortened by name
    TruncateFd,    // ftruncate: shortened through the caller's descriptor
    OpenTruncate,  // open with O_TRUNC, fopen "w": emptied
};

struct CallTarget {
    CallKind kind = CallKind::Remove;
    int dirFd = -100;             // AT_FDCWD, or the caller's folder descriptor
    const char* path = nullptr;   // as the caller passed it (null for TruncateFd)
    int fd = -1;                  // TruncateFd: the caller's descriptor
    off_t keep = 0;               // truncation: the length that stays
    int sourceDirFd = -100;       // RenameOnto: the file that takes the name
    const char* sourcePath = nullptr;
};

class ZoneGuard {
public:
    ZoneGuard() = default;
    ~ZoneGuard();
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

    // Everything before the real call. Does nothing for an unwatched process.
    void before(const CallTarget& target);
    // After the real call, with its outcome: the deleted notice, or the file's mode put back.
    void after(bool succeeded);

private:
    bool decide(const CallTarget& target, struct stat& st);
    bool overwrite(const CallTarget& target, const struct stat& st);

    bool overwritten_ = false;
    int modeFd_ = -1;          // O_PATH descriptor of a file whose mode we widened
    mode_t oldMode_ = 0;
    ZoneQueryRecord record_;
};

// Nested hooked calls (a library routine built on another) pass straight through.
class ReentryGuard {
public:
    ReentryGuard();
    ~ReentryGuard();
    bool outermost() const { return outermost_; }

private:
    bool outermost_;
};

}  // namespace vx::zones::hook
