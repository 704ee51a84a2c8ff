#include "wipe/free_space.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "platform/disk_quota.h"
#include "platform/files.h"
#include "platform/fs_reserve.h"
#include "platform/termination_signals.h"
#include "platform/volumes.h"
#include "wipe/engine.h"
#include "wipe/file_shred.h"
#include "wipe/folder_removal.h"
#include "wipe/free_space_sizing.h"
#include "wipe/jobs.h"
#include "wipe/made_folder.h"
#include "wipe/overwrite_notice.h"

namespace vx::wipe {
namespace {

constexpr uint32_t kBlock = kPatternBufferSize;
constexpr int32_t kFastMode = 102;
// Free space a complete fill may leave, in allocation units: the last few a file system keeps for
// the metadata of the fillers themselves.
constexpr uint64_t kFillSlackUnits = 16;

std::string format1(const char* pattern, const std::string& a) {
    std::string out = pattern;
    out.replace(out.find("%s"), 2, a);
    return out;
}

std::string format2(const char* pattern, const std::string& a, const std::string& b) {
    return format1(format1(pattern, a).c_str(), b);
}

bool isWritableFolderOn(const std::string& folder, dev_t device) {
    struct stat st {};
    return !folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_dev == device && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// One filler being written: where its blocks go and how far the whole fill has come.
struct FillProgress {
    CVXShredder& engine;
    std::string caption;
    uint64_t totalFree = 0;
    uint64_t done = 0;  // bytes written by all passes; the free space is done after `passes` of them
    uint64_t passes = 1;
    // The errno of a write that failed for another reason than a full volume (EIO, EROFS, a
    // quota ...): the fill cannot be complete then. 0 while every refusal meant "full".
    int writeError = 0;
    // The errno of the first sync that failed: what was written may never have reached the
    // medium, and the blocks may keep what they held.
    int syncError = 0;

    void noteSync(bool ok, int error) {
        if (!ok && syncError == 0) syncError = error != 0 ? error : EIO;
    }

    void report() {
        const uint64_t covered = done / std::max<uint64_t>(passes, 1);
        const uint64_t percent = totalFree == 0 ? 100 : std::min<uint64_t>(100, covered * 100 / totalFree);
        engine.ReportProgress(caption, totalFree, covered, static_cast<uint32_t>(percent));
    }
};

// Writes blocks from the file's current position until `limit` bytes are written or the volume
// takes no more. A block the volume refuses for lack of space is tried again one allocation unit
// shorter from the same place; the fill ends when less than one unit is left to try. Any other
// failure ends it at once with progress.writeError set: a disk that reports an I/O error is not
// full, and calling it filled would pass over what it still holds. Returns the bytes written and
// leaves the last block length tried in `block`.
uint64_t FillBlocks(platform::File& file, uint64_t limit, uint32_t& block, uint32_t unit,
                    const std::function<int32_t(uint32_t)>& writeBlock, FillProgress& progress,
                    const std::string& fillerPath) {
    uint64_t written = 0;
    while (written < limit && block >= unit && block > 0) {
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(block, limit - written));
        const int64_t start = file.position();
        const int32_t result = writeBlock(length);
        if (result == SHRED_WRITE_FAILED) {
            const int error = file.lastError();
            if (error != 0 && error != ENOSPC) {
                progress.writeError = error;
                break;
            }
            // A partial write may have moved the position; the shorter retry starts where this
            // block started.
            if (start >= 0) file.seek(start, SEEK_SET);
            block = block > unit ? block - unit : 0;
            continue;
        }
        written += length;
        progress.done += length;
        progress.report();
        if (result == SHRED_VERIFY_MISMATCH)
            progress.engine.ReportError(fillerPath, 0, SHRED_VERIFY_MISMATCH);
        if (StopRequested()) break;
    }
    return written;
}

// The passes after the first over the `length` bytes the first pass gave the filler from `start`,
// each one synced to the medium before the next: a drive's write cache would otherwise merge the
// passes, and the method would have done one of them. The first pass is synced here too; the last
// one is left to the caller's sync. Overwriting what the file holds allocates nothing, so a volume
// that refuses it as full copies on write: the fill goes on without the rest of the passes there.
void LaterPasses(CVXShredder& engine, platform::File& file, int64_t start, uint64_t length,
                 int32_t method, FillProgress& progress, const std::string& fillerPath) {
    const uint64_t passes = engine.PassesOf(method);
    const uint32_t blockLength = BlockSizeFor(method);
    for (uint64_t pass = 1; pass < passes && length > 0 && !StopRequested(); ++pass) {
        if (!file.flush()) {
            progress.noteSync(false, file.lastError());
            return;
        }
        if (!file.seek(start, SEEK_SET)) {
            progress.writeError = file.lastError() != 0 ? file.lastError() : EIO;
            return;
        }
        for (uint64_t written = 0; written < length;) {
            const uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(length - written, blockLength));
            const int32_t result = engine.WritePass(block, method, pass);
            if (result == SHRED_WRITE_FAILED) {
                const int error = file.lastError();
                if (error != 0 && error != ENOSPC) progress.writeError = error;
                return;
            }
            if (result == SHRED_VERIFY_MISMATCH)
                progress.engine.ReportError(fillerPath, 0, SHRED_VERIFY_MISMATCH);
            written += block;
            progress.done += block;
            progress.report();
            if (StopRequested()) return;
        }
    }
}

// Writes one filler: `limit` bytes, or with `unbounded` as much as the volume takes.
// Fast mode writes zeros in one sequential pass and a random last 256 KiB: a file whose end is
// merely set would be a hole here, and nothing would reach the medium.
// Returns the bytes written.
uint64_t WriteFiller(CVXShredder& engine, platform::File& file, const std::string& shown,
                     uint64_t limit, uint32_t& block, uint32_t unit, int32_t method,
                     FillProgress& progress) {
    CShredderInfo& info = engine.Info();
    info.CurrentHandle = &file;
    uint64_t written = 0;
    if (method != kFastMode) {
        // The first pass decides how much the volume takes; the others go over just that.
        const int64_t start = file.position();
        written = FillBlocks(file, limit, block, unit,
                             [&](uint32_t length) { return engine.WritePass(length, method, 0); },
                             progress, shown);
        if (start >= 0 && progress.writeError == 0 && !StopRequested())
            LaterPasses(engine, file, start, written, method, progress, shown);
    } else {
        auto writeZeros = [&](uint32_t length) -> int32_t {
            const uint8_t* zeros = engine.PatternBuffer(0);
            if (!zeros) return SHRED_WRITE_FAILED;
            for (uint32_t at = 0; at < length;) {
                const uint32_t chunk = std::min(length - at, kBlock);
                if (chunk == kBlock && length - at >= 2 * kBlock) {
                    const int64_t n = file.writeRepeated(zeros, kBlock, (length - at) / kBlock);
                    if (n <= 0) return SHRED_WRITE_FAILED;
                    at += static_cast<uint32_t>(n);
                    continue;
                }
                if (!file.writeAll(zeros, chunk)) return SHRED_WRITE_FAILED;
                at += chunk;
            }
            return 1;
        };
        written = FillBlocks(file, limit, block, unit, writeZeros, progress, shown);
        const uint64_t tail = std::min<uint64_t>(written, kBlock);
        if (tail > 0 && !StopRequested() && file.seek(static_cast<int64_t>(written - tail), SEEK_SET))
            engine.WriteWithMethod(static_cast<uint32_t>(tail), 1);
    }
    // Direct writes are with the device when they return; the one sync of the volume after the
    // fill takes them from its write cache to the medium, together with every other filler.
    if (!file.direct() && !file.flush()) progress.noteSync(false, file.lastError());
    info.CurrentHandle = nullptr;
    return written;
}

// Taking a free file record formats it, which erases what a deleted file kept inside it. While
// clusters are still free this costs next to no space, so before the fill every free record of the
// file table is taken by an empty file and given back. The sweep ends where the table would have to
// grow: a batch that costs more clusters than its folder entries need. The folder keeps the index
// room these names took, which lets the MFT phase create its files on the full volume later.
void SweepFreeFileRecords(CVXShredder& engine, const std::string& folder, const std::string& root) {
    constexpr int kBatch = 64;
    constexpr uint64_t kIndexBytesPerBatch = 32768;  // 64 short names need far less
    auto freeBytes = [&root]() {
        uint64_t total = 0, free = 0, available = 0;
        return platform::querySpace(root, total, free, available) ? free : 0;
    };
    std::vector<std::string> taken;
    uint64_t before = freeBytes();
    bool more = true;
    while (more && !StopRequested() && taken.size() < 4000000) {
        for (int j = 0; j < kBatch; ++j) {
            const std::string path = JoinPath(folder, "r" + std::to_string(taken.size()));
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                more = false;
                break;
            }
            ::close(fd);
            taken.push_back(path);
        }
        const uint64_t after = freeBytes();
        if (after == 0 || before - std::min(before, after) > kIndexBytesPerBatch) more = false;
        before = after;
        engine.ReportProgress(format2("Bereinige Dateisystemstruktur(MFT) Laufwerk %s - %s", root,
                                      std::to_string(taken.size())),
                              0, 0, 0);
    }
    for (const auto& path : taken) unlink(path.c_str());
}

// The MFT phase: once the clusters are full, NTFS still keeps small files inside their file
// records, so new files written until no record is left overwrite the records of deleted files.
void FillFileRecords(CVXShredder& engine, const std::string& folder, const std::string& root,
                     uint32_t& number, uint32_t lastBlock, int32_t method, FillProgress& progress) {
    CShredderInfo& info = engine.Info();
    auto nextFile = [&](platform::File& file) {
        const std::string path = JoinPath(folder, MakeRandomName(10, 3, ++number));
        return file.open(path, O_RDWR | O_CREAT | O_EXCL, platform::WriteMode::WriteThrough);
    };
    // Writes blocks of `length` until one fails, then shorter blocks after each failure down to
    // nothing; returns the longest block that was written (0 when none was). Halving, not one
    // byte at a time: a record holds some hundred bytes, and every failed write is a round trip
    // through the file system.
    // One block with every pass of the method, each pass on the medium before the next.
    auto writeRecordBlock = [&](platform::File& file, uint32_t length, int64_t start) -> int32_t {
        int32_t outcome = 1;
        const uint64_t passes = engine.PassesOf(method);
        for (uint64_t pass = 0; pass < passes; ++pass) {
            if (pass > 0 && !file.flush()) {
                progress.noteSync(false, file.lastError());
                return SHRED_WRITE_FAILED;
            }
            if (pass > 0 && !file.seek(start, SEEK_SET)) return SHRED_WRITE_FAILED;
            const int32_t result = engine.WritePass(length, method, pass);
            if (result == SHRED_WRITE_FAILED) return result;
            if (result != 1) outcome = result;
        }
        return outcome;
    };
    auto fillRecord = [&](platform::File& file, uint32_t length, bool& wroteAny) {
        uint32_t longest = 0;
        info.CurrentHandle = &file;
        while (length > 0 && !StopRequested()) {
            const int64_t start = file.position();
            const int32_t result = start < 0 ? SHRED_WRITE_FAILED : writeRecordBlock(file, length, start);
            if (result == 1) {
                wroteAny = true;
                longest = std::max(longest, length);
                continue;
            }
            if (start >= 0) file.seek(start, SEEK_SET);
            length /= 2;
        }
        // A record file that never reached the medium did not overwrite the record it took.
        if (wroteAny && !file.flush()) progress.noteSync(false, file.lastError());
        info.CurrentHandle = nullptr;
        return longest;
    };

    platform::File first;
    if (nextFile(first)) {
        bool wroteAny = false;
        fillRecord(first, lastBlock, wroteAny);
        first.close();
    }

    uint32_t length = 4096;
    while (info.FreeSpace != 0 && !StopRequested()) {
        platform::File file;
        if (!nextFile(file)) break;
        const std::string name = file.path().substr(file.path().rfind('/') + 1);
        engine.ReportProgress(
            format2("Bereinige Dateisystemstruktur(MFT) Laufwerk %s - %s", root, name), 0, 0, 0);
        bool wroteAny = false;
        const uint32_t longest = fillRecord(file, length, wroteAny);
        file.close();
        if (!wroteAny) break;
        length = longest;
    }
}

}  // namespace

bool FreeSpaceVolume(const std::string& path, platform::Volume& volume, int* error) {
    if (error) *error = 0;
    if (path.empty() || path[0] != '/') return false;
    // The nearest existing folder decides, as for a drive root given with a folder that is gone;
    // a path the caller may not look into names no volume (walking past it would name another).
    std::string probe = path;
    for (struct stat st {}; stat(probe.c_str(), &st) != 0;) {
        if (errno != ENOENT && errno != ENOTDIR) {
            if (error) *error = errno;
            return false;
        }
        const auto slash = probe.find_last_of('/', probe.size() > 1 ? probe.size() - 2 : 0);
        if (slash == std::string::npos) return false;
        probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
    if (!platform::volumeOfPath(probe, volume)) return false;
    return volume.kind != platform::DriveKind::Network;
}

std::string FreeSpaceTempFolder(const platform::Volume& volume) {
    const char* home = getenv("HOME");
    const char* tmp = getenv("TMPDIR");
    for (const std::string& candidate :
         {volume.mountPoint, std::string(home ? home : ""), std::string(tmp && *tmp ? tmp : "/tmp")}) {
        if (isWritableFolderOn(candidate, volume.mountDevice))
            return JoinPath(candidate, kFreeSpaceFolderName);
    }
    return {};
}

int32_t WipeFreeSpace(CVXShredder& engine, const std::string& path, int32_t method) {
    CShredderInfo& info = engine.Info();
    platform::Volume volume;
    int pathError = 0;
    if (!FreeSpaceVolume(path, volume, &pathError)) {
        if (pathError == 0) return SHRED_NO_LOCAL_VOLUME;
        engine.ReportError("Der Pfad " + path + " ist nicht zugänglich: " +
                               platform::errorText(pathError),
                           1, SHRED_FAILED);
        return SHRED_FAILED;
    }
    const std::string root = volume.mountPoint;
    // From here on the wipe takes the volume's free space and may lower its reserve: a request
    // to end the process stops the fill like fnShredderStop, and both are given back before the
    // process ends.
    platform::TerminationSignalGuard signals([] { SetStopFlag(1); });

    const std::string folder = FreeSpaceTempFolder(volume);
    if (folder.empty()) {
        engine.ReportError("Auf dem Laufwerk " + root +
                               " gibt es keinen beschreibbaren Ordner für die Füllerdateien",
                           1, SHRED_FAILED);
        return SHRED_FAILED;
    }
    DeleteFolder(&engine, folder, true, true);

    uint64_t total = 0, free = 0, available = 0;
    uint32_t cluster = 0;
    if (!platform::querySpace(root, total, free, available, &cluster)) {
        ReportSystemError(errno);
        return SHRED_FAILED;
    }
    info.SectorSize = volume.sectorSize == 0 ? 512 : volume.sectorSize;
    info.AllocationUnit = cluster;

    if (!volume.device.empty()) {
        const auto quotaLeft = platform::quotaBytesLeft(volume.device, geteuid(), getegid());
        if (quotaLeft && *quotaLeft < available) return SHRED_QUOTA;
    }
    int32_t result = SHRED_OK;
    auto failWith = [&](const std::string& text) {
        engine.ReportError(text, 1, SHRED_FAILED);
        result = SHRED_FAILED;
    };
    // Only root may write into the blocks ext4 reserves for root; what an ordinary user cannot
    // reach is said afterwards instead of being passed over in silence.
    const bool callerIsRoot = geteuid() == 0;
    const uint64_t unreachable = !callerIsRoot && free > available ? free - available : 0;
    platform::ReservedClustersLift lift(
        volume.major || volume.minor ? makedev(volume.major, volume.minor) : 0, volume.uuid);
    if (lift.error() != 0)
        failWith("Laufwerk " + root + ": Die Reserve des Dateisystems kann nicht freigegeben werden (" +
                 lift.recordPath() + "): " + platform::errorText(lift.error()));
    ReportOverwriteMayMissOldBlocks(engine, volume,
                                    "der Freispeicher wird überschrieben, so weit das Laufwerk es "
                                    "zulässt");

    FillProgress progress{engine, format1("Freispeicher Laufwerk %s", root), free, 0};
    progress.passes = method == kFastMode ? 1 : engine.PassesOf(method);

    int folderError = 0;
    // Everything below goes through the folder as it was made: were its name moved or swapped
    // for a link meanwhile (a mount root others may write to), the fillers still land on this
    // volume, in this folder, and are found again for the clean-up.
    const Descriptor folderFd = MakeJobFolder(AT_FDCWD, folder, volume.mountDevice,
                                              OwnersMappedOn(volume.fileSystemKind), &folderError);
    if (!folderFd.ok()) {
        if (StopRequested()) return SHRED_STOPPED;
        if (folderError == EXDEV || folderError == EPERM || folderError == ENOTEMPTY)
            // Not the folder just made: nothing in it is this job's to write or delete.
            engine.ReportError("Der Ordner " + folder + " ist nicht der eben angelegte", 1,
                               SHRED_FAILED);
        else
            engine.ReportError("Der Ordner " + folder + " kann nicht angelegt werden: " +
                                   platform::errorText(folderError),
                               1, SHRED_FAILED);
        return SHRED_FAILED;
    }
    const std::string inFolder = PathBelowFolder(folderFd.get(), "");

    const uint32_t unit = std::max<uint32_t>(cluster, 1);
    const uint64_t alignment = std::max<uint64_t>({cluster, info.SectorSize, 512});
    const bool ntfs = volume.fileSystemKind == platform::FsNtfs;
    if (ntfs) SweepFreeFileRecords(engine, inFolder, root);
    const FillerPlan plan = planFillers(callerIsRoot ? free : available, alignment);
    progress.report();

    uint32_t number = 0;
    uint32_t lastBlock = 0;
    for (uint64_t i = 1; i <= plan.count && !StopRequested(); ++i) {
        const bool last = i == plan.count;
        const std::string name = MakeRandomName(10, 3, ++number);
        const std::string fillerPath = JoinPath(folder, name);
        platform::File filler;
        if (!filler.open(inFolder + name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                         last ? platform::WriteMode::WriteThrough : platform::WriteMode::Unbuffered)) {
            const int err = filler.lastError();
            // A volume that is already full may refuse even the next name; whether the fill is
            // complete is told by what stays free afterwards.
            if (err == ENOSPC) break;
            ReportSystemError(err);
            failWith("Die Füllerdatei " + fillerPath + " kann nicht angelegt werden: " +
                     platform::errorText(err));
            break;
        }
        if (!last) {
            uint32_t block = static_cast<uint32_t>(std::min<uint64_t>(plan.length, BlockSizeFor(method)));
            const uint64_t written =
                WriteFiller(engine, filler, fillerPath, plan.length, block, unit, method, progress);
            lastBlock = block;
            if (progress.writeError != 0) break;
            // A filler the volume could not take whole means the volume is full: the rest goes
            // straight to the last filler, which takes whatever is still free.
            if (written < plan.length && i + 1 < plan.count) i = plan.count - 1;
            continue;
        }
        uint64_t t = 0, nowFree = 0, a = 0;
        if (!platform::querySpace(root, t, nowFree, a) || !filler.truncate(nowFree)) {
            const int err = errno;
            failWith("Die letzte Füllerdatei " + fillerPath +
                     " kann nicht auf den Freispeicher gesetzt werden: " + platform::errorText(err));
            break;
        }
        filler.seek(0, SEEK_SET);
        uint32_t block = 128 * unit;
        WriteFiller(engine, filler, fillerPath, UINT64_MAX, block, unit, method, progress);
        lastBlock = block;
    }
    if (progress.writeError != 0) {
        ReportSystemError(progress.writeError);
        failWith("Laufwerk " + root + ": Schreibfehler beim Füllen des Freispeichers: " +
                 platform::errorText(progress.writeError));
    }
    // Data the kernel still holds in its cache has no place on the medium yet; once the fillers
    // are deleted it never gets one, and the blocks would keep what they held.
    int syncError = 0;
    progress.noteSync(platform::syncVolume(folder, &syncError), syncError);
    if (result == SHRED_OK && progress.syncError == 0 && !StopRequested() &&
        !platform::isCopyOnWrite(volume)) {
        // What stayed free was not overwritten: a volume that ran out of file records or names
        // before its clusters, or space freed by another program meanwhile. A copy-on-write volume
        // cannot be judged this way (its notice above says so).
        uint64_t t = 0, nowFree = 0, nowAvailable = 0;
        if (platform::querySpace(root, t, nowFree, nowAvailable)) {
            const uint64_t left = callerIsRoot ? nowFree : nowAvailable;
            if (left > kFillSlackUnits * uint64_t{unit})
                failWith("Laufwerk " + root + ": " + std::to_string(left) +
                         " Bytes des Freispeichers konnten nicht überschrieben werden");
        }
    }
    if (!lift.restore())
        failWith("Laufwerk " + root + ": Die Reserve des Dateisystems kann nicht auf " +
                 lift.oldValue() + " zurückgesetzt werden (" + platform::errorText(lift.error()) +
                 "); der nächste Lauf setzt sie aus " + lift.recordPath() + " zurück");

    if (result == SHRED_OK && progress.syncError == 0 && !StopRequested() && ntfs) {
        progress.caption = format1("Bereinige Dateisystemstruktur(MFT) Laufwerk %s", root);
        FillFileRecords(engine, inFolder, root, number, lastBlock, method, progress);
        // The record files, before they are removed.
        progress.noteSync(platform::syncVolume(folder, &syncError), syncError);
    }
    engine.ReportProgress(progress.caption, 100, 100, 100);
    if (progress.syncError != 0)
        failWith("Laufwerk " + root +
                 ": Schreibfehler beim Füllen des Freispeichers, die Füllerdaten sind nicht "
                 "sicher auf dem Laufwerk (Synchronisieren fehlgeschlagen): " +
                 platform::errorText(progress.syncError));
    // A FUSE volume whose file system could not be told may be NTFS, whose file records keep the
    // data of small deleted files; the record phase cannot run for it blindly.
    if (!ntfs && volume.fsType == "fuseblk" && !StopRequested() &&
        (volume.fileSystemKind == platform::FsUnknown || volume.fileSystemKind == platform::FsOther))
        failWith("Laufwerk " + root +
                 ": Das Dateisystem ist nicht erkannt; die Dateisätze (MFT) eines NTFS-Laufwerks "
                 "wurden nicht überschrieben");

    if (engine.HasProgress())
        engine.ReportProgress(format2("Beseitige temporäre Dateien Laufwerk %s - %s", root, folder),
                              0, 0, 0);
    // The fillers are deleted under the random names they already have: renaming them first
    // would hide nothing, and on a volume that is still full a longer name may not fit into a
    // file record (ntfs-3g then leaves a directory entry it cannot resolve behind).
    DeleteFolderContentsAt(&engine, folderFd.get(), folder, false);
    DeleteFolder(&engine, folder, true, true);
    struct stat left {};
    if (lstat(folder.c_str(), &left) == 0) {
        // The volume may still be full: that must not pass unnoticed.
        engine.ReportError("Die temporären Dateien in " + folder +
                               " konnten nicht vollständig entfernt werden",
                           1, SHRED_FAILED);
        result = SHRED_FAILED;
    }
    signals.release();

    if (StopRequested()) return SHRED_STOPPED;
    if (result == SHRED_OK && unreachable > 0) {
        engine.ReportError("Laufwerk " + root + ": " + std::to_string(unreachable) +
                               " Bytes des Freispeichers sind dem Administrator vorbehalten und "
                               "wurden nicht überschrieben",
                           1, SHRED_RESERVED_FOR_ADMIN);
        result = SHRED_FAILED;
    }
    return result;
}

VX_REGISTER_JOB(JobKind::FreeSpace, WipeFreeSpace);

}  // namespace vx::wipe
