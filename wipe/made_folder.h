#pragma once
// Folders a job makes for its own temporary files (fillers, long names). Once made, such a folder
// is used only through one descriptor: were its name moved or swapped for a link afterwards (a
// drive root others may write to), the files still land in the folder the job made, on its volume,
// and are found again for the clean-up.
#include <sys/types.h>

#include <string>

#include "wipe/folder_removal.h"

namespace vx::wipe {

// Opens the folder `name` (relative to `atFd`, or a path with AT_FDCWD) that the caller has just
// made, never through a link; invalid when what is there now is not a folder on `device` owned
// by the caller (then nothing in it is the job's to write or delete).
Descriptor OpenMadeFolder(int atFd, const std::string& name, dev_t device);

}  // namespace vx::wipe
