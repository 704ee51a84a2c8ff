#pragma once
// Where a Chromium-family browser keeps one user's data: the user-data folder with its "Local
// State" and its profiles ("Default", "Profile 1", ...), and the cache folders. Google Chrome lives
// in ~/.config/google-chrome, Chromium in ~/.config/chromium (or the folders of their snap and
// flatpak installs); each keeps its disk caches below its cache folder with the same relative
// path, as the browsers themselves place them.
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::cleaning::browsers {

struct TChromeProfile {
    // FGoogleChromeCurrentUserBasePath: the user-data folder, no trailing "/".
    QString BasePath;
    // The profile folder the items clean ("Default" below BasePath).
    QString ProfilePath;
    // FGoogleChromeCachePath, FGoogleChromeCodeCachePath: empty when absent.
    QString CachePath;
    QString CodeCachePath;
    // FbNewChromeHandling: the stats version in "Local State" is above 6.
    bool NewHandling = false;
};

// The stats version of "Local State" ("user_experience_metrics.stability.stats_version"), the
// part before the first "."; 0 for a missing file, member, broken JSON or a text no number starts.
int ReadChromeStatsVersion(const QString& LocalStateFile);

// The folder the browser keeps its caches in for a user-data folder: the cache folder of the
// install whose place it is; else below XDG_CACHE_HOME with the path the user-data folder has
// below XDG_CONFIG_HOME; else the user-data folder itself.
QString ChromeCacheRoot(const QString& BasePath);

// The profile folder "Default" of a user-data folder (found without regard to case), with no
// trailing "/"; the name as written when it does not exist.
QString ChromeDefaultFolder(const QString& BasePath);

// Reads one user-data folder and its "Default" profile: false when the folder does not exist;
// the cache paths are left empty where the folders are missing.
bool ReadChromeProfile(const QString& BasePath, TChromeProfile& Profile);
// The same for a profile folder named directly; its user-data folder is the one above it.
bool ReadChromeProfileFolder(const QString& ProfileFolder, TChromeProfile& Profile);

// DetectGoogleChrome without the tree: every installation whose user-data folder exists and whose
// default profile has a disk cache, in the order of ChromeUserDataFolders. The page adds the
// "Google Chrome" branch when the list is not empty.
QList<TChromeProfile> DetectGoogleChrome();

// The user-data folders of this user's Chrome and Chromium installs that exist: the places of
// platform/browser_folders (the XDG folders, the snap's and the flatpaks'), Google Chrome's first.
QStringList ChromeUserDataFolders();
// The profile folders of a user-data folder: "Default" and every other profile its "Local State"
// lists ("Profile 1", ...), each only where it is a folder right below the user-data folder.
QStringList ChromeProfileFolders(const QString& BasePath);

}  // namespace vx::cleaning::browsers
