// The deleted-name job of fnShredder (method 3): the volume that the path names decides between
// the NTFS wipe (a mounted NTFS volume) and the FAT wipe (FAT12/16/32, mounted or not).
#include <string>

#include "platform/volumes.h"
#include "wipe/engine.h"
#include "wipe/fat_name_wipe.h"
#include "wipe/jobs.h"
#include "wipe/name_wipe_target.h"
#include "wipe/ntfs_name_wipe.h"

namespace vx::wipe {
namespace {

int32_t WipeDeletedNames(CVXShredder& engine, const std::string& path, int32_t /*method*/) {
    NameWipeTarget target;
    if (!ResolveNameWipeTarget(path, target)) return SHRED_FAILED;
    switch (target.Kind) {
        case platform::FsNtfs:
            if (target.MountPoint.empty()) {
                // Long-named files can only be created through a mounted file system.
                engine.ReportError("Das NTFS-Laufwerk " + path +
                                       " ist nicht eingehängt; gelöschte Dateinamen lassen sich "
                                       "nur auf einem eingehängten Laufwerk bereinigen",
                                   1, SHRED_FAILED);
                return SHRED_FAILED;
            }
            return WipeNtfsFileNames(engine, target.MountPoint, target.Device);
        case platform::FsFat:
        case platform::FsFat32:
            return WipeFatFileNames(engine, path);
        default:
            // exFAT and every other file system: the wipe knows no deleted entries there. Said,
            // also for a volume whose file system could not be told (a FUSE mount whose device
            // the caller may not read), so that no name is left in silence.
            engine.ReportError("Auf dem Laufwerk " + (target.MountPoint.empty() ? path : target.MountPoint) +
                                   " lassen sich gelöschte Dateinamen nicht bereinigen: das "
                                   "Dateisystem ist weder NTFS noch FAT",
                               1, SHRED_FAILED);
            return SHRED_FAILED;
    }
}

VX_REGISTER_JOB(JobKind::DeletedNames, WipeDeletedNames);

}  // namespace
}  // namespace vx::wipe
