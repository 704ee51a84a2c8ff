#include "wipe/ntfs_name_wipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "platform/files.h"
#include "wipe/engine.h"
#include "wipe/folder_removal.h"
#include "wipe/jobs.h"
#include "wipe/le_bytes.h"
#include "wipe/made_folder.h"
#include "wipe/raw_io.h"

namespace vx::wipe {
namespace {

// Boot sector and record fields of NTFS.
constexpr size_t kBootBytesPerSector = 0x0B;
constexpr size_t kBootSectorsPerCluster = 0x0D;
constexpr size_t kBootMftCluster = 0x30;
constexpr size_t kBootClustersPerRecord = 0x40;
constexpr size_t kRecordUsaOffset = 0x04;
constexpr size_t kRecordUsaCount = 0x06;
constexpr size_t kRecordFirstAttribute = 0x14;
constexpr size_t kRecordBytesInUse = 0x18;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;
constexpr size_t kAttrLength = 0x04;
constexpr size_t kAttrNonResident = 0x08;
constexpr size_t kAttrNameLength = 0x09;
constexpr size_t kAttrRunsOffset = 0x20;
constexpr size_t kAttrAllocatedSize = 0x28;
constexpr size_t kAttrDataSize = 0x30;
constexpr size_t kAttrInitializedSize = 0x38;
constexpr size_t kNameZeros = 233;

// Decodes a run list into {byte offset, byte length} pairs; sparse runs are left out.
bool decodeRuns(const uint8_t* p, const uint8_t* end, uint32_t cluster,
                std::vector<std::pair<uint64_t, uint64_t>>& runs) {
    int64_t lcn = 0;
    while (p < end && *p != 0) {
        const unsigned lengthBytes = *p & 0x0F, offsetBytes = *p >> 4;
        if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8 || p + 1 + lengthBytes + offsetBytes > end)
            return false;
        ++p;
        uint64_t length = 0;
        for (unsigned i = 0; i < lengthBytes; ++i) length |= static_cast<uint64_t>(p[i]) << (8 * i);
        p += lengthBytes;
        if (offsetBytes > 0) {
            uint64_t delta = 0;
            for (unsigned i = 0; i < offsetBytes; ++i) delta |= static_cast<uint64_t>(p[i]) << (8 * i);
            if (offsetBytes < 8 && (p[offsetBytes - 1] & 0x80)) delta |= ~uint64_t{0} << (8 * offsetBytes);
            lcn += static_cast<int64_t>(delta);
            if (lcn < 0) return false;
            runs.emplace_back(static_cast<uint64_t>(lcn) * cluster, length * cluster);
        }
        p += offsetBytes;
    }
    return true;
}

// The sizes of the boot sector; false when it is no NTFS boot sector or a damaged one.
bool parseBootSector(const uint8_t* boot, NtfsMftLayout& out) {
    if (std::memcmp(boot + 3, "NTFS    ", 8) != 0) return false;
    out = NtfsMftLayout{};
    out.BytesPerSector = le16(boot + kBootBytesPerSector);
    const uint8_t spc = boot[kBootSectorsPerCluster];
    // Above 0x80 the byte is a negative power of two; a shift past 31 bits is a damaged sector.
    const uint32_t sectorsPerCluster = spc <= 0x80 ? spc : (256 - spc) < 32 ? 1u << (256 - spc) : 0;
    out.BytesPerCluster = out.BytesPerSector * sectorsPerCluster;
    const int8_t perRecord = static_cast<int8_t>(boot[kBootClustersPerRecord]);
    out.BytesPerRecord = perRecord > 0 ? static_cast<uint32_t>(perRecord) * out.BytesPerCluster
                                       : (perRecord > -31 ? 1u << -perRecord : 0);
    return out.BytesPerSector >= 256 && out.BytesPerCluster != 0 && out.BytesPerRecord >= 256 &&
           out.BytesPerRecord <= 65536 && out.BytesPerRecord % out.BytesPerSector == 0;
}

bool readLayoutOnce(int fd, NtfsMftLayout& out) {
    uint8_t boot[512];
    if (!ReadFully(fd, 0, boot, sizeof boot) || !parseBootSector(boot, out)) return false;
    const uint64_t mftOffset = le64(boot + kBootMftCluster) * out.BytesPerCluster;

    std::vector<uint8_t> record(out.BytesPerRecord);
    if (!ReadFully(fd, mftOffset, record.data(), record.size())) return false;
    if (std::memcmp(record.data(), "FILE", 4) != 0 ||
        !ApplyNtfsFixups(record.data(), record.size(), out.BytesPerSector))
        return false;
    const uint32_t inUse = std::min<uint32_t>(le32(record.data() + kRecordBytesInUse), out.BytesPerRecord);
    size_t at = le16(record.data() + kRecordFirstAttribute);
    while (at + 16 <= inUse) {
        const uint8_t* a = record.data() + at;
        const uint32_t type = le32(a);
        const uint32_t length = le32(a + kAttrLength);
        if (type == kAttrEnd || length < 16 || at + length > inUse) break;
        if (type == kAttrData && a[kAttrNameLength] == 0) {
            if (!a[kAttrNonResident] || length < kAttrInitializedSize + 8) return false;
            out.AllocatedSize = le64(a + kAttrAllocatedSize);
            out.DataSize = le64(a + kAttrDataSize);
            out.ValidDataLength = le64(a + kAttrInitializedSize);
            return decodeRuns(a + le16(a + kAttrRunsOffset), a + length, out.BytesPerCluster, out.Runs) &&
                   !out.Runs.empty();
        }
        at += length;
    }
    return false;
}

}  // namespace

bool ApplyNtfsFixups(uint8_t* record, size_t size, uint32_t bytesPerSector) {
    const uint16_t usaOffset = le16(record + kRecordUsaOffset);
    const uint16_t usaCount = le16(record + kRecordUsaCount);
    if (bytesPerSector < 256 || usaCount == 0 || usaCount - 1u != size / bytesPerSector ||
        usaOffset + usaCount * 2u > size)
        return false;
    const uint8_t* usa = record + usaOffset;
    for (uint16_t i = 1; i < usaCount; ++i) {
        uint8_t* check = record + i * bytesPerSector - 2;
        if (check[0] != usa[0] || check[1] != usa[1]) return false;
        check[0] = usa[2 * i];
        check[1] = usa[2 * i + 1];
    }
    return true;
}

bool ReadNtfsMftLayoutThroughMount(int rootFd, NtfsMftLayout& out) {
    uint8_t boot[512];
    const int fd = openat(rootFd, "$Boot", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = ReadFully(fd, 0, boot, sizeof boot);
    const int err = errno;
    close(fd);
    if (!read) {
        errno = err;
        return false;
    }
    struct stat mft {};
    if (!parseBootSector(boot, out)) {
        errno = EINVAL;
        return false;
    }
    if (fstatat(rootFd, "$MFT", &mft, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(mft.st_mode) || mft.st_size <= 0) {
        errno = EINVAL;
        return false;
    }
    // The table's initialised length follows its size: records are initialised as they are
    // added.
    out.DataSize = out.ValidDataLength = static_cast<uint64_t>(mft.st_size);
    out.AllocatedSize = std::max<uint64_t>(out.DataSize, static_cast<uint64_t>(mft.st_blocks) * 512);
    return true;
}

bool ReadNtfsMftLayout(int fd, NtfsMftLayout& out) {
    // The file system may be rewriting the record at this moment (a torn read fails its check).
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (readLayoutOnce(fd, out)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

namespace {

std::string NtfsNameFolderLeaf(uint32_t number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%04X", number);
    return kNtfsNameFolderPrefix + std::string(suffix);
}

std::string NtfsNameFileLeaf(uint32_t number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08X", number);
    return std::string(kNameZeros, '0') + suffix;
}

}  // namespace

std::string NtfsNameFolder(const std::string& root, uint32_t number) {
    std::string base = root;
    if (base.empty() || base.back() != '/') base += '/';
    return base + NtfsNameFolderLeaf(number);
}

std::string NtfsNameFile(const std::string& folder, uint32_t number) {
    return folder + "/" + NtfsNameFileLeaf(number);
}

int32_t WipeNtfsFileNames(CVXShredder& engine, const std::string& root, const std::string& device) {
    // The folders are made in the root as opened here and then used only through their own
    // descriptors: a folder moved or swapped for a link meanwhile (the root is open to every
    // user of the volume) cannot lead the files elsewhere or hide them from the clean-up.
    const Descriptor rootFd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat rootStat {};
    if (!rootFd.ok() || fstat(rootFd.get(), &rootStat) != 0) {
        const int err = errno;
        ReportSystemError(err);
        engine.ReportError("Das Laufwerk " + root + " ist nicht zugänglich: " + platform::errorText(err),
                           1, SHRED_FAILED);
        return -1;
    }
    // The table's length comes from the device where the caller may read it; an ordinary user
    // asks the mount instead (ntfs-3g answers everyone).
    platform::File volume;
    if (!device.empty()) volume.open(device, O_RDONLY);
    const bool viaDevice = volume.isOpen();
    int syncError = 0;
    auto readLayout = [&](NtfsMftLayout& out) {
        if (!viaDevice) return ReadNtfsMftLayoutThroughMount(rootFd.get(), out);
        // A kernel file system keeps the table's own record in memory until it syncs.
        if (platform::syncFileSystem(rootFd.get()) != 0 && syncError == 0) syncError = errno;
        return syncError == 0 && ReadNtfsMftLayout(volume.fd(), out);
    };
    NtfsMftLayout layout;
    if (!readLayout(layout)) {
        const int err = syncError != 0 ? syncError : errno;
        engine.ReportError("Die Dateisystemstruktur(MFT) von " + root +
                               " kann nicht gelesen werden; die gelöschten Dateinamen sind nicht "
                               "überschrieben: " + platform::errorText(err),
                           1, SHRED_FAILED);
        return -1;
    }
    const uint64_t records = std::max<uint64_t>(1, layout.ValidDataLength / layout.BytesPerRecord);
    // The file system may first hand out the reserved but never initialised records behind the
    // valid data (they never held a name), so the valid data length can grow while freed records
    // still keep old names. Only growth past the table's reserved size shows that every free
    // record was taken.
    const uint64_t remembered = std::max(layout.ValidDataLength, layout.AllocatedSize);
    // Creating as many files as the table can hold must make it grow; a table that seems not to
    // grow means its length is not read right, and the loop must not run on forever.
    const uint64_t limit = remembered / layout.BytesPerRecord + 2 * kNtfsFilesPerFolder;

    int32_t result = 0;
    bool grown = false;
    uint32_t created = 0;
    std::vector<std::string> folders;
    std::vector<Descriptor> folderFds;
    auto fail = [&](const std::string& text) {
        engine.ReportError(text, 1, SHRED_FAILED);
        result = -1;
    };
    // Running out of memory must not leave the files behind: the removal below still runs.
    try {
        for (uint32_t i = 0;; ++i) {
            if (i % kNtfsFilesPerFolder == 0) {
                const std::string folder = NtfsNameFolder(root, i / kNtfsFilesPerFolder);
                const std::string leaf = NtfsNameFolderLeaf(i / kNtfsFilesPerFolder);
                DeleteFolder(&engine, folder, true, true);
                int err = 0;
                // NTFS keeps no Linux owners: a mount with uid= shows its owner on everything.
                Descriptor made = MakeJobFolder(rootFd.get(), leaf, rootStat.st_dev, true, &err);
                if (!made.ok()) {
                    ReportSystemError(err);
                    if (err == EXDEV || err == EPERM || err == ENOTEMPTY)
                        // Not the folder just made: nothing in it is this job's to write or delete.
                        fail("Der Ordner " + folder + " ist nicht der eben angelegte");
                    else
                        fail("Der Ordner " + folder + " kann nicht angelegt werden: " +
                             platform::errorText(err));
                    break;
                }
                folders.push_back(folder);
                folderFds.push_back(std::move(made));
            }
            const int fd = openat(folderFds.back().get(), NtfsNameFileLeaf(i).c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                const int err = errno;
                ReportSystemError(err);
                fail("Die Datei " + NtfsNameFile(folders.back(), i) + " kann nicht angelegt werden: " +
                     platform::errorText(err));
                break;
            }
            close(fd);
            ++created;
            if (created % kNtfsVolumeDataInterval != 0) continue;
            NtfsMftLayout now;
            const bool read = readLayout(now);
            const int readError = errno;
            if (StopRequested()) break;
            engine.ReportProgress("Dateinamen", records, created,
                                  static_cast<uint32_t>(std::min<uint64_t>(uint64_t{created} * 100 / records, 100)));
            if (!read) {
                // Without the table's length the wipe cannot tell whether it is complete.
                if (syncError == 0)
                    fail("Die Dateisystemstruktur(MFT) von " + root + " kann nicht gelesen werden: " +
                         platform::errorText(readError));
                result = -1;
                break;
            }
            if (now.ValidDataLength > remembered) {
                grown = true;
                break;
            }
            if (created >= limit) {
                fail("Die Dateisystemstruktur(MFT) von " + root +
                     " wächst nicht; die gelöschten Dateinamen sind nicht sicher überschrieben");
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        engine.ReportError(folders.empty() ? root : folders.back(), 1, SHRED_FAILED);
        result = -1;
    }
    if (grown && syncError == 0) {
        result = 0;
        engine.ReportProgress("Dateinamen", 0, 0, 100);
    }

    engine.ReportProgress("Lösche temporäre Daten", 0, 0, 0);
    uint32_t deleted = 0;
    for (size_t f = 0; f < folders.size(); ++f) {
        // A folder without a descriptor (memory ran out on the way) never received a file.
        if (f >= folderFds.size()) {
            DeleteFolder(&engine, folders[f], true, true);
            continue;
        }
        const uint32_t first = static_cast<uint32_t>(f) * kNtfsFilesPerFolder;
        const uint32_t end = std::min<uint32_t>(first + kNtfsFilesPerFolder, created);
        for (uint32_t n = first; n < end; ++n) {
            if (unlinkat(folderFds[f].get(), NtfsNameFileLeaf(n).c_str(), 0) == 0) ++deleted;
            if (!StopRequested())
                engine.ReportProgress("Lösche temporäre Daten", 0, 0,
                                      created ? static_cast<uint32_t>(uint64_t{deleted} * 100 / created) : 100);
        }
        // Whatever else came into the folder it made is the job's as well; then its name goes
        // (a link put in its place is removed as a link).
        DeleteFolderContentsAt(&engine, folderFds[f].get(), folders[f], true);
        DeleteFolder(&engine, folders[f], true, true);
    }
    if (!StopRequested()) engine.ReportProgress("Lösche temporäre Daten", 0, 0, 100);
    // The names written over the old ones count only once they are on the medium.
    if (platform::syncFileSystem(rootFd.get()) != 0 && syncError == 0) syncError = errno;
    if (syncError != 0)
        fail("Die Dateisystemstruktur(MFT) von " + root +
             " konnte nicht auf das Laufwerk geschrieben werden (Synchronisieren fehlgeschlagen): " +
             platform::errorText(syncError));
    return StopRequested() ? SHRED_STOPPED : result;
}

}  // namespace vx::wipe
