#pragma once
// The cluster-tip wipe: overwrites the slack between the end of every file of a folder tree and
// the end of its last allocation unit, and leaves each file with its contents, size, times and
// permissions as they were.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace vx::wipe {

class CVXShredder;

// 0, -1 (at least one file failed), 300 (allocation unit unknown), 500, 600 (stopped).
int32_t WipeClusterTips(CVXShredder& engine, const std::string& path, int32_t method);

// Counts the files and folders below `folder`; symbolic links are not followed or counted.
void CountFolderEntries(CVXShredder& engine, const std::string& folder, uint32_t& fileCount,
                        uint32_t& folderCount);

// Walks the folder in the job record's Path. 1 when every file was handled, 0 when one failed
// (the worst outcome of the whole subtree), 500 for an allocation unit of 0, 600 when stopped.
int32_t WipeTipsInFolder(CVXShredder& engine, int32_t method);

// Allocation unit and sector size of the volume that holds `path`.
bool GetClusterSize(const std::string& path, uint32_t& allocationUnit, uint32_t& sectorSize);

// Files that belong to the system and are never touched: owned by root below /usr, /boot or /etc,
// immutable or append-only, carrying file capabilities (a write would drop them), or neither
// writable by the caller nor the caller's own.
bool IsSystemProtectedFile(const std::string& path, const platform::FileAttributes& attributes,
                           uid_t caller);

}  // namespace vx::wipe
