#pragma once
// Folder walks into lists, file-mask matching and wildcard folder expansion. Every walk adds to
// what the caller passes in (counts, lists, sums are never reset), skips "." and "..", lists
// folders in name order, never follows a symbolic link to a folder and never leaves the volume it
// started on (a mount point inside the tree is not entered). Entries that are neither files nor
// folders (devices, pipes, sockets) are not listed: nothing here may hand them to a wipe. A folder
// that cannot be read adds nothing.
#include "base/string_list.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vx::base {

// Attribute bits of FindFilesToList and of the OnFile callback.
enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faDevice = 0x40,  // neither a regular file nor a link: a device, pipe or socket
    faSymLink = 0x400,
    faAnyFile = 0x1FF,
};

using TFolderCallback = std::function<void(const QString& Folder, intptr_t Tag)>;
// Name, folder with trailing "/", attribute bits, size.
using TFileCallback =
    std::function<void(const QString& Name, const QString& Folder, int Attributes, int64_t Size)>;

// Every file of Folder (and of its sub-folders when Recursive): full path into List, size into
// TotalSize, Count + 1. OnFolder (folder, Tag) on entering every folder. Returns True.
bool CollectFilesWithSize(const QString& Folder, int& Count, TStringList& List, int64_t& TotalSize,
                          bool Recursive, intptr_t Tag = 0, const TFolderCallback& OnFolder = {});
// As CollectFilesWithSize without sizes; OnFile is called for each file of the starting folder
// only, before it is listed.
bool CollectFiles(const QString& Folder, int& Count, TStringList& List, bool Recursive,
                  intptr_t Tag = 0, const TFolderCallback& OnFolder = {},
                  const TFileCallback& OnFile = {});
// CollectFiles, then removes every entry of List (also earlier ones) whose lower-case file name
// matches none of the ";"-separated masks. False with Count -1 when the walk failed.
bool CollectFilesByMasks(const QString& Folder, const QString& Masks, int& Count, TStringList& List,
                         bool Recursive);
// Recursive: files into Files (FileCount, TotalSize), every sub-folder into Folders (FolderCount)
// before its own contents. Stops once StopFolderWalks() was called (the program is closing).
void CollectFilesAndFolders(const QString& Folder, int& FileCount, TStringList& Files,
                            int& FolderCount, TStringList& Folders, int64_t& TotalSize);
// Names (or full paths) of the entries of MaskPath's folder that match its mask and Attributes
// (folders only with faDirectory, hidden entries only with faHidden). True when something matched.
bool FindFilesToList(const QString& MaskPath, int Attributes, TStringList& List, bool FullPaths);
// Adds the sizes of all files below Folder last accessed on a calendar day before the day of
// now - Days x 24 h (Days 0: every file); a file whose time cannot be read counts as new.
int64_t GetFolderSizeOlderThan(const QString& Folder, int64_t& Size, int Days);

// The existing folders Path names, where a component may hold "*" (see the Part on paths).
QStringList ExpandWildcardPath(const QString& Path);
QStringList FilterExistingFolders(const QStringList& Paths);
// Immediate sub-folders of each folder whose names match Pattern, in the order of Folders.
QStringList GetSubfoldersOfFolders(const QStringList& Folders, const QString& Pattern);

// A file mask with "*", "?" and "[set]" ("[a-c]", "[!x]"); compared as given (callers lower-case).
bool MatchesFileMask(const QString& Name, const QString& Mask);

// Asks running walks to stop (the program is closing); ResumeFolderWalks() lifts it.
void StopFolderWalks();
void ResumeFolderWalks();

}  // namespace vx::base
