#pragma once
// The deleted-name wipe of FAT12, FAT16 and FAT32 volumes: the directories are read through the
// raw volume, every deleted entry is cleared to 0xE5 followed by 31 zero bytes, and each directory
// that held one is written back under the volume lock.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::wipe {

class CVXShredder;
class FatVolume;
struct FatFolder;

// The FAT points outside the volume, or chains cross or loop: nothing written.
constexpr int32_t kFatInconsistent = 704;
// The longest folder path the walk keeps: paths only label folders, and a bound keeps the pending
// folders of a very deep tree small.
constexpr size_t kLongestFolderPath = 260;

// `path` names the volume (see FatVolume::Open). 0 done; 705 the one directory that held deleted
// entries could not be written back (no volume lock); -1 the volume cannot be opened or read, is
// no FAT volume (exFAT too), a chain is broken, or two or more directories could not be written
// back; 704 the FAT points outside the volume, a cluster belongs to two chains (folders or files)
// or a chain runs back into itself; 600 stopped (polled between folders).
int32_t WipeFatFileNames(CVXShredder& engine, const std::string& path);

// One attempt on an opened volume: boot sector, FAT, the check of every chain and the folder walk.
int32_t FatAttempt(FatVolume& volume);

// Clears the deleted entries of one directory buffer and zeroes everything after its end entry;
// pushes every sub-folder (never "." or "..") onto `stack` with its path below `path` (a path
// that would grow past kLongestFolderPath characters stays `path`).
// 705 when a deleted entry was cleared, otherwise 0.
// `fat32`: the first cluster's high 16 bits count (on FAT12/16 that field means something else).
// `deletedFolders` (when given) receives the first cluster of every deleted folder entry.
int32_t ClearDirectoryBuffer(uint8_t* data, size_t size, const std::string& path,
                             std::vector<FatFolder>& stack, bool fat32,
                             std::vector<uint32_t>* deletedFolders = nullptr);

}  // namespace vx::wipe
