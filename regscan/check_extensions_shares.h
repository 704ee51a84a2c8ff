#pragma once
// The checks of file extensions (3), help files (4), shared libraries (9) and shared folders (10),
// and what every category check shares: the complete path of a key, the progress line, the
// finding's view of an area read without one.
//
// Beyond the registry store, check 3 reads the user's association lists (mimeapps.list) against
// the desktop entries of the XDG applications folders, and check 10 the user's own Samba user
// shares. After the store, checks 4 and 9 read what Linux keeps (check_linux.h): links of the
// manual and info folders, and the library lists and library links.
#include <QString>
#include <QStringList>

#include <cstdint>

#include "base/registry.h"
#include "regscan/scan_session.h"

namespace vx::regscan {

using vx::base::HKEY;

// Root name, "\" unless the path begins with one, the path.
QString CompletePathOf(HKEY Root, const QString& KeyPath);
// A progress line: ShowScanInfo without the final or repair flag.
void ShowProgressLine(TScanSession& Session, const QString& Header, const QString& Info1 = {},
                      const QString& Info2 = {}, const QString& Info3 = {}, const QString& Info4 = {});
// Format(strTotalErrors, [findings of the run]).
QString TotalErrorsText(const TScanSession& Session);
// The view flag of a finding read without naming a view: set in a 64-bit build on a 64-bit
// system, whose default view is the 64-bit one.
bool DefaultViewFlag();

// The zero-terminated UTF-16 strings of a value's raw data, in order, up to the first empty one;
// empty for a missing key or value. The key is opened read-only.
QStringList ReadRegistryStringList(HKEY RootKey, const QString& KeyPath, const QString& ValueName);

// The callback of check 3 for one extension key; with Flag it only counts and shows progress.
void CheckFileExtensionKey(TScanSession& Session, bool Flag, vx::base::TRegistry& Registry,
                           const QString& SubKeyPath, const QString& SubKeyName, int64_t Total,
                           int64_t& Done, int& Errors);

void CheckFileExtensions(TScanSession& Session);
void CheckHelpFiles(TScanSession& Session);
void CheckSharedDLLs(TScanSession& Session);
void CheckSharedFolders(TScanSession& Session);

}  // namespace vx::regscan
