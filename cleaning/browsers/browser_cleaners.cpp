#include "cleaning/browsers/browser_cleaners.h"

#include <QDir>

#include <iterator>

#include "cleaning/browser_profiles.h"
#include "cleaning/browsers/firefox_cleaner.h"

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

bool RunBrowserCleaner(IBrowserCleanerHost& Host, int Code, const QString& ProfileFolder,
                       bool Simulate) {
    const TBrowserCleaner* cleaner = FindBrowserCleaner(Code);
    if (!cleaner) return false;
    if (!ProfileFolder.isEmpty()) {
        const QString lockFolder = cleaner->LockFolder ? cleaner->LockFolder(ProfileFolder) : ProfileFolder;
        QString holder;
        if (!lockFolder.isEmpty() && BrowserProfileInUse(lockFolder, &holder)) {
            const QString caption = QString::fromUtf8(cleaner->Caption);
            Host.AddLogRow(caption + QStringLiteral(": START"), cleaner->ImageIndex, LogKindPlain);
            Host.AddLogRow(BrowserInUseText(holder), cleaner->ImageIndex, LogKindError);
            Host.AddLogRow(caption + QStringLiteral(": ENDE"), cleaner->ImageIndex, LogKindPlain);
            return true;
        }
    }
    cleaner->Clean(Host, ProfileFolder, Simulate);
    return true;
}

}  // namespace vx::cleaning::browsers
