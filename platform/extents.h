#pragma once
// Where a file's data lies: its extents on the volume (FIEMAP, or FIBMAP where a file system
// refuses FIEMAP, as ntfs-3g does) and its data ranges as the file sees them (SEEK_DATA and
// SEEK_HOLE, so holes of a sparse file can be left alone).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::platform {

struct Extent {
    uint64_t logical = 0;   // byte offset in the file
    uint64_t physical = 0;  // byte offset on the volume's device
    uint64_t length = 0;    // bytes
    bool last = false;          // the file's last extent
    bool unknownLocation = false;  // the physical offset means nothing (yet)
    bool encoded = false;       // compressed or otherwise transformed data
    bool encrypted = false;
    bool inlineData = false;    // kept inside metadata, not in blocks of its own
    bool unaligned = false;     // not block-aligned (packed tails)
    bool unwritten = false;     // allocated but never written (reads as zeros)
    bool shared = false;        // shared with another file (reflink, snapshot): never overwrite raw
};

enum class ExtentStatus {
    Ok,           // `out` holds the next extents (possibly none: the file has no allocated data)
    Unsupported,  // neither FIEMAP nor FIBMAP works here (or FIBMAP needs CAP_SYS_RAWIO)
    Failed,       // the query failed; errno-style code in *error
};

// Reads up to `maxExtents` extents that begin at or after byte `fromOffset` of the file; the
// caller continues from the end of the last one until an extent says `last` or none come back.
// Delayed allocations are flushed first so that every extent has a place on the volume.
ExtentStatus readExtents(int fd, uint64_t fromOffset, size_t maxExtents, std::vector<Extent>& out,
                         int* error = nullptr);

// The allocated ranges [offset, offset + length) of a file as SEEK_DATA/SEEK_HOLE report them
// (one range of the whole size where the file system does not know about holes).
struct DataRange {
    uint64_t offset = 0;
    uint64_t length = 0;
};
bool readDataRanges(int fd, std::vector<DataRange>& out, int* error = nullptr);

}  // namespace vx::platform
