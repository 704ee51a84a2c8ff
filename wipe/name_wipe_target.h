#pragma once
// Which volume a deleted-name wipe works on. The path of the call names it: any path on a mounted
// volume, or, for a volume that is not mounted, its block device or an image file holding it.
#include <string>

namespace vx::wipe {

struct NameWipeTarget {
    std::string Device;      // block device node or image file that holds the volume
    bool BlockDevice = false;
    std::string MountPoint;  // with a trailing "/"; empty when the volume is not mounted
    bool UserspaceMount = false;  // mounted through FUSE: a daemon, not the kernel, holds its state
    int Kind = 0;            // platform::FileSystemKind: from the drive table, or the boot sector
};

// False when the path names no volume (it does not exist, or nothing holds its bytes).
bool ResolveNameWipeTarget(const std::string& path, NameWipeTarget& out);

}  // namespace vx::wipe
