#include "wipe/cluster_tips.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/volumes.h"
#include "wipe/engine.h"
#include "wipe/folder_removal.h"
#include "wipe/jobs.h"
#include "wipe/overwrite_notice.h"

namespace vx::wipe {
namespace {

constexpr const char* kCountCaption = "Cluster-Tips: Ermittle zu bereinigende Dateien";
constexpr const char* kFolderCaption = "Cluster-Tips: Untersuche Pfad ";

bool startsWithFolder(const std::string& path, const char* folder) {
    std::string prefix = std::string(folder) + "/";
    return path.rfind(prefix, 0) == 0;
}

// The tip of one file, through the file itself. False when the file could not be opened, sized,
// written or restored. Whatever happens after the file grew, it is cut back to its old size and
// given its old times, so a failure never leaves pattern bytes behind the file's end. The file is
// reached only as the entry `name` of the open folder, never through a link.
bool WipeFileTip(CVXShredder& engine, int dirFd, const std::string& name,
                 const platform::FileAttributes& attributes, int32_t method) {
    CShredderInfo& info = engine.Info();
    platform::File file;
    bool madeWritable = false;
    if (!file.openAt(dirFd, name, info.Path, O_RDWR, platform::WriteMode::WriteThrough)) {
        // A read-only file of the caller's own: give the owner write access for the duration,
        // through a descriptor of the examined file itself, and open that same file for writing.
        if (file.lastError() != EACCES || attributes.owner != geteuid() ||
            (attributes.mode & S_IWUSR))
            return false;
        Descriptor handle(platform::openEntry(dirFd, name, O_PATH));
        struct stat st {};
        if (!handle.ok() || ::fstat(handle.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_ino != attributes.inode)
            return false;
        if (platform::changeModeOf(handle.get(), (attributes.mode & 07777) | S_IWUSR) != 0) return false;
        madeWritable = true;
        if (!file.reopen(handle.get(), info.Path, O_RDWR, platform::WriteMode::WriteThrough)) {
            platform::changeModeOf(handle.get(), attributes.mode & 07777);
            return false;
        }
    }

    bool ok = true;
    struct stat st {};
    if (fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != attributes.inode ||
        st.st_dev != attributes.device) {
        ok = false;  // not the file that was examined (replaced meanwhile)
    } else if (platform::otherHandlesOpen(file.fd()) == platform::OpenByOthers::Yes) {
        ok = false;  // in use: another writer could append into the tip while we write it
    } else {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        uint64_t alignment = info.SectorSize == 0 ? 512 : info.SectorSize;
        alignment = std::max<uint64_t>(alignment, info.AllocationUnit);
        const uint64_t rounded = (size + alignment - 1) / alignment * alignment;
        if (rounded > size) {
            info.PreviousSize = size;
            info.TipLength = static_cast<uint32_t>(rounded - size);
            // Pass by pass, each on the medium before the next: a drive's write cache would
            // merge passes over the same tip, and the method would have done one of them.
            const uint64_t passes = engine.PassesOf(method);
            bool mismatch = false;
            info.CurrentHandle = &file;
            for (uint64_t pass = 0; pass < passes && ok; ++pass) {
                if (!file.seek(static_cast<int64_t>(size), SEEK_SET)) {
                    ok = false;
                    break;
                }
                const int32_t written = engine.WritePass(info.TipLength, method, pass);
                if (written == SHRED_WRITE_FAILED) ok = false;
                if (written == SHRED_VERIFY_MISMATCH) mismatch = true;
                if (ok && !file.flush()) ok = false;
            }
            info.CurrentHandle = nullptr;
            if (mismatch) engine.ReportError(info.Path, 0, SHRED_VERIFY_MISMATCH);
            if (!file.truncate(size)) ok = false;
        }
        // A write takes the set-user-ID and set-group-ID bits away from a writer without the
        // right to keep them; they are the file's own and come back.
        struct stat now {};
        if (!madeWritable && fstat(file.fd(), &now) == 0 && (now.st_mode & 07777) != (st.st_mode & 07777) &&
            fchmod(file.fd(), st.st_mode & 07777) != 0)
            ok = false;
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (futimens(file.fd(), times) != 0) ok = false;
    }
    if (madeWritable && fchmod(file.fd(), attributes.mode & 07777) != 0) ok = false;
    file.close();
    return ok;
}

void countAt(CVXShredder& engine, int dirFd, const platform::MountIdentity& volume,
             uint32_t& fileCount, uint32_t& folderCount) {
    if (StopRequested()) return;
    for (const auto& name : FolderEntryNamesAt(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Descriptor child = OpenChildFolder(dirFd, name, volume);
            if (!child.ok()) continue;
            ++folderCount;
            engine.ReportProgress(kFolderCaption + name, 0, 0, 0);
            countAt(engine, child.get(), volume, fileCount, folderCount);
            if (StopRequested()) return;
        } else if (S_ISREG(st.st_mode) && OnWalkVolume(dirFd, name, volume)) {
            ++fileCount;
        }
    }
}

int32_t tipsAt(CVXShredder& engine, int dirFd, const std::string& folder,
               const platform::MountIdentity& volume, int32_t method) {
    CShredderInfo& info = engine.Info();
    if (info.AllocationUnit == 0) return SHRED_CLUSTER_ZERO;
    if (StopRequested()) return SHRED_STOPPED;
    int32_t result = 1;
    const uid_t caller = geteuid();
    for (const auto& name : FolderEntryNamesAt(dirFd)) {
        if (StopRequested()) break;
        const std::string full = JoinPath(folder, name);
        struct stat st {};
        // Symbolic links are never followed; devices, pipes and sockets hold no data to wipe;
        // another volume, or a folder or file bound here from elsewhere, is not the tree's.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!OnWalkVolume(dirFd, name, volume)) continue;
            Descriptor child = OpenChildFolder(dirFd, name, volume);
            if (!child.ok()) {
                // A folder of the tree that cannot be entered keeps its tips: not a success.
                engine.ReportError(full, 1, SHRED_FILE_PROTECTED);
                result = 0;
                continue;
            }
            info.Path = full;
            // The worst outcome of the subtree stands: a later good subfolder does not undo it.
            if (tipsAt(engine, child.get(), full, volume, method) == 0) result = 0;
            continue;
        }
        if (!S_ISREG(st.st_mode) || !OnWalkVolume(dirFd, name, volume)) continue;
        const std::string entry = PathBelowFolder(dirFd, name);
        platform::FileAttributes a;
        if (!platform::readFileAttributes(entry, a) || !a.regular || a.inode != st.st_ino) continue;
        info.Path = full;
        // A root-owned file with more names than this one may be a system file reached from
        // outside the tree: its other names cannot be told, so it counts as protected.
        if (IsSystemProtectedFile(entry, a, caller) || (a.owner == 0 && st.st_nlink > 1)) {
            engine.ReportError(full, 1, SHRED_FILE_PROTECTED);
            result = 0;
        } else if (!(a.compressed || a.encrypted || a.sparse)) {
            engine.ReportError(full, 0, 0);
            if (!WipeFileTip(engine, dirFd, name, a, method)) {
                engine.ReportError(full, 1, SHRED_FILE_PROTECTED);
                result = 0;
            }
        }
        ++engine.FilesDone;
        const uint32_t percent =
            engine.FileCount == 0
                ? 0
                : static_cast<uint32_t>(std::min<uint64_t>(
                      100, uint64_t{engine.FilesDone} * 100 / engine.FileCount));
        engine.ReportProgress(full, 0, 0, percent);
    }
    return result;
}

// Opens the folder a walk starts in (no link followed on the way) and the mount the walk stays on.
Descriptor openWalkStart(const std::string& folder, platform::MountIdentity& volume) {
    Descriptor dir(platform::openNoFollow(folder, O_RDONLY | O_DIRECTORY));
    if (!dir.ok() || !platform::mountIdentityOf(dir.get(), "", volume)) return Descriptor();
    return dir;
}

}  // namespace

bool IsSystemProtectedFile(const std::string& path, const platform::FileAttributes& attributes,
                           uid_t caller) {
    if (attributes.immutable || attributes.appendOnly) return true;
    // Capabilities given to a program file are dropped by the kernel at its next write.
    if (lgetxattr(path.c_str(), "security.capability", nullptr, 0) >= 0) return true;
    if (attributes.owner == 0) {
        char resolved[PATH_MAX];
        std::string real = realpath(path.c_str(), resolved) ? resolved : path;
        for (const char* folder : {"/usr", "/boot", "/etc"})
            if (startsWithFolder(real, folder)) return true;
    }
    if (caller != 0 && attributes.owner != caller &&
        faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return true;
    return false;
}

bool GetClusterSize(const std::string& path, uint32_t& allocationUnit, uint32_t& sectorSize) {
    platform::Volume volume;
    if (!platform::volumeOfPath(path, volume)) return false;
    allocationUnit = volume.clusterSize;
    sectorSize = volume.sectorSize == 0 ? 512 : volume.sectorSize;
    return allocationUnit != 0;
}

void CountFolderEntries(CVXShredder& engine, const std::string& folder, uint32_t& fileCount,
                        uint32_t& folderCount) {
    platform::MountIdentity volume;
    Descriptor dir = openWalkStart(folder, volume);
    if (dir.ok()) countAt(engine, dir.get(), volume, fileCount, folderCount);
}

int32_t WipeTipsInFolder(CVXShredder& engine, int32_t method) {
    CShredderInfo& info = engine.Info();
    if (info.AllocationUnit == 0) return SHRED_CLUSTER_ZERO;
    if (StopRequested()) return SHRED_STOPPED;
    const std::string folder = info.Path;
    platform::MountIdentity volume;
    Descriptor dir = openWalkStart(folder, volume);
    if (!dir.ok() && errno == ELOOP) {
        engine.ReportError("Der Pfad führt über eine Verknüpfung und wird nicht bearbeitet: " + folder, 1,
                           SHRED_FILE_PROTECTED);
        return 0;
    }
    if (!dir.ok()) return 1;  // a file, or nothing to list: nothing below it to handle
    if (platform::onKernelFileSystem(dir.get())) {
        // proc, sysfs and their kin: their files are the running system, and have no tips.
        engine.ReportError("Keine Dateien eines Datenträgers, sondern eine Schnittstelle des Systems: " + folder, 1,
                           SHRED_FILE_PROTECTED);
        return 0;
    }
    return tipsAt(engine, dir.get(), folder, volume, method);
}

int32_t WipeClusterTips(CVXShredder& engine, const std::string& path, int32_t method) {
    CShredderInfo& info = engine.Info();
    engine.ReportProgress(kCountCaption, 0, 0, 0);
    engine.FilesDone = 0;
    engine.FileCount = 0;
    engine.FolderCount = 0;
    CountFolderEntries(engine, path, engine.FileCount, engine.FolderCount);
    if (StopRequested()) return SHRED_STOPPED;

    uint32_t unit = 0, sector = 512;
    if (!GetClusterSize(path, unit, sector)) return SHRED_CLUSTER_UNKNOWN;
    info.AllocationUnit = unit;
    info.SectorSize = sector;
    info.Path = path;
    // The tip is rewritten in place; where that lands elsewhere, the old block keeps its remnant.
    platform::Volume volume;
    if (platform::volumeOfPath(path, volume))
        ReportOverwriteMayMissOldBlocks(engine, volume,
                                        "die Cluster-Tips werden überschrieben, so weit das "
                                        "Laufwerk es zulässt");
    const int32_t result = WipeTipsInFolder(engine, method);
    if (StopRequested()) return SHRED_STOPPED;
    return result != 0 ? SHRED_OK : SHRED_FAILED;
}

VX_REGISTER_JOB(JobKind::ClusterTips, WipeClusterTips);

}  // namespace vx::wipe
