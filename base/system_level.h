#pragma once
// The running system and the user's rights, as the programs ask about them. The system record
// keeps its Windows-era shape, because callers compare the Enum ordinals: a current Linux desktop
// answers osWin10 (version 10.0), the newest system the programs know and test for, so every
// "Vista or newer" and "Windows 10" branch takes its modern path; osWinNtNew would mean a system
// newer than any they know, which some callers treat with caution. The description names the real
// distribution. Administrator = effective uid 0; the administrators' group = sudo, wheel or admin.
#include <QString>

#include <cstdint>

namespace vx::base {

enum TOsEnum : uint8_t {
    osNone, osWin95, osWin95osr2, osWin98, osWin98se, osWinME, osWin9xNew, osWinNtOld, osWinNt4,
    osWin2k, osWinXP, osWin2003, osWinVista, osWin2008, osWin7, osWin2008r2, osWin8, osWin2012,
    osWin81, osWin2012r2, osWin10, osWinNtNew
};

// "None", "Windows 95", ... "Windows NT New", by ordinal.
QString OsEnumName(TOsEnum value);

struct TOS {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    QString spStr;  // service-pack text: none here
    bool win9x = false;
    TOsEnum win9xEnum = osNone;
    bool winNt = false;
    TOsEnum winNtEnum = osNone;
    TOsEnum Enum = osNone;
    bool x64 = false;
    uint32_t spNo = 0;
    QString description;  // "Debian GNU/Linux 12 (bookworm) x64"
    // The system keeps restore points on its volumes that a free-space wipe would destroy. The
    // version values above keep the programs' version checks passing; this says what the running
    // system really has: on Linux there are none.
    bool volumeRestorePoints = false;
};

// The record of the running system, computed once (again only while its description is empty).
TOS GetOSInfo();
// The enum an NT version number maps to (workstation chooses the client names of 6.x).
TOsEnum NtVersionToEnum(uint32_t major, uint32_t minor, bool workstation);

// The process has administrator rights. Answers No when it cannot tell.
bool ShellIsUserAnAdmin();
// Membership of a built-in group by its relative identifier: 544 administrators (sudo, wheel,
// admin or uid 0), 545 users (everybody); any other group answers False.
bool IsUserInBuiltinGroup(uint32_t RID);
bool IsAdminGroupMember();

// The values the unit sets once when the program starts, read on first use.
const TOS& OSInfo();
const QString& OSDescription();
bool IsWinNT();
bool bIsNT();
bool IsAdmin();
bool HasAdminRights();
bool bIsAdmin();
bool InAdminGroup();

// Test seam: forget the values computed once, so injected answers take effect.
void ResetSystemLevelForTesting();

}  // namespace vx::base
