#include "platform/mount_identity.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace vx::platform {

bool mountIdentityOf(int dirFd, const char* name, MountIdentity& out) {
    out = MountIdentity{};
    const int flags = (name && *name) ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH;
    struct statx sx;
    if (::statx(dirFd, name ? name : "", flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) {
        // A kernel without statx: the device alone, as far as it tells.
        struct stat st;
        if (errno != ENOSYS || ::fstatat(dirFd, name ? name : "", &st, flags) != 0) return false;
        out.device = st.st_dev;
        return true;
    }
    out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.hasMountId = (sx.stx_mask & STATX_MNT_ID) != 0;
    out.mountId = sx.stx_mnt_id;
    out.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                    (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

bool onSameMount(const MountIdentity& start, const MountIdentity& entry) {
    if (entry.device != start.device || entry.mountRoot) return false;
    return !(entry.hasMountId && start.hasMountId && entry.mountId != start.mountId);
}

}  // namespace vx::platform
