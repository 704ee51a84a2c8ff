#pragma once
// Saving a whole file the way every program of the suite writes its settings, lists and logs'
// neighbours: the bytes go to a fresh file beside the target, reached with no link followed
// anywhere on the way, are synced, and the fresh file is renamed onto the name. A link standing at
// the name is replaced, never written through; a failed save leaves the old file whole, byte for
// byte. Where no fresh file can be made beside the target (a folder closed to the user, a full
// volume), the save is refused with that errno: rewriting the file in place would leave it empty
// or cut whenever the volume fills up or the program is killed on the way.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace vx::platform {

struct SaveOptions {
    mode_t newFileMode = 0666;  // for a file that did not exist (less the umask)
    // An elevated run: a new file goes to the user the run works for. Without it, so does a new
    // file in a folder of that user. An existing file keeps its owner and mode in any case.
    bool newFileToInvokingUser = false;
};

// 0, or the errno of what failed (ELOOP when a folder on the way is a link; EACCES or ENOSPC
// where no fresh file can be made beside the target).
// Fresh files that an earlier save of the same name left behind (the program was killed on the
// way) are removed first: only regular files of this user with the name pattern of such files
// that no process holds open.
int saveFile(const std::string& path, const void* data, size_t size, const SaveOptions& options = {});

// saveFile with the fresh file's bytes written by `write`, for contents too large to hold in
// memory: it gets the fresh file, empty and open for writing, and a path that names it
// ("/proc/self/fd/N/name" below the held folder) for a writer that must open it itself, such as a
// database's own copy routine; it returns 0 or an errno. When it fails the fresh file goes and the
// old file stays as it was.
int saveFileWith(const std::string& path,
                 const std::function<int(int fd, const std::string& freshPath)>& write,
                 const SaveOptions& options = {});

// The name pattern of those fresh files: "." + name + ".vxsave-" + digits.
bool isSaveLeftoverOf(const std::string& entry, const std::string& name);
// The same pattern for any name.
bool isSaveLeftover(const std::string& entry);

// Removes what killed saves of any file left in `folder` (reached with no link followed), under
// the same rules as a save: only this user's regular files of that pattern that no process holds
// open. A store saved rarely (the task list, the zone file) would otherwise keep them until its
// next save. The number removed, or -1 with errno when the folder cannot be read.
int removeSaveLeftoversIn(const std::string& folder);

// Moves the file at `path` to the name + `suffix` beside it, while `path` still names (device,
// inode): a file that must not be overwritten is kept that way for the user to look at. One kept
// earlier under that name is replaced, so the newest stays; `replacedOlder` says whether one was.
// 0, or the errno (ESTALE when the name now leads elsewhere, EISDIR when a folder has the name).
int setAside(const std::string& path, const std::string& suffix, dev_t device, ino_t inode,
             bool* replacedOlder = nullptr);

}  // namespace vx::platform
