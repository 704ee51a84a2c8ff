#pragma once
// The Chrome cleaner (Google Chrome and Chromium alike) and the three folder routines Opera
// borrows. Files go to the host's file-list wipe; the History database is edited in place.
// Every routine brackets its work with its start and end rows; simulating writes the rows of
// what would go and changes no byte.
#include <QString>

#include "cleaning/browsers/browser_cleaner_host.h"
#include "cleaning/browsers/chrome_profile.h"

namespace vx::cleaning::browsers {

// Logbook images: the Chrome rows, the download record's bracket, the database errors.
constexpr int ChromeImage = 31;
constexpr int ChromeDownloadImage = 32;
constexpr int ChromeErrorImage = 10;

void CleanChromeHistory(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate);
void CleanChromeCache(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate);
void CleanChromeCookies(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate);
void CleanChromeThumbnails(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate);
void CleanChromeFormsAndPasswords(IBrowserCleanerHost& Host, const TChromeProfile& Profile,
                                  bool bSimulate);
bool CleanChromeDownloads(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate);
// What sites store in the profile: IndexedDB (the sites' folders; an extension's stay), the session
// storage, the service workers with their scripts and caches, the storage buckets, the older
// WebSQL, file-system and shared storage; the emptied folders go once every file did. Bookmarks
// and passwords stay.
void CleanChromeSiteData(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate);
// The web storage's LevelDB folder ("Local Storage/leveldb"), whole: a LevelDB keeps its newest
// entries in its log and manifest, not only in its tables. Other LevelDB data of the profile
// (extensions, sync, IndexedDB) is no trace of browsing and stays.
void CleanChromeLdb(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate);

// Folder: a profile folder, with or without a trailing "/".
void CleanSessionFiles(IBrowserCleanerHost& Host, const QString& Folder, bool bSimulate,
                       const QString& StartText, const QString& EndText, int ImageIndex);
void CleanShortcutsFiles(IBrowserCleanerHost& Host, const QString& Folder, bool bSimulate,
                         const QString& StartText, const QString& EndText, int ImageIndex);
void CleanFaviconsFiles(IBrowserCleanerHost& Host, const QString& Folder, bool bSimulate,
                        const QString& StartText, const QString& EndText, int ImageIndex);

// The items of the "Google Chrome" root (codes 40 to 48 and 61), each followed by CleanChromeLdb.
// ProfileFolder is the browser's profile folder ("Default" of its user-data folder); "" writes
// the start and end rows only.
bool ChromeHistoryItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeFaviconsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeShortcutsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeCacheItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeCookiesItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeFormsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeSessionItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeThumbnailsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeDownloadsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool ChromeSiteDataItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
// The browser lock of a Chrome profile sits in its user-data folder, one above.
QString ChromeLockFolder(const QString& ProfileFolder);

}  // namespace vx::cleaning::browsers
