#include "cleaning/browsers/browser_cleaners.h"

#include <QDir>

#include "cleaning/browser_profiles.h"
#include "cleaning/browsers/chrome_cleaner.h"
#include "cleaning/browsers/firefox_cleaner.h"
#include "cleaning/browsers/opera_cleaner.h"
#include "cleaning/browsers/sql_connection.h"
#include "cleaning/online_tree.h"

namespace vx::cleaning::browsers {

namespace {

// Each browser's cleaners add their rows here.
const TBrowserCleaner Cleaners[] = {
    {19, "Lösche Firefox History", FirefoxImage, CleanFirefoxHistory, nullptr},
    {20, "Lösche Firefox Cache", FirefoxImage, CleanFirefoxCache, nullptr},
    {21, "Lösche Firefox Cookies", FirefoxImage, CleanFirefoxCookies, nullptr},
    {22, "Lösche Firefox Downloadaufzeichnung", FirefoxImage, CleanFirefoxDownloads, nullptr},
    {23, "Lösche Firefox Seiteneigenschaften", FirefoxImage, CleanFirefoxSitePreferences, nullptr},
    {25, "Lösche Firefox Formular und Passwortdaten", FirefoxImage, CleanFirefoxFormsAndPasswords,
     nullptr},
    {26, "Lösche Firefox HealthReport", FirefoxImage, CleanFirefoxHealthReport, nullptr},
    {27, "Lösche Firefox SuperCookies", FirefoxImage, CleanFirefoxSuperCookies, nullptr},
    {60, "Lösche Firefox Website-Daten", FirefoxImage, CleanFirefoxSiteData, nullptr},
    {40, "Lösche Google Chrome Verlauf", ChromeImage, ChromeHistoryItem, ChromeLockFolder},
    {41, "Lösche Google Chrome FavIcons", ChromeImage, ChromeFaviconsItem, ChromeLockFolder},
    {42, "Lösche Google Chrome Omnibox", ChromeImage, ChromeShortcutsItem, ChromeLockFolder},
    {43, "Lösche Google Chrome Cache", ChromeImage, ChromeCacheItem, ChromeLockFolder},
    {44, "Lösche Google Chrome Cookies", ChromeImage, ChromeCookiesItem, ChromeLockFolder},
    {45, "Lösche Google Chrome Formular- und Passwortdaten", ChromeImage, ChromeFormsItem,
     ChromeLockFolder},
    {46, "Lösche Google Chrome Sitzungen", ChromeImage, ChromeSessionItem, ChromeLockFolder},
    {47, "Lösche Google Chrome Thumbnails", ChromeImage, ChromeThumbnailsItem, ChromeLockFolder},
    {48, "Lösche Google Chrome Downloadaufzeichnung", ChromeDownloadImage, ChromeDownloadsItem,
     ChromeLockFolder},
    {61, "Lösche Google Chrome Website-Daten", ChromeImage, ChromeSiteDataItem, ChromeLockFolder},
    {8, "Lösche Opera Verlauf", OperaImage, CleanOperaHistory, nullptr},
    {9, "Lösche Opera Cache", OperaImage, CleanOperaCache, nullptr},
    {10, "Lösche Opera Cookies", OperaImage, CleanOperaCookies, nullptr},
    {11, "Lösche Opera FavIcons", OperaImage, OperaFaviconsItem, nullptr},
    {12, "Lösche Opera Sitzungen", OperaImage, CleanOperaSessions, nullptr},
    {14, "Lösche Opera Formular- und Passwort-Daten", OperaImage, CleanOperaFormData, nullptr},
    {15, "Lösche Opera Super Cookies", OperaImage, CleanOperaWebData, nullptr},
    {16, "Lösche Opera Super Cookies", OperaImage, CleanOperaLocalStorage, nullptr},
    {17, "Lösche Opera Omnibox", OperaImage, OperaShortcutsItem, nullptr},
};

}  // namespace

const TBrowserCleaner* FindBrowserCleaner(int Code) {
    for (const TBrowserCleaner& cleaner : Cleaners)
        if (cleaner.Code == Code) return &cleaner;
    return nullptr;
}

QString BrowserInUseText(const QString& Holder) {
    return QStringLiteral("Fehler: Der Browser ist geöffnet (%1) – bitte schließen; nichts wurde "
                          "verändert")
        .arg(Holder.isEmpty() ? QStringLiteral("Profil gesperrt") : Holder);
}

namespace {

// One cleaner on one profile folder, unless a running browser holds it.
void RunOn(IBrowserCleanerHost& Host, const TBrowserCleaner& Cleaner, const QString& ProfileFolder,
           bool Simulate) {
    if (!ProfileFolder.isEmpty()) {
        const QString lockFolder = Cleaner.LockFolder ? Cleaner.LockFolder(ProfileFolder) : ProfileFolder;
        QString holder;
        if (!lockFolder.isEmpty() && BrowserProfileInUse(lockFolder, &holder)) {
            const QString caption = QString::fromUtf8(Cleaner.Caption);
            Host.AddLogRow(caption + QStringLiteral(": START"), Cleaner.ImageIndex, LogKindPlain);
            Host.AddLogRow(BrowserInUseText(holder), Cleaner.ImageIndex, LogKindError);
            Host.AddLogRow(caption + QStringLiteral(": ENDE"), Cleaner.ImageIndex, LogKindPlain);
            return;
        }
    }
    const TCompactionLock lock(Cleaner.LockFolder ? Cleaner.LockFolder(ProfileFolder) : ProfileFolder);
    Cleaner.Clean(Host, ProfileFolder, Simulate);
}

}  // namespace

QStringList ChromeItemProfiles(const QString& ProfileFolder) {
    const QString profile = QDir::cleanPath(ProfileFolder);
    const QString base = ChromeLockFolder(profile);
    const QStringList bases = ChromeUserDataFolders();
    if (ProfileFolder.isEmpty() || !bases.contains(base) || ChromeDefaultFolder(base) != profile)
        return {ProfileFolder};
    QStringList all;
    for (const QString& userData : bases) all << ChromeProfileFolders(userData);
    return all.isEmpty() ? QStringList{ProfileFolder} : all;
}

bool RunBrowserCleaner(IBrowserCleanerHost& Host, int Code, const QString& ProfileFolder,
                       bool Simulate) {
    const TBrowserCleaner* cleaner = FindBrowserCleaner(Code);
    if (!cleaner) return false;
    const QStringList folders = BrowserOfCode(Code) == TBrowser::Chrome ? ChromeItemProfiles(ProfileFolder)
                                                                        : QStringList{ProfileFolder};
    for (const QString& folder : folders) RunOn(Host, *cleaner, folder, Simulate);
    return true;
}

}  // namespace vx::cleaning::browsers
