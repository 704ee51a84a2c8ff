#include "base/check_privileges.h"

#include "base/system_level.h"
#include "platform/system_info.h"

namespace vx::base {

namespace reg = vx::platform::registry;

namespace {

struct ProtectedKey {
    reg::RootKey root;  // 0: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE alike
    const char* path;
    bool subtree;  // the key and everything below it, or the key alone
};

// Keys that hold the store's structure or the suite's own configuration. A scan may find entries
// below the structural keys invalid, never the keys themselves.
const ProtectedKey kProtected[] = {
    {0, "Software", false},
    {0, "Software\\Classes", false},
    {0, "Software\\Wow6432Node", false},
    {0, "Software\\Microsoft", false},
    {0, "Software\\Microsoft\\Windows", false},
    {0, "Software\\Microsoft\\Windows\\CurrentVersion", false},
    {0, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
    {0, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", false},
    {0, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", false},
    {0, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer", false},
    {0, "Software\\Vellumtrex", true},
    {0, "Software\\Wow6432Node\\Vellumtrex", true},
    {reg::HKEY_LOCAL_MACHINE, "SYSTEM", true},
    {reg::HKEY_CLASSES_ROOT, "CLSID", false},
    {reg::HKEY_CLASSES_ROOT, "Interface", false},
    {reg::HKEY_CLASSES_ROOT, "TypeLib", false},
};

// Keys inside a protected subtree, or protected themselves, whose entries a scan reports and a
// repair removes: the key holds one value per entry (a share, a startup program, a firewall
// rule), so the key itself stays while its values may go.
const ProtectedKey kOpenBelowProtected[] = {
    {reg::HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares", false},
    {reg::HKEY_LOCAL_MACHINE,
     "SYSTEM\\ControlSet001\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules", false},
    {reg::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
    {reg::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", false},
    {reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
    {reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", false},
};

QString normalized(const QString& key) {
    QString text = key.trimmed();
    while (text.startsWith(QLatin1Char('\\'))) text.remove(0, 1);
    while (text.endsWith(QLatin1Char('\\'))) text.chop(1);
    return text;
}

}  // namespace

bool DisableWow64Redirection(void*& OldValue) {
    OldValue = nullptr;
    return true;
}

bool RevertWow64Redirection(void* /*OldValue*/) { return true; }

bool IsProtectedRegistryKey(reg::RootKey Root, const QString& SubKey) {
    QString key = normalized(SubKey);
    for (const auto& entry : kOpenBelowProtected)
        if (entry.root == Root && key.compare(QString::fromLatin1(entry.path), Qt::CaseInsensitive) == 0) return false;
    for (const auto& entry : kProtected) {
        bool rootMatches = entry.root == Root ||
                           (entry.root == 0 && (Root == reg::HKEY_CURRENT_USER ||
                                                Root == reg::HKEY_LOCAL_MACHINE));
        if (!rootMatches) continue;
        QString path = QString::fromLatin1(entry.path);
        if (key.compare(path, Qt::CaseInsensitive) == 0) return true;
        if (entry.subtree && key.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool IsRegKeyProtected(reg::RootKey Root, const QString& SubKey, bool Use64View, uint32_t Access) {
    QString key = SubKey.trimmed();
    if (key.startsWith(QLatin1Char('\\'))) key.remove(0, 1);
    uint32_t access = Access | (Use64View ? reg::KEY_WOW64_64KEY : reg::KEY_WOW64_32KEY);
    reg::Key opened;
    if (reg::openKey(Root, key.toStdString(), access, opened) != reg::ERROR_SUCCESS) return true;
    opened.close();
    return IsProtectedRegistryKey(Root, key);
}

bool IsUserAdmin() { return IsUserAnAdminEx(); }
bool IsUserAnAdminEx() { return ShellIsUserAnAdmin(); }
bool TestTokenMembershipEx(void* /*Token*/, uint32_t RID) { return IsUserInBuiltinGroup(RID); }

bool IsWin64() {
    static const bool is64 = sizeof(void*) == 8 || vx::platform::isNative64Bit();
    return is64;
}

}  // namespace vx::base
