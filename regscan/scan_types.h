#pragma once
// The finding record of a result row, what a repair deletes, and the states of the scanner page.
#include <QString>

#include "base/registry.h"

namespace vx::regscan {

enum TDeleteType : int { dtNone = 0, dtKey = 1, dtValue = 2, dtFile = 3 };

// One per result row. File findings have root 0: dtFile names the file in sCompletePath; dtValue
// with root 0 is one entry of a user's freedesktop file (sSubPath its section, sValueName its key).
struct TScannedItemData {
    vx::base::HKEY hHKEY = 0;
    QString sHKEY;
    QString sCompletePath;
    QString sSubPath;
    QString sValueName;
    TDeleteType DeleteWhat = dtNone;
    int SymbolIndex = 0;
    int Priority = 0;
    bool b64BITRegistryAccess = false;
};

enum TApplicationStatus : int {
    asStart,
    asScanRegistry,
    asScanSummary,
    asScanDetails,
    asScanProgress,
    asRepairProgressStart,
    asRepairProgressEnd,
    asBackupRegistry,
    asRestoreRegistry,
    asBasis,
    asStartUpManager,
    asUninstaller,
    asQuarantine,
    asOptimize,
    asAbout,
    asStatistic,
};

}  // namespace vx::regscan
