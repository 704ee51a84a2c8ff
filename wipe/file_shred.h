#pragma once
// The file shred: every data stream of a file is overwritten with the job's method up to the end
// of its last allocation unit, truncated and given the fixed time stamp; then the file gets a
// random name and is deleted. Files whose data an overwrite through the file would not reach
// (compressed, encrypted, on a copy-on-write volume) are overwritten through their extents on the
// volume's block device instead, or reported.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::platform {
struct FileAttributes;
struct Volume;
}  // namespace vx::platform

namespace vx::wipe {

class CVXShredder;

// One data stream of the file: a named stream (an extended attribute "user.<name>") or the main
// stream (the file's contents).
struct AlternateDataStream {
    std::string Path;        // the file
    std::string StreamName;  // empty for the main stream
    uint64_t Size = 0;       // listed size of a named stream
    bool Main = false;       // the size is read from the opened stream
    // The file that was opened for the main stream (set by OverwriteStreams): only that file is
    // renamed and deleted, never one that took its name meanwhile.
    uint64_t Device = 0, Inode = 0;
    // An O_PATH descriptor of the file, held since it was first examined; -1 to open Path (walked
    // with no link followed).
    int Held = -1;
    // The journal commit that makes the delete durable first puts on the medium what was written
    // before it: the overwrite then needs no sync of its own (see DeleteCommitFlushesData).
    bool SyncedByDelete = false;
};

// Whether the commit that makes a delete durable flushes the device's write cache before it, so
// that data written unbuffered before the delete is on the medium before the name is gone:
// ext3/ext4 whose data is not journalled, and xfs.
bool DeleteCommitFlushesData(const platform::Volume& volume);

// The alphabet of random names: ten digits, the three upper-case umlauts, A to Z.
extern const char16_t kRandomNameAlphabet[40];

// How the data of a file can be destroyed on its volume.
enum class OverwriteRoute {
    ThroughFile,        // rewriting the file's bytes reaches the old blocks
    ThroughFileRanges,  // the same, for the allocated ranges of a sparse file only
    Extents,            // only raw writes at the file's extents reach the old blocks
    Impossible,         // neither: the volume puts rewritten data elsewhere and has no device offsets
};
OverwriteRoute ChooseOverwriteRoute(const platform::FileAttributes& attributes,
                                    const platform::Volume& volume);

// 0 done, -1 not done (reported through the error callback where the caller must know why).
int32_t ShredFile(CVXShredder& engine, const std::string& path, int32_t method);

// The named streams of the file (empty where the volume has none or they cannot be listed).
bool EnumerateStreams(const std::string& path, std::vector<AlternateDataStream>& streams);
// The same for the file the descriptor holds; the streams are opened through it.
bool EnumerateStreamsOf(int heldFd, const std::string& path, std::vector<AlternateDataStream>& streams);

// Overwrites, truncates and stamps (or, for a named stream, removes) each stream in list order:
// 0, 210 (a stream cannot be opened or sized), 220 (a write failed), 600 (stopped).
int32_t OverwriteStreams(CVXShredder& engine, int32_t method, std::vector<AlternateDataStream>& streams);

// OverwriteStreams, then the random name and the delete: 0, 210, 220, 240 (the file could not be
// deleted), 600 (stopped).
int32_t OverwriteRenameDelete(CVXShredder& engine, int32_t method,
                              std::vector<AlternateDataStream>& streams);
// The same with the file's entry `name` in the held folder `dirFd`.
int32_t OverwriteRenameDeleteAt(CVXShredder& engine, int32_t method, std::vector<AlternateDataStream>& streams,
                                int dirFd, const std::string& name);

// The in-place shred through the file's extents: 0 overwritten and deleted; -1 otherwise (the
// reason goes to the error callback); 600 handling is left to the caller (the stop flag).
int32_t ShredInPlace(CVXShredder& engine, const std::string& path, int32_t method,
                     const platform::Volume& volume, OverwriteRoute route);
// The same for the entry `name` of the held folder `dirFd`, whose file `heldFd` holds.
int32_t ShredInPlaceAt(CVXShredder& engine, int dirFd, const std::string& name, int heldFd,
                       const std::string& path, int32_t method, const platform::Volume& volume,
                       OverwriteRoute route);

// Overwrites the file's extents on `device`. False when the extent list could not be read;
// `anyExtent` tells whether allocated data was found, `complete` whether the walk reached the end,
// `failure` holds a reason when a write failed or an extent cannot be overwritten safely.
// `deviceOffset` is where the volume begins on `deviceFd`.
bool WipeFileExtents(CVXShredder& engine, int fileFd, int deviceFd, uint64_t deviceOffset,
                     int32_t method, bool& anyExtent, bool& complete, std::string& failure);

// d random characters (the last eight replaced by `stamp` as upper-case hexadecimal digits when
// stamp != 0 and d >= 8), then "." and e random characters when e > 0. UTF-8.
std::string MakeRandomName(size_t d, size_t e, uint32_t stamp);
// Renames the file or folder to a random name five characters longer in the same folder.
// False (newPath = path) when the path has no "/"; otherwise true, with newPath the new path or,
// when the rename failed, the old one.
// The path is walked with no link followed.
bool RandomRename(const std::string& path, std::string& newPath);
// Renames the entry `name` of the held folder to a random name; true with `newName` set, false
// (newName = name) when no rename succeeded.
bool RandomRenameAt(int dirFd, const std::string& name, std::string& newName);
// Gives an open file the fixed time stamp (1 January 1980, local time).
bool SetFixedFileTime(int fd);

}  // namespace vx::wipe
