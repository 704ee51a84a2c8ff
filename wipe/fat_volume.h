#pragma once
// Raw access to a FAT12, FAT16 or FAT32 volume through its block device (or an image file standing
// in for one): the boot sector, the first FAT, cluster chains and sector reads and writes, and the
// volume lock that makes rewriting directory sectors safe.
//
// The lock: a volume that is not mounted is locked by opening its block device exclusively
// (O_EXCL, which the kernel grants only while nothing mounts or holds it; an image file must not
// be the source of a mount or back a mounted loop device). A mounted volume is locked by
// remounting it read-only; unlocking remounts it as it was. A FUSE mount cannot be locked: its
// daemon keeps the volume's structures in its own memory whatever the mount's flags say. Writes of a mounted volume go through
// its block device's page cache, the same cache the file system reads its directories from.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "wipe/fat_structures.h"

namespace vx::wipe {

enum class FatType { Fat12, Fat16, Fat32 };

// A folder still to visit: its first cluster and its path ("\" for the root, "\A\B\" below).
struct FatFolder {
    uint32_t FirstCluster;
    std::string Path;
};

// What the first sector of a volume holds: FsFat (FAT12/16), FsFat32, FsNtfs, FsExfat or
// FsUnknown (values of platform::FileSystemKind).
int BootSectorKind(const uint8_t* sector, size_t size);

// The lock of a mounted volume: remounts the file system at `mountPoint` read-only and keeps in
// `restoreFlags` how to give it back. False when the remount is refused (a file on the volume is
// open for writing). A volume that already was read-only counts as locked.
bool RemountReadOnly(const std::string& mountPoint, unsigned long& restoreFlags);
// Remounts as it was before RemountReadOnly (nothing when it already was read-only).
bool RemountAsBefore(const std::string& mountPoint, unsigned long restoreFlags);

class FatVolume {
public:
    FatVolume() = default;
    virtual ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    // Opens the volume `path` names: the block device or image file of a volume, or any path on a
    // mounted volume. 0 opened; -1 it cannot be opened (no such volume, no rights, busy); 702 the
    // first sector is no FAT boot sector (exFAT, NTFS, another file system).
    int32_t Open(const std::string& path);
    // Releases the lock (remounting a remounted volume as it was) and closes the device.
    void Close();

    // ---- the operations ----
    // Exactly count * BytesPerSector bytes from or to sector `first`; false otherwise.
    bool ReadSectors(uint32_t first, uint32_t count, uint8_t* buffer);
    bool WriteSectors(uint32_t first, uint32_t count, const uint8_t* buffer);
    // The FAT entry of a cluster (12-bit packed, 16-bit or 28-bit); FatLimits().maximum for a
    // cluster outside the FAT copy.
    uint32_t NextCluster(uint32_t cluster) const;
    // Nesting lock: the first Lock asks for the volume lock; true when the volume is locked.
    // (Virtual so that a test can stand for a volume whose lock is refused.)
    virtual bool Lock();
    void Unlock();
    // The volume was made read-only for the rewrite and could not be given back as it was.
    bool RemountBackFailed() const { return remountBackFailed_; }
    bool IsLocked() const { return LockDepth > 0; }
    // A folder cannot be opened exclusively here: there is no share mode on Linux, so a folder is
    // rewritten only under the volume lock. Always false.
    bool OpenFolder(const std::string& path);
    void CloseFolder();
    // Reads sector 0 and takes the fields of the boot sector; false when it is unreadable, not a
    // FAT boot sector, or describes a volume larger than its device.
    bool ReadBootSector();
    // Reads the first FAT whole; false when it is unreadable, its first entry does not repeat the
    // media byte, or another copy differs from it.
    bool ReadFat();

    // Sector of the first byte of a cluster.
    uint64_t ClusterSector(uint32_t cluster) const;
    // Whether a cluster number names a data cluster of this volume.
    bool IsDataCluster(uint32_t cluster) const {
        return cluster >= fat::kFirstDataCluster && cluster < fat::kFirstDataCluster + ClusterCount;
    }
    // The clusters of a chain, checked against the FAT: every link a data cluster, the end a value
    // above the bad-cluster value, no cluster twice. Empty when the chain is broken.
    std::vector<uint32_t> Chain(uint32_t firstCluster) const;
    // Whether every FAT entry of a data cluster is free, bad, an end mark or a data cluster of
    // this volume: a FAT that points outside its volume is not followed at all.
    bool FatIsConsistent() const;

    const fat::FatLimits& Limits() const { return limits_; }
    const std::string& DevicePath() const { return devicePath_; }
    bool Mounted() const { return !mountPoint_.empty(); }

    // ---- fields ----
    int32_t NtFlag = 1;
    int Kind = 0;             // FsFat or FsFat32
    FatType Type = FatType::Fat16;
    uint8_t LockDepth = 0;    // 0 when the lock was not obtained
    uint16_t SectorsPerCluster = 0;
    uint16_t BytesPerSector = 512;
    uint8_t NumberOfFats = 0;
    uint8_t Media = 0;          // the boot sector's media byte, repeated by the FAT's first entry
    uint32_t SectorsPerFat = 0;
    uint32_t FirstFatSector = 0;
    uint32_t FirstDataSector = 0;
    uint32_t TotalSectors = 0;
    uint32_t ClusterBytes = 0;
    uint32_t ClusterCount = 0;
    uint16_t RootSectors = 0;   // FAT12/16; 0 on FAT32
    uint32_t RootStart = 0;     // FAT12/16: first root sector; FAT32: the root's first cluster
    std::vector<FatFolder> FolderStack;
    std::vector<uint8_t> Fat;

private:

    platform::File device_;
    std::string devicePath_;
    std::string mountPoint_;      // empty when the volume is not mounted
    bool exclusive_ = false;      // not mounted and opened exclusively: locked by that alone
    bool userspaceMount_ = false; // mounted through FUSE: a remount is no lock there
    bool remounted_ = false;      // we made it read-only and must give it back
    bool remountBackFailed_ = false;
    unsigned long restoreFlags_ = 0;
    fat::FatLimits limits_ = fat::kFat16Limits;
};

}  // namespace vx::wipe
