#include "wipe/fat_volume.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "platform/block_device.h"
#include "platform/mount_state.h"
#include "platform/volumes.h"
#include "wipe/le_bytes.h"
#include "wipe/name_wipe_target.h"
#include "wipe/raw_io.h"

namespace vx::wipe {
namespace {

using namespace fat;

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// mount(2) flags that repeat a mount's present options, so that a remount changes only the
// read-only state. The statvfs bits are not the mount bits throughout: ST_RELATIME has the value
// of MS_BIND, and a remount with MS_BIND would make only this mount point read-only while the file
// system itself stayed writable.
bool mountFlagsOf(const std::string& mountPoint, unsigned long& flags) {
    struct statvfs st {};
    if (statvfs(mountPoint.c_str(), &st) != 0) return false;
    static constexpr struct {
        unsigned long st, ms;
    } kMap[] = {{ST_RDONLY, MS_RDONLY},         {ST_NOSUID, MS_NOSUID},
                {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
                {ST_SYNCHRONOUS, MS_SYNCHRONOUS}, {ST_MANDLOCK, MS_MANDLOCK},
                {ST_NOATIME, MS_NOATIME},       {ST_NODIRATIME, MS_NODIRATIME},
                {ST_RELATIME, MS_RELATIME}};
    flags = 0;
    for (const auto& m : kMap)
        if (st.f_flag & m.st) flags |= m.ms;
    return true;
}

// The geometry of a FAT boot sector, or false when the sector is none.
struct Geometry {
    uint16_t bytesPerSector;
    uint8_t sectorsPerCluster;
    uint8_t media;
    uint16_t reserved;
    uint8_t fats;
    uint16_t rootEntries;
    uint32_t totalSectors;
    uint32_t sectorsPerFat;
    bool fat32Layout;
    uint32_t rootSectors;
    uint64_t firstDataSector;
    uint32_t clusterCount;
};

bool readGeometry(const uint8_t* s, size_t size, Geometry& g) {
    if (size < kBootSectorMinimum) return false;
    if (s[kBootSignature] != 0x55 || s[kBootSignature + 1] != 0xAA) return false;
    if (s[kBootJump] != 0xEB && s[kBootJump] != 0xE9) return false;
    g.bytesPerSector = le16(s + kBootBytesPerSector);
    g.sectorsPerCluster = s[kBootSectorsPerCluster];
    g.reserved = le16(s + kBootReservedSectors);
    g.fats = s[kBootNumberOfFats];
    g.media = s[kBootMedia];
    g.rootEntries = le16(s + kBootRootEntryCount);
    g.totalSectors = le16(s + kBootTotalSectors16);
    if (g.totalSectors == 0) g.totalSectors = le32(s + kBootTotalSectors32);
    const uint16_t fat16Size = le16(s + kBootSectorsPerFat16);
    g.fat32Layout = fat16Size == 0;
    g.sectorsPerFat = g.fat32Layout ? le32(s + kBootSectorsPerFat32) : fat16Size;
    if (g.bytesPerSector < 512 || g.bytesPerSector > 4096 || !isPowerOfTwo(g.bytesPerSector))
        return false;
    if (!isPowerOfTwo(g.sectorsPerCluster) || g.reserved == 0 || g.fats == 0 ||
        g.sectorsPerFat == 0 || g.totalSectors == 0)
        return false;
    if (g.fat32Layout && g.rootEntries != 0) return false;
    // Media F0 or F8 to FF; a root directory of whole sectors (both as the kernel's driver demands).
    if (g.media != 0xF0 && g.media < 0xF8) return false;
    if (!g.fat32Layout && (g.rootEntries * 32u) % g.bytesPerSector != 0) return false;
    g.rootSectors = g.fat32Layout ? 0 : (g.rootEntries * 32u + g.bytesPerSector - 1) / g.bytesPerSector;
    g.firstDataSector = g.reserved + static_cast<uint64_t>(g.fats) * g.sectorsPerFat + g.rootSectors;
    if (g.firstDataSector >= g.totalSectors) return false;
    g.clusterCount = static_cast<uint32_t>((g.totalSectors - g.firstDataSector) / g.sectorsPerCluster);
    // Cluster numbers from 0x0FFFFFF7 on are marks, never clusters.
    if (g.fat32Layout && g.clusterCount > kFat32Limits.badCluster - kFirstDataCluster) return false;
    return g.clusterCount > 0;
}

bool startsWith(const uint8_t* s, const char* text) {
    return std::memcmp(s, text, std::strlen(text)) == 0;
}

}  // namespace

int BootSectorKind(const uint8_t* sector, size_t size) {
    if (size < kBootSectorMinimum) return platform::FsUnknown;
    if (startsWith(sector + kBootOemName, "NTFS    ")) return platform::FsNtfs;
    if (startsWith(sector + kBootOemName, "EXFAT   ")) return platform::FsExfat;
    Geometry g{};
    if (!readGeometry(sector, size, g)) return platform::FsUnknown;
    return g.fat32Layout ? platform::FsFat32 : platform::FsFat;
}

FatVolume::~FatVolume() { Close(); }

int32_t FatVolume::Open(const std::string& path) {
    Close();
    NameWipeTarget target;
    if (!ResolveNameWipeTarget(path, target) || target.Device.empty()) return -1;
    if (target.Kind != platform::FsFat && target.Kind != platform::FsFat32) return 702;
    devicePath_ = target.Device;
    if (target.MountPoint.empty()) {
        // O_EXCL on a block device is granted only while nothing mounts or holds it: the lock of a
        // volume that is not mounted. An image file has no such open: it must be open nowhere
        // else, since a FUSE daemon that mounted it (its mount names no image) or a program
        // editing it keeps the volume's structures in its own memory.
        const bool opened = target.BlockDevice
                                ? device_.open(devicePath_, O_RDWR | O_EXCL, platform::WriteMode::Buffered)
                                : device_.openUnshared(devicePath_, O_RDWR, platform::WriteMode::Buffered);
        if (!opened) return -1;
        exclusive_ = true;
    } else {
        mountPoint_ = target.MountPoint;
        userspaceMount_ = target.UserspaceMount;
        if (!device_.open(devicePath_, O_RDWR, platform::WriteMode::Buffered)) return -1;
    }
    Kind = target.Kind;
    BytesPerSector = 512;
    return 0;
}

void FatVolume::Close() {
    CloseFolder();
    if (LockDepth > 0) {
        LockDepth = 1;
        Unlock();
    }
    if (device_.isOpen()) {
        if (exclusive_) {
            device_.flush();
            platform::flushRawDeviceCache(device_.fd());
        }
        device_.close();
    }
    exclusive_ = false;
    userspaceMount_ = false;
    mountPoint_.clear();
}

bool FatVolume::ReadSectors(uint32_t first, uint32_t count, uint8_t* buffer) {
    if (!device_.isOpen()) return false;
    return ReadFully(device_.fd(), static_cast<uint64_t>(first) * BytesPerSector, buffer,
                       static_cast<size_t>(count) * BytesPerSector);
}

bool FatVolume::WriteSectors(uint32_t first, uint32_t count, const uint8_t* buffer) {
    if (!device_.isOpen()) return false;
    return WriteFully(device_.fd(), static_cast<uint64_t>(first) * BytesPerSector, buffer,
                        static_cast<size_t>(count) * BytesPerSector) &&
           device_.flush();
}

uint32_t FatVolume::NextCluster(uint32_t cluster) const {
    const uint8_t* f = Fat.data();
    switch (Type) {
        case FatType::Fat12: {
            const size_t at = cluster + cluster / 2;
            if (at + 1 >= Fat.size()) return limits_.maximum;
            const uint16_t pair = le16(f + at);
            return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
        }
        case FatType::Fat16: {
            const size_t at = static_cast<size_t>(cluster) * 2;
            return at + 1 >= Fat.size() ? limits_.maximum : le16(f + at);
        }
        case FatType::Fat32: {
            const size_t at = static_cast<size_t>(cluster) * 4;
            return at + 3 >= Fat.size() ? limits_.maximum : le32(f + at) & kFat32EntryMask;
        }
    }
    return limits_.maximum;
}

bool FatVolume::Lock() {
    if (LockDepth > 0) {
        ++LockDepth;
        return true;
    }
    if (exclusive_) {
        LockDepth = 1;
    } else if (!mountPoint_.empty() && !userspaceMount_ && RemountReadOnly(mountPoint_, restoreFlags_)) {
        remounted_ = true;
        LockDepth = 1;
    }
    return LockDepth > 0;
}

void FatVolume::Unlock() {
    if (LockDepth == 0) return;
    if (--LockDepth == 0 && remounted_) {
        device_.flush();
        if (!RemountAsBefore(mountPoint_, restoreFlags_)) remountBackFailed_ = true;
        remounted_ = false;
    }
}

bool RemountReadOnly(const std::string& mountPoint, unsigned long& restoreFlags) {
    // Without the present options the remount back would lose them (nosuid, noexec, ...).
    if (!mountFlagsOf(mountPoint, restoreFlags)) return false;
    if (restoreFlags & MS_RDONLY) {
        // Already read-only: nothing to give back, but only when the file system itself is. A
        // read-only bind mount of a file system that is writable elsewhere is no lock.
        bool fileSystemReadOnly = false;
        return platform::fileSystemReadOnly(mountPoint, fileSystemReadOnly) && fileSystemReadOnly;
    }
    // Fails with EBUSY while a file on the volume is open for writing: then nothing is written.
    return mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | restoreFlags, nullptr) == 0;
}

bool RemountAsBefore(const std::string& mountPoint, unsigned long restoreFlags) {
    if (restoreFlags & MS_RDONLY) return true;
    // A short busy spell (a reader starting up) is worth a few tries before the user is told.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | restoreFlags, nullptr) == 0)
            return true;
        if (errno != EBUSY) return false;
        usleep(50 * 1000);
    }
    return false;
}

bool FatVolume::OpenFolder(const std::string&) { return false; }

void FatVolume::CloseFolder() {}

bool FatVolume::ReadBootSector() {
    uint8_t sector[2048];
    BytesPerSector = 512;
    if (!ReadSectors(0, 1, sector)) return false;
    Geometry g{};
    if (!readGeometry(sector, 512, g)) return false;
    // A volume larger than what holds it is not this volume's boot sector (or a damaged one):
    // its FAT would be read from, and its folders written to, places that are something else.
    const int64_t deviceBytes = device_.size();
    if (deviceBytes <= 0 || static_cast<uint64_t>(g.totalSectors) * g.bytesPerSector >
                                static_cast<uint64_t>(deviceBytes))
        return false;
    BytesPerSector = g.bytesPerSector;
    SectorsPerCluster = g.sectorsPerCluster;
    NumberOfFats = g.fats;
    Media = g.media;
    SectorsPerFat = g.sectorsPerFat;
    FirstFatSector = g.reserved;
    FirstDataSector = static_cast<uint32_t>(g.firstDataSector);
    TotalSectors = g.totalSectors;
    ClusterBytes = static_cast<uint32_t>(SectorsPerCluster) * BytesPerSector;
    ClusterCount = g.clusterCount;
    RootSectors = static_cast<uint16_t>(g.rootSectors);
    if (g.fat32Layout) {
        Type = FatType::Fat32;
        limits_ = kFat32Limits;
        RootStart = le32(sector + kBootRootCluster);
        Kind = platform::FsFat32;
    } else {
        Type = ClusterCount < kFat12MaxClusters ? FatType::Fat12 : FatType::Fat16;
        limits_ = Type == FatType::Fat12 ? kFat12Limits : kFat16Limits;
        RootStart = g.reserved + g.fats * g.sectorsPerFat;
        Kind = platform::FsFat;
    }
    // The FAT must have an entry for every cluster of the volume.
    const uint64_t entries = static_cast<uint64_t>(ClusterCount) + kFirstDataCluster;
    const uint64_t needed = Type == FatType::Fat12   ? (entries * 3 + 1) / 2
                            : Type == FatType::Fat16 ? entries * 2
                                                     : entries * 4;
    return static_cast<uint64_t>(SectorsPerFat) * BytesPerSector >= needed;
}

bool FatVolume::ReadFat() {
    Fat.assign(static_cast<size_t>(SectorsPerFat) * BytesPerSector, 0);
    if (!ReadSectors(FirstFatSector, SectorsPerFat, Fat.data())) return false;
    // The first entry repeats the media byte: a FAT read from anywhere else does not.
    if (Fat[0] != Media) return false;
    // Every copy must be the same: copies that differ mean a half-written FAT or a boot sector
    // that counts the FATs wrongly (and so places the folders wrongly).
    std::vector<uint8_t> copy(Fat.size());
    for (uint32_t n = 1; n < NumberOfFats; ++n)
        if (!ReadSectors(FirstFatSector + n * SectorsPerFat, SectorsPerFat, copy.data()) || copy != Fat)
            return false;
    return true;
}

uint64_t FatVolume::ClusterSector(uint32_t cluster) const {
    return static_cast<uint64_t>(cluster - kFirstDataCluster) * SectorsPerCluster + FirstDataSector;
}

std::vector<uint32_t> FatVolume::Chain(uint32_t firstCluster) const {
    std::vector<uint32_t> chain;
    std::unordered_set<uint32_t> seen;
    uint32_t cluster = firstCluster;
    while (cluster <= limits_.firstReserved) {
        // A link to cluster 0 or 1, past the last cluster, or back into the chain is broken.
        if (!IsDataCluster(cluster) || !seen.insert(cluster).second) return {};
        chain.push_back(cluster);
        cluster = NextCluster(cluster);
    }
    if (cluster <= limits_.badCluster) return {};  // reserved values or a bad cluster
    return chain;
}

bool FatVolume::FatIsConsistent() const {
    for (uint32_t c = kFirstDataCluster; c < kFirstDataCluster + ClusterCount; ++c) {
        const uint32_t next = NextCluster(c);
        if (next == 0 || next >= limits_.firstReserved) continue;  // free, reserved, bad, end
        if (!IsDataCluster(next)) return false;
    }
    return true;
}

}  // namespace vx::wipe
