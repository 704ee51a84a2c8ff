#pragma once
// The deleted-name wipe of NTFS volumes: empty files with long names are created until every free
// record of the master file table has been reused (the table's valid data length grows), then
// they are removed again. The valid data length is read from the volume itself, read-only: the
// boot sector and the master file table's own record through the block device or image file, or,
// where the caller may not read those, as the mount shows it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vx::wipe {

class CVXShredder;

constexpr const char* kNtfsNameFolderPrefix = "~SUERM.";
constexpr uint32_t kNtfsFilesPerFolder = 3000;
constexpr uint32_t kNtfsVolumeDataInterval = 20;  // files between two reads of the table's length

// Where the master file table lies and how much of it is in use.
struct NtfsMftLayout {
    uint32_t BytesPerSector = 0;
    uint32_t BytesPerCluster = 0;
    uint32_t BytesPerRecord = 0;
    uint64_t ValidDataLength = 0;  // initialised bytes of the table
    uint64_t DataSize = 0;
    uint64_t AllocatedSize = 0;    // bytes reserved for the table on the volume
    // The table's runs as {byte offset on the volume, byte length}, in order.
    std::vector<std::pair<uint64_t, uint64_t>> Runs;
};

// Reads the boot sector and record 0 of the table from an open volume device (offset 0 = the
// volume's first byte). False when the volume is no NTFS volume or the record is damaged.
bool ReadNtfsMftLayout(int fd, NtfsMftLayout& out);

// The same sizes as ntfs-3g shows them to every user of the mount (`rootFd` its root): the boot
// sector from "$Boot", the table's size and allocation from "$MFT"; no runs. For a caller who
// may not read the device. False with errno set.
bool ReadNtfsMftLayoutThroughMount(int rootFd, NtfsMftLayout& out);

// Applies the update sequence of a multi-sector record in place; false when a sector's check
// value does not match (a torn or damaged record).
bool ApplyNtfsFixups(uint8_t* record, size_t size, uint32_t bytesPerSector);

// Name of the i-th folder ("<root>~SUERM.0000") and of file n in it (233 "0" and eight digits).
std::string NtfsNameFolder(const std::string& root, uint32_t number);
std::string NtfsNameFile(const std::string& folder, uint32_t number);

// `root` is the mount point (with "/"), `device` what holds the volume's bytes (may be empty).
// 0, -1 or 600; every failure is also told through the error callback.
int32_t WipeNtfsFileNames(CVXShredder& engine, const std::string& root, const std::string& device);

}  // namespace vx::wipe
