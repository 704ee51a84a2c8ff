#pragma once
// Saving a whole file the way every program of the suite writes its settings, lists and logs'
// neighbours: the bytes go to a fresh file beside the target, reached with no link followed
// anywhere on the way, are synced, and the fresh file is renamed onto the name. A link standing at
// the name is replaced, never written through; a failed save leaves the old file whole.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace vx::platform {

struct SaveOptions {
    mode_t newFileMode = 0666;  // for a file that did not exist (less the umask)
    // An elevated run: a new file goes to the user the run works for. An existing file keeps its
    // owner and mode in any case.
    bool newFileToInvokingUser = false;
    // Where the folder takes no new file but the file itself is writable, it is rewritten in place.
    bool writeInPlaceWhenFolderIsClosed = true;
};

// 0, or the errno of what failed (ELOOP when a folder on the way is a link).
int saveFile(const std::string& path, const void* data, size_t size, const SaveOptions& options = {});

}  // namespace vx::platform
