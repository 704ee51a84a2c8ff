#pragma once
// The recycle bin: the freedesktop Trash. A file or folder goes to the Trash of its own volume (the
// home Trash below $XDG_DATA_HOME when it lies on that volume, else $topdir/.Trash/$uid or
// $topdir/.Trash-$uid), with a ".trashinfo" record that file managers read to restore it. The data
// is renamed, never copied: nothing crosses volumes. An elevated run uses the Trash of the user it
// works for and leaves what it makes there to that user.
#include <string>

namespace vx::platform {

enum class TrashError {
    None,
    NotFound,         // the path does not exist
    NoTrashOnVolume,  // the volume has no usable Trash (and it is not the home volume)
    Refused,          // the path is a Trash itself, or the root of a volume
    Failed,           // a system call failed; sysError tells which error
};

struct TrashOutcome {
    TrashError error = TrashError::None;
    int sysError = 0;         // errno of the failed call
    std::string trashedPath;  // where the data now lies (files/<name>)
    std::string infoPath;     // its info/<name>.trashinfo
    bool ok() const { return error == TrashError::None; }
};

// Moves a file, a symbolic link (not followed) or a folder tree into the Trash of its volume.
TrashOutcome moveToTrash(const std::string& path);

// $XDG_DATA_HOME/Trash (no trailing "/").
std::string homeTrashPath();

// "Path=" value of a trashinfo record: every byte but letters, digits, "-._~" and "/" as %XX.
std::string trashInfoEncodePath(const std::string& path);
// The reverse, for reading records: every %XX becomes its byte; a "%" without two hex digits stays.
std::string trashInfoDecodePath(const std::string& value);

}  // namespace vx::platform
