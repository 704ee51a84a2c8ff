#pragma once
// The duplicate finder's first half: the files below the checked folders (collected on a worker
// thread) and the filter of phase 1 (masks, ignore lists). The walk reads folders through
// descriptors: no link is followed, a mount below a checked folder is entered only when it is
// checked itself, and the recycle bins (the Trash folders, "$recycle.bin" and "Recycler" at a
// volume root) are left out.
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "filetools/scan_masks.h"

namespace vx::filetools {

// One regular file found by the walk; the name and folder are the file system's bytes.
struct DuplicateFile {
    uint32_t Folder = 0;  // index into CollectedFiles::Folders
    std::string Name;
    int64_t Size = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
};

struct CollectedFiles {
    std::vector<std::string> Folders;  // each with a trailing "/"
    std::vector<DuplicateFile> Files;
};

// A file that passed phase 1, with its full path.
struct DuplicateCandidate {
    std::string Path;
    int64_t Size = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
};

struct DuplicateFilter {
    TMultiMasks Masks;
    QStringList IgnorePaths;  // a folder hides itself and everything below it
    QStringList IgnoreFiles;  // full paths, compared exactly
};

// Walks every checked folder (a folder inside another checked one is walked once). Runs on the
// calling thread; returns early, with what it found so far, once Cancel is set.
CollectedFiles CollectCheckedFiles(const QStringList& CheckedFolders,
                                   const std::atomic<bool>* Cancel = nullptr);

// Whether an ignore folder hides Path: equal to it or a folder above it (matched at a "/", so
// "/a/b" does not hide "/a/bc"). Paths are case-sensitive.
bool IsIgnoredPath(const QString& Path, const QStringList& IgnorePaths);

// Phase 1: the files whose names match the masks and that no ignore list hides, in walk order.
// OnNewFolder gets each folder (with its trailing "/") the first time a file of it is kept.
// Stops before the next file once Cancel is set.
std::vector<DuplicateCandidate> FilterDuplicateCandidates(
    const CollectedFiles& Files, const DuplicateFilter& Filter,
    const std::atomic<bool>* Cancel = nullptr,
    const std::function<void(const QString& Folder)>& OnNewFolder = {});

}  // namespace vx::filetools
