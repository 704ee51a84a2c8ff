#pragma once
// The free-space wipe: fills the free space of a volume with filler files written with the job's
// method, on NTFS then fills the free file records, and removes everything again.
#include <cstdint>
#include <string>

namespace vx::platform {
struct Volume;
}

namespace vx::wipe {

class CVXShredder;

constexpr const char* kFreeSpaceFolderName = "~SUMER.TMP";

// 0, -1, 10 (no local volume), 20 (a quota limits the caller) or 600. Only the volume of `path`
// matters.
int32_t WipeFreeSpace(CVXShredder& engine, const std::string& path, int32_t method);

// The volume of a path for the free-space jobs: an absolute path on a local (not network) drive.
// False with *error set (an errno) when a part of the path cannot be examined.
bool FreeSpaceVolume(const std::string& path, platform::Volume& volume, int* error = nullptr);

// Where the temporary folder of the free-space jobs goes: directly below the mount point, or,
// where the caller may not write there, into the home or the temp folder when they lie on the same
// volume. Empty when there is no such place.
std::string FreeSpaceTempFolder(const platform::Volume& volume);

}  // namespace vx::wipe
