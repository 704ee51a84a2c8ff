#pragma once
// Removal of folder trees without overwriting: attributes cleared, every file and folder given a
// random name first (so the old names are not left in the folder records), then deleted. Symbolic
// links are removed as links and never followed; a volume mounted inside the tree is not entered.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor_walk.h"
#include "platform/mount_identity.h"

namespace vx::wipe {

class CVXShredder;

// The names in a folder without "." and "..", sorted; empty when the folder cannot be read. The
// listing is complete before the caller visits anything, so a deep walk holds one folder open.
std::vector<std::string> FolderEntryNames(const std::string& folder);
// folder + "/" + name, without doubling a trailing "/".
std::string JoinPath(const std::string& folder, const std::string& name);

// The tree walks never go back to a path once they opened a folder: entries are examined and
// acted on relative to the descriptor of the folder that was listed, so a folder that is moved or
// swapped for a link meanwhile cannot lead a walk anywhere else.

// An open descriptor, closed with the object.
using Descriptor = platform::UniqueFd;

// The names in an open folder without "." and "..", sorted.
std::vector<std::string> FolderEntryNamesAt(int dirFd);
// A name below an open folder for routines that take a path ("/proc/self/fd/N/name"): the folder
// part is resolved through the descriptor, whatever its path has become; a final link is not
// followed by those routines that do not follow one.
std::string PathBelowFolder(int dirFd, const std::string& name);
// Whether the entry `name` of the open folder lies on the mount `volume` and is not itself the
// root of another mount (a mounted volume, or a folder or file bound there from elsewhere).
bool OnWalkVolume(int dirFd, const std::string& name, const platform::MountIdentity& volume);
// Opens the sub-folder `name` of an open folder, never through a link and only on `volume`.
Descriptor OpenChildFolder(int dirFd, const std::string& name, const platform::MountIdentity& volume);

// Non-zero when the folder itself was removed. `engine` (may be null) receives the progress.
int32_t DeleteFolder(CVXShredder* engine, const std::string& folder, bool recurse, bool rename);
// Deletes everything inside the folder.
void DeleteFolderContents(CVXShredder* engine, const std::string& folder, bool rename);
// The same for an open folder; `shown` is its path for the progress texts.
void DeleteFolderContentsAt(CVXShredder* engine, int dirFd, const std::string& shown, bool rename);
// True when the file (or link, pipe, socket, device node) was deleted.
bool DeleteFileRenamed(const std::string& file, bool rename);

}  // namespace vx::wipe
