#pragma once
// The checks of program shortcuts (7) and obsolete start-menu entries (6), and the default
// shortcut folders a fresh settings file lists.
//
// Check 7 walks the listed folders (sections "SCE<n>" of the settings file; one that does not
// exist is named in the logbook, never passed over in silence) with hidden entries,
// never through a link to a folder, and tests every shell link, desktop entry and symbolic link
// it finds: a shortcut whose target is gone is reported as the file itself. A file of a package
// (below /usr/share/applications) is reported like any other; the repair decides what it may
// delete.
//
// Check 6 reads the store's sort orders of the start menu's program folders, which only systems
// older than the one we report (always the newest) keep: on Linux it reads nothing and its row says
// it does not apply here.
#include <QString>
#include <QStringList>

#include "base/system_level.h"
#include "regscan/scan_session.h"

namespace vx::regscan {

// The default shortcut folders, from the XDG folders: the desktop, the user's and the system's
// application folders. The store's "Shell Folders" values are not asked: an imported Windows
// export names folders (C:\users\...) that are none here.
QStringList GetDefaultShortcutDirs();

void CheckProgramShortcuts(TScanSession& Session);
// Walks the sort orders only on a system older than Vista; the running one answers osWin10.
void CheckObsoleteStartMenu(TScanSession& Session);
void CheckObsoleteStartMenu(TScanSession& Session, vx::base::TOsEnum System);

}  // namespace vx::regscan
