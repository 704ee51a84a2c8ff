#pragma once
// The whole-volume wipe: unmounts the volume, opens its block device exclusively and overwrites it
// from the first byte to the last with a method. The volume has no file system afterwards.
#include <cstdint>
#include <string>

namespace vx::wipe {

class CVXShredder;

// A multi-pass method goes over the volume in spans of this length, each pass over a whole span
// and synced to the medium before the next pass goes over it: a drive's write cache would
// otherwise merge the passes. Large enough that the syncs cost little beside the writes, small
// enough that a stop still ends the wipe soon.
constexpr uint64_t kVolumePassSpan = 64ull << 20;

// `path` names the volume: its mount point (or any path on it), its block device, or an image
// file that carries a file system (or backs a loop device). Results:
//   0 done, 220 a write failed, 600 stopped,
//   -2   the caller is no administrator (effective uid 0),
//   -99  the device behind the path cannot be found or its length cannot be told,
//   -100 the device carries the running system (/, /boot, /usr, /var, swap, this program) and
//        is refused before anything is unmounted,
//   -101 a mount of the volume cannot be removed (still busy after the retries),
//   -102 the volume was unmounted but its device cannot be opened exclusively,
//   -103 the volume was not mounted and its device cannot be opened exclusively.
int32_t WipeVolume(CVXShredder& engine, const std::string& path, int32_t method);

}  // namespace vx::wipe
