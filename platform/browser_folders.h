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
    // The folder of "profiles.ini" that the distribution's Firefox uses: ~/.mozilla/firefox where
    // that folder exists (Firefox keeps to it), else $XDG_CONFIG_HOME/mozilla/firefox, where
    // today's Firefox makes a new user's profiles.
    FirefoxProfiles,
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

// The browsers whose installs keep profile sets in several places.
enum class BrowserFamily {
    Firefox,   // a place is the folder of a "profiles.ini"
    Chromium,  // Google Chrome and Chromium: a place is a user-data folder ("Local State", "Default")
};

// One place an install of a browser keeps a user's profile set in, with the folder that install
// keeps the set's caches in (a profile's cache has the path below `cache` that the profile has
// below `data`).
struct BrowserPlace {
    const char* name;   // "firefox (snap)", for logs and tests
    std::string data;
    std::string cache;
};

// Every place of the family, whether it exists or not, without doubles (XDG_CONFIG_HOME may point
// into a sandbox's folder): the distribution's packages first (for Firefox its old folder, then the
// XDG one; Google Chrome before Chromium), then the snap and flatpak installs, which keep their
// data below the home folder whatever the environment says. None without HOME.
std::vector<BrowserPlace> browserPlaces(BrowserFamily family);

// Where a packaged Opera keeps its program files; the first that exists, empty when none does.
std::string operaProgramFolder();

}  // namespace vx::platform
