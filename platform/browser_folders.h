#pragma once
// Where the browsers keep their profiles and caches on Linux: one table that the cleaning engine's
// folder variables, the online-traces page and the browser cleaners share, so a browser's folder is
// named in one place. Every path comes from the environment (HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME), so tests and portable copies can redirect it. Paths never end with "/".
#include <string>
#include <vector>

namespace vx::platform {

enum class BrowserFolder {
    ChromeUserData,    // Google Chrome's profiles ("Default", "Local State"): ~/.config/google-chrome
    ChromeCache,       // ~/.cache/google-chrome
    ChromiumUserData,  // ~/.config/chromium
    ChromiumCache,     // ~/.cache/chromium
    FirefoxProfiles,   // the folder of "profiles.ini": ~/.mozilla/firefox
    FirefoxCache,      // ~/.cache/mozilla/firefox
    OperaUserData,     // today's Opera profile ("Opera Stable" on Windows): ~/.config/opera
    OperaCache,        // ~/.cache/opera
    OperaLegacy,       // the single profile folder of the old Opera (up to 12): ~/.opera
};

struct BrowserFolderEntry {
    BrowserFolder folder;
    const char* name;      // "ChromeUserData", for logs and tests
    const char* base;      // "HOME", "XDG_CONFIG_HOME" or "XDG_CACHE_HOME"
    const char* relative;  // below the base
};

// Every entry, in the order of the enumeration.
const std::vector<BrowserFolderEntry>& browserFolderTable();
// The folder's path (it may not exist); empty when its base cannot be found (no HOME).
std::string browserFolderPath(BrowserFolder folder);

// Where a packaged Opera keeps its program files; the first that exists, empty when none does.
std::string operaProgramFolder();

}  // namespace vx::platform
