#include "base/registry_root_names.h"

namespace vx::base {
namespace {

struct RootEntry {
    HKEY root;
    const char* longName;
    const char* shortName;  // null: no short name accepted
};

const RootEntry kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},   {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"}, {HKEY_USERS, "HKEY_USERS", "HKUS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC"}, {HKEY_DYN_DATA, "HKEY_DYN_DATA", nullptr},
};

// Letter case of A-Z ignored.
bool sameName(const QString& a, const char* b) {
    return b && a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0 &&
           a.size() == static_cast<qsizetype>(std::char_traits<char>::length(b));
}

}  // namespace

QString RootKeyToName(HKEY Root) {
    for (const auto& r : kRoots)
        if (r.root == Root) return QString::fromLatin1(r.longName);
    return {};
}

HKEY NameToRootKey(const QString& Name) {
    for (const auto& r : kRoots) {
        if (r.root == HKEY_DYN_DATA) continue;  // only produced by RootKeyToName
        if (sameName(Name, r.longName) || sameName(Name, r.shortName)) return r.root;
    }
    return InvalidRootKey;
}

HKEY NameToRootKeyDef(const QString& Name) {
    const QString upper = Name.toUpper();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
        for (const auto& r : kRoots)
            if (r.root == root && (upper == QLatin1String(r.longName) || upper == QLatin1String(r.shortName)))
                return root;
    }
    return HKEY_CURRENT_USER;
}

}  // namespace vx::base
