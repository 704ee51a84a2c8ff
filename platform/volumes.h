#pragma once
// The drive table: every mounted volume from /proc/self/mountinfo (libmount), unmounted partitions
// from libblkid, and what a caller asks of a drive (file system, cluster and sector size, space,
// kind, system volume, seek penalty). A "drive root" is a mount point with a trailing "/"; the
// drive of a path is the mount whose point is the longest prefix of the path and whose device is
// the path's st_dev.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx::platform {

enum class DriveKind { Unknown, Fixed, Removable, Network, Ram, Optical };

// `TFileSystemKind`: FAT12/16 = 1, FAT32 = 4, NTFS = 5 as callers know them; the rest are kinds
// of their own beyond those.
enum FileSystemKind : int {
    FsUnknown = 0,
    FsFat = 1,
    FsFat32 = 4,
    FsNtfs = 5,
    FsExt = 10,  // ext2, ext3, ext4
    FsXfs = 11,
    FsBtrfs = 12,
    FsF2fs = 13,
    FsExfat = 14,
    FsRam = 15,  // tmpfs, ramfs
    FsNetwork = 16,
    FsOther = 99,
};

struct Volume {
    std::string mountPoint;  // with a trailing "/"; empty for an unmounted partition
    std::string source;      // what is mounted: /dev/sda1, an image file, server:/share
    std::string device;      // the block device node, when there is one
    std::string fsType;      // as mounted (ext4, fuseblk, fuse, nfs4 ...)
    std::string fsName;      // the file system itself (ext4, ntfs, vfat ...), probed where needed
    std::string label;
    std::string uuid;
    std::string fsOptions;          // the file system's own mount options (data=ordered ...)
    unsigned major = 0, minor = 0;  // of the block device (0:0 when there is none)
    dev_t mountDevice = 0;          // st_dev of files on this mount
    uint32_t clusterSize = 0;       // statfs f_bsize
    uint32_t sectorSize = 512;      // logical block size of the device
    uint64_t totalBytes = 0, freeBytes = 0, availableBytes = 0;
    DriveKind kind = DriveKind::Unknown;
    int fileSystemKind = FsUnknown;
    bool readOnly = false;
    bool system = false;  // /, /boot, /usr, /var, the volume of the running program, swap
    bool mounted = false;
};

// Every mounted drive (pseudo file systems such as proc, sysfs, cgroup are left out).
std::vector<Volume> listVolumes();
// Partitions and whole devices that carry a file system (or swap) and are not mounted.
std::vector<Volume> listUnmountedPartitions();
// The drive of a path; false when the path does not exist or lies on no drive.
bool volumeOfPath(const std::string& path, Volume& out);
// The same without label and UUID: nothing reads the device where the mount table already
// names the file system (a FUSE mount is still asked what it holds). For callers that look up
// the volume of many files.
bool volumeFactsOfPath(const std::string& path, Volume& out);
// Tells whether anything was mounted, unmounted or remounted in this process's view since it
// last answered (true on its first answer, and whenever the kernel cannot be asked).
class MountTableWatch {
public:
    MountTableWatch() = default;
    ~MountTableWatch();
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;
    bool changed();

private:
    int fd_ = -1;
};

// The drive root of a path ("/mnt/daten/"), also for a path that does not exist yet (its nearest
// existing folder decides); empty when there is none or a folder on the way cannot be entered.
std::string driveRootOf(const std::string& path);

// Fills cluster size and space from statfs/statvfs; false when the query fails.
bool querySpace(const std::string& path, uint64_t& total, uint64_t& free, uint64_t& available,
                uint32_t* clusterSize = nullptr);

// File-system facts a wipe needs.
// Rewriting a file's bytes lands in new places (btrfs, zfs, bcachefs, nilfs2, f2fs).
bool isCopyOnWrite(const Volume& volume);
// The physical offsets FIEMAP/FIBMAP report are byte offsets on `device` (ext2/3/4, xfs, ntfs,
// FAT, exfat on one plain block device); false where they are not (btrfs, zfs, network, RAM).
bool extentsAreDeviceOffsets(const Volume& volume);

class File;

// Opens the block device of a volume for unbuffered reading and writing at the file system's byte
// offsets (no O_EXCL: a mounted file system holds the device). For a mounted loop device its
// backing file is opened instead (kernels may refuse writes to mounted block devices; the backing
// file holds the same bytes); `offset` then says where the device begins in that file (0
// otherwise). A real device of a mounted volume may still refuse writes with EBUSY.
// False with *error set.
bool openVolumeDevice(const Volume& volume, File& device, uint64_t& offset, int* error = nullptr);

// The sysfs root: "/sys", or VELLUMTREX_SYSFS_ROOT when set (tests).
std::string sysfsRoot();

// Seek penalty of the drive that holds `path` (a mount point): 0 none (solid state, every leaf
// device non-rotational), 1 seek penalty (a rotational leaf), -1 unknown (no such drive, no block
// device, no answer). A loop device answers for the volume of its backing file.
int seekPenalty(const std::string& path, const std::string& sysRoot = sysfsRoot());
// The same for a block device number: partition -> whole disk -> device-mapper/md slaves ->
// queue/rotational of every leaf.
int seekPenaltyOfDevice(unsigned major, unsigned minor, const std::string& sysRoot = sysfsRoot());

}  // namespace vx::platform
