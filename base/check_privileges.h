#pragma once
// Rights and protection tests of the registry scanner and the main program. There is no
// file-system redirection on Linux: the switches do nothing and succeed, as the system's own
// switches do for a 64-bit program. Protected registry keys come from our own list: the keys the
// system's structure and the suite itself rely on, which a scan must never remove.
#include "platform/registry.h"

#include <QString>

#include <cstdint>

namespace vx::base {

// OldValue receives the previous state (always "on" here); True.
bool DisableWow64Redirection(void*& OldValue);
bool RevertWow64Redirection(void* OldValue);

// True when the key cannot be opened with Access in the view (64-bit with Use64View, else 32-bit),
// or when it is on the protected list. SubKey is trimmed and loses one leading "\".
bool IsRegKeyProtected(vx::platform::registry::RootKey Root, const QString& SubKey, bool Use64View,
                       uint32_t Access);
// Whether a key (path below Root, "\"-separated) is on the protected list.
bool IsProtectedRegistryKey(vx::platform::registry::RootKey Root, const QString& SubKey);

// The user is an administrator (effective uid 0, or the injected answer).
bool IsUserAdmin();
bool IsUserAnAdminEx();
// Membership of the built-in group RID (see IsUserInBuiltinGroup); the token is always the
// process's own here.
bool TestTokenMembershipEx(void* Token, uint32_t RID);

// The system is a 64-bit one: fixed once.
bool IsWin64();

}  // namespace vx::base
