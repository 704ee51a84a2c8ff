#pragma once
// Folders a job makes for its own temporary files (fillers, long names). Once made, such a folder
// is used only through one descriptor: were its name moved or swapped for a link afterwards (a
// drive root others may write to), the files still land in the folder the job made, on its volume,
// and are found again for the clean-up.
#include <sys/types.h>

#include <string>

#include "wipe/folder_removal.h"

namespace vx::wipe {

// Makes the folder `name` (relative to `atFd`, or a path with AT_FDCWD) and opens it, never
// through a link. The folder is the job's only when what the name holds right after the making
// is what is opened (the same inode), on `device`, empty, and owned by the caller; on a volume
// whose file system does not keep owners (`ownersMapped`: NTFS or FAT mounted with uid=, or
// ntfs-3g without permissions) every entry shows the mount's owner, so the owner of the folder
// it was made in counts instead. Invalid, with *error set (an errno; EEXIST when the name was
// taken), when the folder cannot be made or is not the one made; a folder the job did make is
// then removed again, while it is still empty.
Descriptor MakeJobFolder(int atFd, const std::string& name, dev_t device, bool ownersMapped,
                         int* error = nullptr);

// Whether files on volumes of this file-system kind show an owner the mount chose rather than
// their creator (FAT, NTFS, exFAT).
bool OwnersMappedOn(int fileSystemKind);

}  // namespace vx::wipe
