#pragma once
// The NTFS post-pass: a heavier clean-up of an NTFS volume's file records. It fills free records
// with small files, reserves all but 1 MiB of the free space in one file, wipes the rest with the
// free-space wipe, and fills the records again. Nothing stays behind.
#include <cstdint>
#include <string>

namespace vx::platform {
struct Volume;
}

namespace vx::wipe {

class CVXShredder;

// 0 (also for a volume that is not NTFS, where nothing is written), or -1 when its free-space
// wipe failed (that wipe has reported why through the error callback).
int32_t RunNtfsPostPass(CVXShredder& engine, const std::string& root, int32_t method);

// Creates up to `count` (at most 100) files in the temporary folder, each deleted when closed,
// writes one block of `blockLength` bytes into each, and closes them all together. 0, or -1 when
// the temporary folder cannot be created.
int32_t FillMftRecords(CVXShredder& engine, const platform::Volume& volume, uint32_t blockLength,
                       uint32_t count, int32_t method);

}  // namespace vx::wipe
