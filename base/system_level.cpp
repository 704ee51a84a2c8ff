#include "base/system_level.h"

#include "platform/system_info.h"

#include <mutex>
#include <optional>

namespace vx::base {

namespace {

const char* const kOsNames[] = {
    "None",          "Windows 95",   "Windows 95 OSR-2", "Windows 98",      "Windows 98 SE",
    "Windows ME",    "Windows 9x New", "Windows NT 3",   "Windows NT 4",    "Windows 2000",
    "Windows XP",    "Windows 2003", "Windows Vista",    "Windows 2008",    "Windows 7",
    "Windows 2008 R2", "Windows 8",  "Windows 2012",     "Windows 8.1",     "Windows 2012 R2",
    "Windows 10",    "Windows NT New",
};

struct UnitValues {
    TOS os;
    bool admin = false;
    bool inAdminGroup = false;
};

std::mutex gMutex;
std::optional<TOS> gOsInfo;
std::optional<UnitValues> gUnit;

TOS computeOsInfo() {
    TOS os;
    os.major = 10;
    os.minor = 0;
    vx::platform::KernelInfo kernel = vx::platform::readKernelInfo();
    // The build number is the kernel's (6.1.0 -> 60100), so it still grows with the system.
    os.build = kernel.major * 10000 + kernel.minor * 100 + kernel.patch % 100;
    os.winNt = true;
    os.winNtEnum = NtVersionToEnum(os.major, os.minor, true);
    os.Enum = os.winNtEnum;
    os.x64 = vx::platform::isNative64Bit();
    vx::platform::OsRelease release = vx::platform::readOsRelease();
    os.description = QString::fromStdString(release.prettyName);
    if (os.x64) os.description += QStringLiteral(" x64");
    return os;
}

const UnitValues& unit() {
    std::lock_guard lock(gMutex);
    if (!gUnit) {
        UnitValues values;
        if (!gOsInfo || gOsInfo->description.isEmpty()) gOsInfo = computeOsInfo();
        values.os = *gOsInfo;
        values.admin = vx::platform::isAdministrator();
        values.inAdminGroup = vx::platform::isInAdministratorsGroup();
        gUnit = values;
    }
    return *gUnit;
}

}  // namespace

QString OsEnumName(TOsEnum value) {
    if (value > osWinNtNew) return {};
    return QString::fromLatin1(kOsNames[value]);
}

TOsEnum NtVersionToEnum(uint32_t major, uint32_t minor, bool workstation) {
    if (major <= 3) return osWinNtOld;
    if (major == 4) return osWinNt4;
    if (major == 5) {
        if (minor == 0) return osWin2k;
        return (minor == 1 || workstation) ? osWinXP : osWin2003;
    }
    if (major == 6) {
        switch (minor) {
        case 0: return workstation ? osWinVista : osWin2008;
        case 1: return workstation ? osWin7 : osWin2008r2;
        case 2: return workstation ? osWin8 : osWin2012;
        case 3: return workstation ? osWin81 : osWin2012r2;
        default: return osWinNtNew;
        }
    }
    if (major == 10) return osWin10;
    return osWinNtNew;
}

TOS GetOSInfo() {
    std::lock_guard lock(gMutex);
    if (!gOsInfo || gOsInfo->description.isEmpty()) gOsInfo = computeOsInfo();
    return *gOsInfo;
}

bool ShellIsUserAnAdmin() { return vx::platform::isAdministrator(); }

bool IsUserInBuiltinGroup(uint32_t RID) {
    switch (RID) {
    case 544: return vx::platform::isInAdministratorsGroup();
    case 545: return true;
    default: return false;
    }
}

bool IsAdminGroupMember() { return IsUserInBuiltinGroup(544); }

const TOS& OSInfo() { return unit().os; }
const QString& OSDescription() { return unit().os.description; }
bool IsWinNT() { return unit().os.winNt; }
bool bIsNT() { return IsWinNT(); }
bool IsAdmin() { return unit().admin; }
bool HasAdminRights() { return IsAdmin(); }
bool bIsAdmin() { return IsAdmin(); }
bool InAdminGroup() { return unit().inAdminGroup; }

void ResetSystemLevelForTesting() {
    std::lock_guard lock(gMutex);
    gOsInfo.reset();
    gUnit.reset();
}

}  // namespace vx::base
