#pragma once
// The one rule that turns the deletion options into the wiping library's method code and number
// of rounds, the name of the active method, and the main window's wording of the library's result
// codes. Everything is a pure function of a snapshot of the options taken at the call, so a change
// of the options applies from the next file of a running list on.
#include <QString>

#include <cstdint>
#include <functional>

#include "platform/volumes.h"

namespace vx::filetools {

// The seven radio buttons of the options page (one group: at most one checked).
enum class TMethodButton {
    None,               // no button checked: method 0, the name "unknown"
    rgDoD,              // 0
    rgFastOverwrite,    // 205
    rgCryptoRandiomPlus,  // 206
    rgGutmann,          // 2
    rgECE,              // 100
    rgVSITR,            // 101
    rgBSI2011VS,        // 103, 104 with cbIncludeVerify
};

// What the options page shows at one moment.
struct TDeletionOptions {
    TMethodButton Checked = TMethodButton::rgFastOverwrite;
    bool cbIncludeVerify = false;
    int roundsfiles = 1;
    int roundsfreespace = 1;
    bool cbUltrafastFreeSpace = false;
    bool cbSSDRandomOverwrite = false;
    bool cbSSDTrimAfterDelete = false;
};

enum class TWipePurpose { File, ShredderListFile, FreeSpace, ClusterTips, FileNames, Partition };

// The drive a call works on, as the rule asks about it. IsSSD may throw; for the two file
// purposes that is swallowed and the options' choice stays.
struct TDriveQuestions {
    std::function<vx::platform::DriveKind()> Kind;
    std::function<bool()> IsSSD;
};

struct TWipeChoice {
    int32_t Method = 0;
    int32_t Rounds = 1;
    // The ultra-fast free-space wipe was asked for on a drive that is not fixed: the caller logs
    // "Deaktiviere Ultraschnelle Freispeicherbereinigung, da externer Datenträger".
    bool UltrafastRefused = false;
};

extern const QString UltrafastRefusedText;

TWipeChoice SelectWipeMethod(const TDeletionOptions& Options, TWipePurpose Purpose,
                             const TDriveQuestions& Drive);

// The caption of the checked button without markup; "Ultraschnelle Freispeicherbereinigung" for
// free space with that option, whatever the drive.
QString GetEraseMethodName(const TDeletionOptions& Options, bool ForFreeSpace);

// The logbook line of a result code of the library.
QString ShredResultText(int32_t Code);

}  // namespace vx::filetools
