#include "wipe/ntfs_post_pass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/volumes.h"
#include "wipe/engine.h"
#include "wipe/file_shred.h"
#include "wipe/folder_removal.h"
#include "wipe/free_space.h"
#include "wipe/jobs.h"
#include "wipe/made_folder.h"

namespace vx::wipe {
namespace {

constexpr uint64_t kMiB = 1048576;

std::string withCaption(const std::string& root) {
    return "Bereinige Dateisystemstruktur Laufwerk " + root;
}

// Opens a new file and unlinks it at once: it keeps its file record while it is open and is gone
// when it is closed.
bool openDeleteOnClose(platform::File& file, const std::string& path) {
    if (!file.open(path, O_RDWR | O_CREAT | O_EXCL, platform::WriteMode::Unbuffered)) return false;
    unlink(path.c_str());
    return true;
}

// Takes `length` bytes of real space for the reserve file: a file whose end is only set would be a
// hole here. Where the file system cannot allocate without writing (ntfs-3g), the space is taken by
// writing zeros in large blocks; the C library's stand-in writes one byte per block through FUSE,
// which is many times slower. False when the space could not be taken whole.
bool takeReserveSpace(CVXShredder& engine, platform::File& reserve, uint64_t length,
                      const std::string& caption) {
    if (::fallocate(reserve.fd(), 0, 0, static_cast<off_t>(length)) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    uint64_t done = 0;
    for (unsigned chunks = 0; done < length && !StopRequested(); ++chunks) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(length - done, kPatternBufferSize));
        if (!reserve.writeAll(engine.PatternBuffer(0), chunk)) break;
        done += chunk;
        if (chunks % 64 == 0 || done == length)
            engine.ReportProgress(caption, length, done, static_cast<uint32_t>(done * 100 / length));
    }
    return done == length;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int32_t FillMftRecords(CVXShredder& engine, const platform::Volume& volume, uint32_t blockLength,
                       uint32_t count, int32_t method) {
    CShredderInfo& info = engine.Info();
    count = std::min<uint32_t>(count, 100);
    const std::string folder = FreeSpaceTempFolder(volume);
    if (folder.empty()) return SHRED_FAILED;
    DeleteFolder(&engine, folder, true, true);
    // The files go into the folder as it was made, whatever its name leads to meanwhile.
    const Descriptor folderFd = MakeJobFolder(AT_FDCWD, folder, volume.mountDevice,
                                              OwnersMappedOn(volume.fileSystemKind));
    if (!folderFd.ok()) return SHRED_FAILED;

    platform::WipeTarget* previous = info.CurrentHandle;
    std::vector<platform::File> held;
    held.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        held.emplace_back();
        platform::File& file = held.back();
        if (!openDeleteOnClose(file, PathBelowFolder(folderFd.get(), MakeRandomName(10, 3, k)))) {
            held.pop_back();
            break;
        }
        info.CurrentHandle = &file;
        engine.WriteWithMethodSynced(blockLength, method);
        engine.ReportProgress(withCaption(volume.mountPoint), 100, k + 1, (k + 1) * 100 / count);
        if (StopRequested()) break;
    }
    // All are closed together, so every one of them held a record of its own at the same time.
    held.clear();
    info.CurrentHandle = previous;
    DeleteFolder(&engine, folder, true, true);
    return SHRED_OK;
}

int32_t RunNtfsPostPass(CVXShredder& engine, const std::string& root, int32_t method) {
    CShredderInfo& info = engine.Info();
    platform::Volume volume;
    if (!FreeSpaceVolume(root, volume) || volume.fileSystemKind != platform::FsNtfs)
        return SHRED_OK;
    uint64_t total = 0, free = 0, available = 0;
    uint32_t cluster = 0;
    if (!platform::querySpace(volume.mountPoint, total, free, available, &cluster)) {
        ReportSystemError(errno);
        return SHRED_OK;
    }

    engine.RefillRandomBuffer();
    FillMftRecords(engine, volume, 4096, 50, 0);
    const std::string folder = FreeSpaceTempFolder(volume);
    if (folder.empty()) return SHRED_OK;
    DeleteFolder(&engine, folder, true, true);

    // The reserve: all but 1 MiB of the free space in one file, so that the free-space wipe that
    // follows has only the last MiB to write.
    platform::File reserve;
    if (!openDeleteOnClose(reserve, parentOf(folder) + "/SHUGTEMP")) return SHRED_OK;
    if (free > kMiB && !takeReserveSpace(engine, reserve, free - kMiB, withCaption(volume.mountPoint)))
        reserve.truncate(free - kMiB);  // the inner free-space wipe then covers the rest
    reserve.seek(0, SEEK_SET);
    platform::WipeTarget* previous = info.CurrentHandle;
    info.CurrentHandle = &reserve;
    if (free > 2 * kMiB) engine.WriteWithMethodSynced(static_cast<uint32_t>(kMiB), method);
    info.CurrentHandle = previous;

    const int32_t freeSpace = info.FreeSpace;
    info.FreeSpace = 1;
    const int32_t inner = WipeFreeSpace(engine, volume.mountPoint, 0);
    info.FreeSpace = freeSpace;
    reserve.close();

    engine.RefillRandomBuffer();
    FillMftRecords(engine, volume, 4096, 50, 1);
    DeleteFolder(&engine, folder, true, true);
    // The inner wipe has told the caller what went wrong (a write or sync that failed, fillers
    // that stayed); calling the pass done would hide it.
    return inner == SHRED_FAILED ? SHRED_FAILED : SHRED_OK;
}

VX_REGISTER_JOB(JobKind::NtfsPostPass, RunNtfsPostPass);

}  // namespace vx::wipe
