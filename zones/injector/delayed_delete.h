#pragma once
// Delete at the next system start. A request names a path and comes from a user (the kernel's
// account of the sender); it is taken only when that user may delete the path now (search rights
// on the way, write rights on its folder, the sticky bit's owner rule), walking with no link
// followed. Taken requests wait in a spool (<spool>/pending-deletes, mode 0600) with the user and
// the boot they were made in. The service's first start in a later boot deletes each entry with
// that user's rights, again following no link, and drops it from the spool.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx::zones {

// Entries one user, and all users together, may have waiting; a request beyond is refused. Each
// taken request is appended to the spool; only the start after a reboot rewrites it.
inline constexpr size_t kMaxDelayedDeletesPerUser = 256;
inline constexpr size_t kMaxDelayedDeletes = 4096;

struct DelayedDeleteUser {
    uid_t uid;
    gid_t gid;
};

// The path of a 520-byte request: UTF-16LE up to its first zero unit (at most 260 units), as
// UTF-8. False for an empty, relative or malformed path (a lone surrogate).
bool decodeDelayedDeletePath(const void* request, uint32_t length, std::string& path);

// Whether `user` may delete `path` now; checked in a child process running as that user.
bool userMayDelete(const DelayedDeleteUser& user, const std::string& path);

// Checks and spools a request; true when it was spooled (or stands there already). False with the
// reason when the user may not delete the path or a limit is reached.
bool scheduleDeleteAtRestart(const DelayedDeleteUser& user, const std::string& path,
                             std::string* why = nullptr);

// The boot this system runs in (empty when unknown).
std::string currentBootId();

// Deletes the entries of earlier boots, each as its user; entries of this boot stay. Returns how
// many entries were deleted.
int runPendingDeletes();

}  // namespace vx::zones
