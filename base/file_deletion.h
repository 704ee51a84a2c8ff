#pragma once
// Light overwrite-and-delete of single files and named streams, and deletion of folder trees,
// apart from the wiping library. Overwriting writes fixed patterns (0x3E, 0xC1) over the current
// length through a write-through handle. A file that another handle holds open is never touched;
// a file that could not be overwritten is never deleted. A stream is addressed as
// "file:stream" (see SplitStreamPath). "Allow undo" moves to the freedesktop Trash.
// Every routine that changes something reaches its file or folder with no link followed anywhere
// in the path and acts through the folder it holds open: a path with a link on the way is refused
// (False), and a folder swapped for a link meanwhile cannot lead a step outside.
#include <QString>

#include <cstdint>
#include <functional>

namespace vx::base {

// Done and Total in bytes; the answer is not examined.
using TWipeProgress = std::function<bool(int64_t Done, int64_t Total)>;
// False: the file is not deleted, and counts as a failure.
using TDeleteFileCallback = std::function<bool(const QString& FullPath, int Attributes)>;

// Flags of ShellDelete and ShellDeleteFolder.
enum : int { sdSilent = 0x1, sdAllowUndo = 0x2, sdFilesOnly = 0x4 };

// FileName names an existing file (or named stream) that is no folder, reached with no link on
// the way (what the routines below would act on).
bool IsExistingFile(const QString& FileName);
// Overwrites the file once with 0x3E and deletes it. False, with the file left as it was, when
// it is missing, in use, cannot be opened, or a write fails; else the result of the delete.
bool OverwriteAndDeleteFile(const QString& FileName);
// Up to 5 tries, 50 ms apart. With Overwrite and Size > 0: Passes passes (0 or less: 2) of 0xC1
// when the passes left are odd, 0x3E when even, each from the start, then delete. True only when
// the file was overwritten as asked and is gone.
bool WipeFileOfSize(const QString& FileName, int64_t Size, int Passes, bool Overwrite,
                    const TWipeProgress& OnProgress = {});
// WipeFileOfSize with the file's current size; with RenameFirst the file is first renamed to
// "ZZZ...ZZZ.ZZZ" of the same path length (never over an existing name).
bool WipeFile(const QString& FileName, int Passes, bool Overwrite,
              const TWipeProgress& OnProgress = {}, bool RenameFirst = false);
// The name WipeFile renames to: same folder, same length of the full path.
QString WipeRenameTarget(const QString& FileName);

// Deletes Path (a file, a folder with its contents, or a mask such as "/dir/*.*"); with
// sdAllowUndo into the Trash; with sdFilesOnly folders matched by a mask are left. True when every
// matched entry went; a mask that matches nothing is no failure, a missing plain path is. Without
// sdAllowUndo a folder whose tree reaches into another mount (a volume, or a bind mount of this
// one) is left whole and the result is False.
bool ShellDelete(void* Owner, const QString& Path, int Flags);
// The contents of Folder, then Folder itself (never attempted when the contents failed).
bool ShellDeleteFolder(void* Owner, const QString& Folder, int Flags);
// ToRecycleBin: ShellDeleteFolder (silent, allow undo); otherwise DeleteDirectory. Returns
// whether the folder is gone.
bool DeleteFolder(const QString& Folder, bool ToRecycleBin);
// Walks Folder, offers every file to OnFile, deletes (with Wipe: overwrites first) what is not
// excluded; removes the folders when RemoveFolder; changes nothing with ReportOnly. A symbolic
// link is removed as a link (its target is never touched); another volume mounted inside the tree
// is not entered (and so the tree cannot be removed: False). "/" and "" are refused.
bool DeleteFolderTree(const QString& Folder, bool StopOnError, const TDeleteFileCallback& OnFile,
                      bool Wipe, const QString& ExcludeText, bool RemoveFolder, bool ReportOnly);
bool DeleteDirectory(const QString& Folder);

// Test seam: the pause between tries and rename attempts (50 ms).
void SetDeletionRetryPauseForTesting(int milliseconds);

}  // namespace vx::base
