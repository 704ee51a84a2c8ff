#pragma once
// Registry roots to and from their names, as the cleaning plug-ins and the registry backup store
// keys as text.
#include <QString>

#include "base/registry.h"

namespace vx::base {

// What NameToRootKey answers for a name that is no root.
constexpr HKEY InvalidRootKey = 9999;

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"; empty for any other key (performance data included).
QString RootKeyToName(HKEY Root);
// Long or short name ("HKCR", "HKCU", "HKLM", "HKUS", "HKCC"), letter case ignored; 9999 else.
HKEY NameToRootKey(const QString& Name);
// HKLM, HKCR, HKUS and HKCC by long or short name in any case; the current user for every
// other name, also an empty or unknown one.
HKEY NameToRootKeyDef(const QString& Name);

}  // namespace vx::base
