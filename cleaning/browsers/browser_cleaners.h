#pragma once
// The one door of the online page to the browser cleaners: run the cleaner of one online item
// code for one profile folder. Whatever browser the code belongs to, a profile that a running
// browser holds is left alone: the cleaner's start row, an error row naming the holder, its end
// row, and nothing of the profile changes.
#include <QString>
#include <QStringList>

#include "cleaning/browsers/browser_cleaner_host.h"

namespace vx::cleaning::browsers {

// A cleaner of one item: (host, profile folder, simulate) -> result as the page reports it.
using TBrowserCleanFn = bool (*)(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                                 bool Simulate);
// The folder whose browser lock guards a profile folder (Chrome and Opera lock their user-data
// folder, one above the profile); nullptr: the profile folder itself.
using TLockFolderFn = QString (*)(const QString& ProfileFolder);

struct TBrowserCleaner {
    int Code;                 // the online item code
    const char* Caption;      // the start and end rows: Caption + ": START" / ": ENDE"
    int ImageIndex;           // the logbook image of the browser
    TBrowserCleanFn Clean;
    TLockFolderFn LockFolder;
};

// The cleaner of a code; nullptr when none serves it.
const TBrowserCleaner* FindBrowserCleaner(int Code);

// Runs the cleaner of Code on ProfileFolder ("" when the profile could not be resolved: the
// cleaner logs its start and end rows only); a Chrome item on every folder of ChromeItemProfiles.
// False when no cleaner serves the code (the page then writes its own error row); otherwise true,
// also when a profile was in use.
bool RunBrowserCleaner(IBrowserCleanerHost& Host, int Code, const QString& ProfileFolder,
                       bool Simulate);

// The profiles one run of a Chrome item cleans. The page names the default profile of the
// user-data folder it found; that stands for every profile of every user-data folder of this
// user's Chrome and Chromium installs (chrome_profile.h), so none of them keeps its traces. Any
// other folder is cleaned alone.
QStringList ChromeItemProfiles(const QString& ProfileFolder);

// The error row of a profile a running browser holds.
QString BrowserInUseText(const QString& Holder);

}  // namespace vx::cleaning::browsers
