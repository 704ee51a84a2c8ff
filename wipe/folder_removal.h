#pragma once
// Removal of folder trees without overwriting: attributes cleared, every file and folder given a
// random name first (so the old names are not left in the folder records), then deleted. Symbolic
// links are removed as links and never followed; a volume mounted inside the tree is not entered.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::wipe {

class CVXShredder;

// The names in a folder without "." and "..", sorted; empty when the folder cannot be read. The
// listing is complete before the caller visits anything, so a deep walk holds one folder open.
std::vector<std::string> FolderEntryNames(const std::string& folder);
// folder + "/" + name, without doubling a trailing "/".
std::string JoinPath(const std::string& folder, const std::string& name);

// Non-zero when the folder itself was removed. `engine` (may be null) receives the progress.
int32_t DeleteFolder(CVXShredder* engine, const std::string& folder, bool recurse, bool rename);
// Deletes everything inside the folder.
void DeleteFolderContents(CVXShredder* engine, const std::string& folder, bool rename);
// True when the file (or link, pipe, socket, device node) was deleted.
bool DeleteFileRenamed(const std::string& file, bool rename);

}  // namespace vx::wipe
