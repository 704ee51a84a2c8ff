#pragma once
// The facts of the volume a file lies on, for jobs that handle one file after another: looked up
// once per device and kept for the life of the process while its mount table stays as it was.
// A mount, unmount or remount anywhere in the process's view drops everything kept, so a medium
// that another one replaced at the same mount point (even on the same loop device) is seen anew.
#include <sys/types.h>

#include <string>

#include "platform/volumes.h"

namespace vx::wipe {

// The volume of `path`; false when it lies on none. Label, UUID and the space figures are not
// part of these facts (querySpace tells the current space).
bool VolumeFactsOf(const std::string& path, platform::Volume& out);
// The same for a file whose st_dev the caller already knows.
bool VolumeFactsOf(const std::string& path, dev_t device, platform::Volume& out);

}  // namespace vx::wipe
