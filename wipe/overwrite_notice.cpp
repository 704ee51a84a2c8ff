#include "wipe/overwrite_notice.h"

#include "wipe/engine.h"

namespace vx::wipe {

bool OverwriteMayMissOldBlocks(const platform::Volume& volume) {
    return platform::isCopyOnWrite(volume) ||
           (!volume.mountPoint.empty() && platform::seekPenalty(volume.mountPoint) == 0);
}

void ReportOverwriteMayMissOldBlocks(CVXShredder& engine, const platform::Volume& volume,
                                     const std::string& consequence) {
    if (!OverwriteMayMissOldBlocks(volume)) return;
    engine.ReportError("Laufwerk " + volume.mountPoint +
                           ": Copy-on-Write-Dateisysteme und SSDs legen neu geschriebene Daten "
                           "nicht sicher über jeden freien Block; " +
                           consequence,
                       0, 0);
}

}  // namespace vx::wipe
