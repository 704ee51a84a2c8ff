#pragma once
// The check of most-recently-used lists (5): the store's run list, program-name cache, open and
// save dialog lists and applet file lists, then the user's recently-used.xbel of the desktop,
// where a bookmark of a local file that is gone is reported as that one entry of the file.
#include "base/system_level.h"
#include "regscan/scan_session.h"

namespace vx::regscan {

void CheckMostRecentlyUsed(TScanSession& Session);
// The program-name cache lives under another key before Vista.
void CheckMostRecentlyUsed(TScanSession& Session, vx::base::TOsEnum System);

// $XDG_DATA_HOME/recently-used.xbel
QString RecentlyUsedBookmarksFile();

}  // namespace vx::regscan
