#pragma once
// The Firefox cleaner: one function per item of a profile's root on the online page, each
// (host, profile folder, simulate) -> true. The folder is the profile's folder from
// "profiles.ini" ("" when the profile could not be resolved: start and end rows only). Files go
// to the file-list wipe; the places database is edited in place. Simulating logs what would go
// and changes no byte.
#include <QString>

#include "cleaning/browsers/browser_cleaner_host.h"

namespace vx::cleaning::browsers {

// Logbook images: the Firefox rows, and the database notices ("Firefox detected", "INFO: ...").
constexpr int FirefoxImage = 24;
constexpr int FirefoxInfoImage = 10;

bool CleanFirefoxHistory(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanFirefoxCache(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanFirefoxCookies(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanFirefoxFormsAndPasswords(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                                   bool Simulate);
bool CleanFirefoxDownloads(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanFirefoxSitePreferences(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                                 bool Simulate);
bool CleanFirefoxHealthReport(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                              bool Simulate);
bool CleanFirefoxSuperCookies(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                              bool Simulate);
// What sites store in the profile: each site's folder below storage/default and storage/temporary
// (IndexedDB, local storage, the cache API; an extension's stay), the local storage of old, the
// service worker registrations; the emptied site folders go once every file did.
bool CleanFirefoxSiteData(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);

// The profile's cache folder: the profile's path below the cache folder of the install that keeps
// it (platform/browser_folders) when it exists there, else the profile folder itself.
QString FirefoxCacheBase(const QString& ProfileFolder);

// The profile folder a root's caption names ("Firefox Profil (" + name + ")"): the name with
// the characters that could not be written in a caption of old taken out is matched against the
// profiles of "profiles.ini" both as it stands and as the caption shows it, so a profile whose
// name holds any of ,;()" is still found. Empty when no such profile (or folder) exists.
QString GetFirefoxProfileFolder(const QString& RootCaption);

}  // namespace vx::cleaning::browsers
