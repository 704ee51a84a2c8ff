#pragma once
// Disk quotas: how many bytes the quota system still lets a user write on a volume.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vx::platform {

// The bytes the user (or the user's group) may still write on the block device under its hard
// block limits; nothing when no limit is in force (quotas off, not supported, no limit set).
// Limits do not bind a process that holds CAP_SYS_RESOURCE, so root gets nothing as well.
std::optional<uint64_t> quotaBytesLeft(const std::string& device, uid_t uid, gid_t gid);

}  // namespace vx::platform
