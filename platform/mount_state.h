#pragma once
// Whether a mounted file system itself (its superblock) is read-only, apart from the flags of one
// mount point: a read-only bind mount can show a file system that is writable elsewhere.
#include <string>

namespace vx::platform {

// The top-most mount at `mountPoint` (a trailing "/" is allowed). False when there is none.
bool fileSystemReadOnly(const std::string& mountPoint, bool& readOnly);

}  // namespace vx::platform
