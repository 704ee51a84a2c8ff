#pragma once
// How the duplicate finder reads a file: through a descriptor checked to be the regular file of
// the expected size (and, given an identity, the very file the walk found), with plain buffered
// reads into per-thread buffers. Nothing is mapped: mapping and unmapping per pair serialised the
// comparing threads on the process's address space.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vx::filetools::dupread {

// A descriptor for reading Path when it is still a regular file of Size bytes, reached without
// following a final link; with Device and Inode not 0, also that very file. -1 otherwise.
int OpenChecked(const std::string& Path, int64_t Size, dev_t Device = 0, ino_t Inode = 0);

// The first bytes of a file, all of it when it is no longer than this.
constexpr int64_t kHeadBytes = 4096;

struct Head {
    bool Ok = false;
    int64_t QuickSum = 0;  // the sum of its first words, as the quick checksum counts it
    uint64_t Hash = 0;     // of the first min(Size, kHeadBytes) bytes
};

Head ReadHead(const std::string& Path, int64_t Size, dev_t Device, ino_t Inode);

// The hash of the whole file; false when it cannot be read to its end.
bool HashWhole(const std::string& Path, int64_t Size, dev_t Device, ino_t Inode, uint64_t& Hash);

// Whether both files still hold Size equal bytes, read side by side in blocks.
bool SameBytes(int64_t Size, const std::string& PathA, dev_t DeviceA, ino_t InodeA,
               const std::string& PathB, dev_t DeviceB, ino_t InodeB);

// The quick checksum of a file's first bytes already read (at least min(Size, 256) of them).
int64_t QuickSumOf(const unsigned char* Bytes, int64_t Size);

// The file names (last components) equal, the letters A-Z in any case.
bool SameNameIgnoringAsciiCase(const std::string& PathA, const std::string& PathB);

// The last component with A-Z folded to a-z: equal keys exactly for names the above calls equal.
std::string FoldedName(const std::string& Path);

}  // namespace vx::filetools::dupread
