#pragma once
// Where the browsers keep the current user's data: the Firefox profiles (and their caches) that
// Firefox's "profiles.ini" lists, Opera's main folder, the names an old Opera data file holds, and
// whether a running browser holds a profile.
//
// Folders keep the "/" of this system: a profile's `Path` is used as Firefox writes it (with "/"),
// and every folder these routines give ends with "/". Lists are "name=folder" lines, in the order
// of the profile sections.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx::cleaning {

// Where Firefox keeps a profile's cache below the profile's cache folder.
inline const QString FirefoxCacheSubFolder = QStringLiteral("cache2");

// The folder of "profiles.ini" the distribution's Firefox uses: "~/.mozilla/firefox/" where it
// exists, else "$XDG_CONFIG_HOME/mozilla/firefox/"; empty when the home folder is not known.
// Whether the folder exists is not tested.
QString GetFirefoxRoamingFolder();
// "~/.cache/mozilla/firefox/" when that folder exists; else empty.
QString GetFirefoxLocalFolder();

// One profile section of a "profiles.ini".
struct TFirefoxProfileEntry {
    QString Name;
    QString Path;             // as written, with a trailing "/"
    bool IsRelative = true;
    QString Folder;           // the profile folder, ending with "/"
    // Where the install that keeps the profile puts its cache: the profile's path below that
    // install's cache folder for a relative profile, the profile folder itself for an absolute
    // one; ending with "/". It may not exist.
    QString CacheFolder;
};

// The profiles of every place a Firefox keeps a "profiles.ini" in (platform/browser_folders:
// the old folder, the XDG folder, the snap's and the flatpak's), place by place; in each file the
// sections "Profile0", "Profile1", ... up to the first number that is missing. A section without a
// `Path` names no profile and is left out, and a folder two places both list is listed once.
// None when no place has a "profiles.ini". The files are only read.
QList<TFirefoxProfileEntry> ReadFirefoxProfileEntries();
// "name=folder" per profile.
QStringList GetFirefoxProfiles();
// "name=cache folder" per profile: a relative profile's is its CacheFolder +
// FirefoxCacheSubFolder + "/", an absolute profile keeps its own folder. Nothing (not an empty
// list) when no place's cache folder exists.
std::optional<QStringList> GetFirefoxCacheFolders();

// Opera's main data folder ("~/.config/opera/") when it exists; else empty.
QString GetOperaMainFolder();

// The strings of an old Opera data file: each introduced by the bytes 1E 00, then one length
// byte N and N bytes, one character each; a string cut off by the end of the file gives what was
// read. Empty when the file cannot be read.
QStringList ParseOperaFile(const QString& FileName);

// Whether a running browser of this computer holds the profile (or user-data) folder: Chrome's
// and Opera's "SingletonLock", Firefox's "lock" and ".parentlock". A lock left by a process that
// is gone, or written by another computer, does not count. `holder` gets e.g. "firefox (PID 42)".
bool BrowserProfileInUse(const QString& profileFolder, QString* holder = nullptr);
// The same for one lock file.
bool BrowserLockFileHeld(const QString& lockFile, QString* holder = nullptr);

}  // namespace vx::cleaning
