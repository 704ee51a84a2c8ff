#pragma once
// The checks of fonts (14), class registrations (2: walked with progress, never a finding) and
// browser helper objects (16), and the view tests the uninstall check and the repair use.
//
// A font value that names a bare file is there when the user's fonts folder holds it or when
// fontconfig knows a font file of that name (the machine's fonts live in its folders, not in the
// Windows folder). After the store each check reads what Linux keeps (check_linux.h): the font
// folders of the fontconfig files, the D-Bus services in place of class registrations, and the
// browsers' native-messaging hosts in place of helper objects.
#include <QSet>
#include <QString>

#include <cstdint>

#include "base/registry.h"
#include "regscan/scan_session.h"

namespace vx::regscan {

// A braced 38-character class identifier: {8-4-4-4-12 hexadecimal digits}.
bool IsValidGUID(const QString& Text);
// The key opens read-only in the 64-bit view (Use64BitView) or the 32-bit one.
bool KeyExistsInView(vx::base::HKEY RootKey, const QString& KeyPath, bool Use64BitView);
bool ValueExistsInView(vx::base::HKEY RootKey, const QString& KeyPath, const QString& ValueName,
                       bool Use64BitView);

// The file names (case-folded, without folder) of every font file fontconfig lists.
QSet<QString> FontconfigFileNames();

// The walkers of check 2: the number of direct subkeys of the object's open key; walking, they
// count, show progress and keep the window alive.
int64_t WalkClassKeys(TScanSession& Session, const QString& Header, vx::base::TRegistry& Registry,
                      int64_t& Done, int64_t Total, bool CountOnly);
int64_t WalkRootClassKeys(TScanSession& Session, const QString& Header, vx::base::TRegistry& Registry,
                          int64_t& Done, int64_t Total, bool CountOnly);

void CheckFonts(TScanSession& Session);
void CheckCOMActiveX(TScanSession& Session);
void CheckBrowserHelperObjects(TScanSession& Session);

}  // namespace vx::regscan
