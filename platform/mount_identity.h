#pragma once
// Which mount a file or folder lies on. A walk that must stay on its volume compares more than
// the device: a folder (or file) bound into the tree from elsewhere on the same volume has the
// same st_dev but a mount of its own, and its contents are not the tree's.
#include <sys/types.h>

#include <cstdint>

namespace vx::platform {

struct MountIdentity {
    dev_t device = 0;
    uint64_t mountId = 0;
    bool hasMountId = false;  // the kernel told the mount id (statx STATX_MNT_ID, Linux 5.8+)
    bool mountRoot = false;   // the entry is itself the root of a mount
};

// Of `name` below the folder `dirFd` (a final link not followed), or of `dirFd` itself when name
// is "". False when the entry cannot be examined.
bool mountIdentityOf(int dirFd, const char* name, MountIdentity& out);

// Whether `entry` lies on the mount `start` names and is not the root of another mount.
bool onSameMount(const MountIdentity& start, const MountIdentity& entry);

}  // namespace vx::platform
