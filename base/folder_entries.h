#pragma once
// Reading folders through descriptors, for the walks and the tree deletion: a folder is entered
// with openat() and O_NOFOLLOW from its parent's descriptor, so a folder swapped for a symbolic
// link between listing and entering is refused, not followed; and every entry carries the mount
// it belongs to, so a walk knows where another volume (or a bind mount of this one) begins.
#include <sys/stat.h>
#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor_walk.h"
#include "platform/mount_identity.h"

namespace vx::base {

// An open folder descriptor, closed with the object. Move-only.
using FolderFd = vx::platform::UniqueFd;

// The mount a walk started on (device and mount id: a bind mount of a folder of the same volume
// has the same device but its own mount).
using FolderVolume = vx::platform::MountIdentity;

enum class FolderEntryKind { File, Folder, Other };

struct FolderEntry {
    QString name;
    FolderEntryKind kind = FolderEntryKind::Other;
    bool symlink = false;
    // The entry is (or lies on) another mount than the walk's: a mounted volume, or a folder or
    // file bound here from elsewhere. Never entered, never listed as the walk's own.
    bool otherVolume = false;
    struct stat st {};  // of the entry itself, a final link not followed
};

// Opens the walk's starting folder. FollowLink: whether links may lead there (the caller named
// it); without, no link is followed anywhere on the way. Fills Volume from the opened folder.
FolderFd OpenStartFolder(const QString& Folder, FolderVolume& Volume, bool FollowLink = true);
// Opens the folder Name of the held folder Parent as the start of a walk that changes things: a
// link there is refused, not followed. Fills Volume from the opened folder.
FolderFd OpenStartFolderAt(int Parent, const std::string& Name, FolderVolume& Volume);
// Opens the sub-folder Name of Parent, never through a link; fails for another mount than Volume.
FolderFd OpenChildFolder(int Parent, const QString& Name, const FolderVolume& Volume);
// The entries of an open folder, "." and ".." left out, in name order. A symbolic link is a File
// unless it points to a folder (then Other: listed by name, never entered).
bool ReadFolderEntries(int Fd, const FolderVolume& Volume, std::vector<FolderEntry>& Out);
// The entry's path below an open folder that reaches the same object however the folder's own
// path changes meanwhile ("/proc/self/fd/N/name"), for routines that take a path.
QString PathBelowFolderFd(int Fd, const QString& Name);

}  // namespace vx::base
