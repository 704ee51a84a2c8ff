#pragma once
// Renaming that never overwrites: the kernel refuses when the new name is taken (RENAME_NOREPLACE),
// so a name that appears between a check and the rename is not clobbered.
#include <string>

namespace vx::platform {

// 0 on success, else the errno (EEXIST when the new name is taken, ELOOP when a folder on either
// path is a link). Where the file system cannot refuse atomically (EINVAL), a check followed by a
// plain rename stands in. Both paths are walked with no link followed (descriptor_walk.h).
int renameNoReplace(const std::string& from, const std::string& to);

}  // namespace vx::platform
