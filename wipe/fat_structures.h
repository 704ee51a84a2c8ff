#pragma once
// The on-disk structures of FAT12, FAT16 and FAT32 volumes, named once: the boot sector (BIOS
// parameter block), the 32-byte directory entry and the long-name entry, with the values the
// deleted-name wipe reads and writes.
#include <cstddef>
#include <cstdint>

namespace vx::wipe::fat {

// ---- boot sector: byte offsets ----
constexpr size_t kBootJump = 0;               // 3 bytes: EB xx 90 or E9 xx xx
constexpr size_t kBootOemName = 3;            // 8 bytes ("EXFAT   " on exFAT, "NTFS    " on NTFS)
constexpr size_t kBootBytesPerSector = 11;    // 16-bit
constexpr size_t kBootSectorsPerCluster = 13; // 8-bit
constexpr size_t kBootReservedSectors = 14;   // 16-bit: the first FAT sector
constexpr size_t kBootNumberOfFats = 16;      // 8-bit
constexpr size_t kBootRootEntryCount = 17;    // 16-bit, 0 on FAT32
constexpr size_t kBootTotalSectors16 = 19;    // 16-bit, 0 when the 32-bit field holds it
constexpr size_t kBootMedia = 21;             // 8-bit
constexpr size_t kBootSectorsPerFat16 = 22;   // 16-bit, 0 on FAT32
constexpr size_t kBootTotalSectors32 = 32;    // 32-bit
constexpr size_t kBootSectorsPerFat32 = 36;   // 32-bit (FAT32)
constexpr size_t kBootRootCluster = 44;       // 32-bit (FAT32)
constexpr size_t kBootSignature = 510;        // 0x55 0xAA
constexpr size_t kBootSectorMinimum = 512;

// Below this many clusters a volume is FAT12, below kFat16MaxClusters FAT16 (published format).
constexpr uint32_t kFat12MaxClusters = 4085;
constexpr uint32_t kFat16MaxClusters = 65525;
constexpr uint32_t kFirstDataCluster = 2;

// FAT maximum, first reserved value (from here on a value ends or marks a chain), bad cluster.
struct FatLimits {
    uint32_t maximum;
    uint32_t firstReserved;
    uint32_t badCluster;
};
constexpr FatLimits kFat12Limits{0xFFF, 0xFF0, 0xFF7};
constexpr FatLimits kFat16Limits{0xFFFF, 0xFFF0, 0xFFF7};
constexpr FatLimits kFat32Limits{0x0FFFFFFF, 0x0FFFFFF0, 0x0FFFFFF7};
constexpr uint32_t kFat32EntryMask = 0x0FFFFFFF;  // the top four bits of a FAT32 entry are kept

// ---- directory entry (DIR_ENT): 32 bytes ----
constexpr size_t kDirEntrySize = 32;
constexpr size_t kDirName = 0;              // 8 bytes, blank padded
constexpr size_t kDirExtension = 8;         // 3 bytes, blank padded
constexpr size_t kDirAttributes = 11;       // 8-bit
constexpr size_t kDirFirstClusterHigh = 20; // 16-bit (FAT32)
constexpr size_t kDirFirstClusterLow = 26;  // 16-bit
constexpr size_t kDirFileSize = 28;         // 32-bit

constexpr uint8_t kDirEndMarker = 0x00;   // first byte: no entry follows
constexpr uint8_t kDirDeleted = 0xE5;     // first byte: the entry was deleted
constexpr uint8_t kDirKanjiE5 = 0x05;     // first byte: a live name that begins with 0xE5

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;   // read-only | hidden | system | volume label
constexpr uint8_t kAttrLongNameMask = 0x3F;

// ---- long-name entry (LFN): 32 bytes, in front of the short entry it names ----
constexpr size_t kLfnOrdinal = 0;      // sequence number, 0x40 on the last (first stored) entry
constexpr size_t kLfnName1 = 1;        // 5 UTF-16 units
constexpr size_t kLfnAttributes = 11;  // kAttrLongName
constexpr size_t kLfnChecksum = 13;    // checksum of the short name
constexpr size_t kLfnName2 = 14;       // 6 UTF-16 units
constexpr size_t kLfnName3 = 28;       // 2 UTF-16 units
constexpr uint8_t kLfnLastEntry = 0x40;

inline bool isLongNameEntry(const uint8_t* entry) {
    return (entry[kDirAttributes] & kAttrLongNameMask) == kAttrLongName;
}

}  // namespace vx::wipe::fat
