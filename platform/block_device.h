#pragma once
// Raw access to a whole volume: the block device behind a mount (or an image file standing in for
// one), clean unmounting, and the device's size. The device itself is opened through File with
// O_EXCL, which the kernel grants on a block device only while no mount, swap area or other
// exclusive holder uses it. This is what the whole-volume wipe needs in place of a raw device
// name, a dismount and the partition queries.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::platform {

// What a path given for a whole-volume job names.
struct RawTarget {
    enum class Kind { None, BlockDevice, ImageFile };
    Kind kind = Kind::None;
    std::string path;    // the device node or the image file (resolved, absolute)
    dev_t rdev = 0;      // the block device number (block devices only)
    dev_t fileDev = 0;   // device and inode of the image file (image files only)
    ino_t fileIno = 0;
};

// Classifies a block device path or an image file; Kind::None when the path is neither.
RawTarget rawTargetOf(const std::string& path);

// Whether the file or device holds a file system or a partition table that libblkid recognises.
bool carriesFileSystem(const std::string& path);

// Loop devices ("/dev/loopN") whose backing file is the given image file.
std::vector<std::string> loopDevicesBackedBy(const RawTarget& image);

// What a loop device shows: a region of its backing file.
struct LoopBacking {
    std::string file;         // the backing file
    uint64_t offset = 0;      // where the device begins in it
    uint64_t sizeLimit = 0;   // the device's length, 0 = up to the end of the file
    bool autoclear = false;   // detaches itself when its last user (the mount) lets go
};
// The backing of a loop block device; false when the target is no attached loop device.
bool loopBackingOf(const RawTarget& device, LoopBacking& out);
// Waits (up to `timeout`) until a self-detaching loop device has let go of its backing file, as
// it does shortly after its mount is removed. True when it is detached.
bool waitForLoopDetach(const RawTarget& device,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// The partitions of a whole-disk block device ("/dev/sda1" ... for "/dev/sda"); empty for anything
// else.
std::vector<RawTarget> partitionsOf(const RawTarget& device);

// The block devices stacked on a block device (device-mapper, md, bcache ...: the kernel's
// "holders"), as raw targets; empty for anything else. Such a device is held exclusively by them.
std::vector<RawTarget> holdersOf(const RawTarget& device);

// Whether a mount's source names the raw target: the same block device, or the same image file
// (a FUSE mount of an image names the file itself as its source).
bool mountSourceIs(const std::string& source, const RawTarget& target);

// Every mount point of the system whose source is the target, deepest first (so nested mounts go
// before the mounts they sit on).
std::vector<std::string> mountPointsOf(const RawTarget& target);

// Why the target must not be wiped because the running system stands on it: it holds "/", "/boot",
// "/usr" or "/var", it is (or holds) an active swap area, or it holds the running program. Empty
// when none of these applies; otherwise a German clause for the user ("der Systemordner / liegt
// darauf"). `mountPoints` are the target's mount points (mountPointsOf).
std::string systemUseOf(const RawTarget& target, const std::vector<std::string>& mountPoints);

// Unmounts one mount point, never lazily. A busy mount is retried `retries` more times with
// `pause` before each retry. Returns 0 or the errno of the last attempt.
int unmountWithRetries(const std::string& mountPoint, int retries = 10,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// The logical sector size of a block device (BLKSSZGET); 512 for anything else.
uint32_t blockSectorSize(int fd);

// Length in bytes: BLKGETSIZE64 of a block device, the size of an image file; nothing when it
// cannot be told.
std::optional<uint64_t> rawDeviceLength(int fd);

// Drops the block device's cached pages (BLKFLSBUF) after writing, so readers see the medium.
void flushRawDeviceCache(int fd);

}  // namespace vx::platform
