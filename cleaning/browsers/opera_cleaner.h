#pragma once
// The Opera cleaner: today's Opera (Chromium's file names in its profile folder, the cache
// beside it) and the profile of Opera 6 to 12. Files only, each list to the file-list wipe; no
// database is opened. Each function is an item of the "Opera" root: (host, profile folder,
// simulate), the folder being "%OPERADB%" ("" takes the engine's variable).
#include <QString>

#include "cleaning/browsers/browser_cleaner_host.h"
#include "cleaning/browsers/opera_profile.h"

namespace vx::cleaning::browsers {

constexpr int OperaImage = 2;

bool CleanOperaHistory(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanOperaCache(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanOperaCookies(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanOperaSessions(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanOperaFormData(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanOperaWebData(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool CleanOperaLocalStorage(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
// The items "FavIcons" and "Omnibox [Eingabe Suche/Adresse]" through Chrome's folder routines.
bool OperaFaviconsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);
bool OperaShortcutsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate);

// The same cleaners on folders given outright (tests, and callers that hold the variables).
using TOperaClean = bool (*)(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);
bool CleanOperaHistoryIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);
bool CleanOperaCacheIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);
bool CleanOperaCookiesIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);
bool CleanOperaSessionsIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);
bool CleanOperaFormDataIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);
bool CleanOperaWebDataIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);
bool CleanOperaLocalStorageIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate);

// The folders the engine's variables name, with "%OPERADB%" taken from ProfileFolder when given.
TOperaFolders OperaFoldersFor(const QString& ProfileFolder);

}  // namespace vx::cleaning::browsers
