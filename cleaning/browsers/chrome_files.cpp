// The Chrome items that hand files to the wipe, and the items of the "Google Chrome" root.
#include <QDir>
#include <QFileInfo>

#include "base/folder_walks.h"
#include "base/string_list.h"
#include "cleaning/browsers/browser_files.h"
#include "cleaning/browsers/chrome_cleaner.h"
#include "cleaning/browsers/chrome_list.h"

namespace vx::cleaning::browsers {

// ---- TChromeList ----

QString ResolveInside(const QString& Folder, const QString& Relative) {
    const QString path = ResolveNoCase(Folder, Relative);
    if (path.isEmpty()) return path;
    QString base = Folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
    QString current = base;
    for (const QString& part : path.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (QFileInfo(current).isSymLink()) return {};
    }
    return path;
}

void TChromeList::add(const QString& Path, const QString& Row) {
    const qsizetype before = List.Files.size();
    if (List.AddFile(Path) && List.Files.size() > before) Rows << Row;
}

bool TChromeList::Named(const QString& Folder, const QString& Relative) {
    if (!IsRealFolder(Folder)) return false;
    const QString path = ResolveInside(Folder, Relative);
    if (path.isEmpty()) return false;
    add(path, Relative.section(QLatin1Char('/'), -1));
    return true;
}

bool TChromeList::NamedFullRow(const QString& Folder, const QString& Relative) {
    if (!IsRealFolder(Folder)) return false;
    const QString path = ResolveInside(Folder, Relative);
    if (path.isEmpty()) return false;
    QString shown = Folder;
    if (!shown.endsWith(QLatin1Char('/'))) shown += QLatin1Char('/');
    add(path, shown + Relative);
    return true;
}

bool TChromeList::Database(const QString& Folder, const QString& Relative) {
    if (!Named(Folder, Relative)) return false;
    for (const char* side : {"-journal", "-wal", "-shm"}) Named(Folder, Relative + QLatin1String(side));
    return true;
}

bool TChromeList::Folder(IBrowserCleanerHost& Host, const QString& Path) {
    if (!IsRealFolder(Path)) return false;
    TWipeList found;
    found.AddFolder(Host, Path);
    for (const QString& file : found.Files) add(file, QFileInfo(file).fileName());
    return true;
}

bool TChromeList::Masked(const QString& Path, const QString& Masks) {
    if (!IsRealFolder(Path)) return false;
    int count = 0;
    vx::base::TStringList found;
    vx::base::CollectFilesByMasks(Path, Masks, count, found, true);
    for (int i = 0; i < found.Count(); ++i) add(found[i], QFileInfo(found[i]).fileName());
    return true;
}

void TChromeList::LogRows(IBrowserCleanerHost& Host, const QString& Prefix) const {
    for (const QString& row : Rows) Host.AddLogRow(Prefix + row, -1, LogKindPlain);
}

bool TChromeList::Wipe(IBrowserCleanerHost& Host, bool bSimulate) { return WipeList(Host, List, bSimulate); }

bool TChromeList::LogAndWipe(IBrowserCleanerHost& Host, bool bSimulate) {
    LogRows(Host);
    return Wipe(Host, bSimulate);
}

// ---- the file routines ----

namespace {

void Row(IBrowserCleanerHost& Host, const QString& Text, int Image) {
    Host.AddLogRow(Text, Image, LogKindPlain);
}

// The common pattern: start row, the files, their rows, the wipe, end row.
void CleanNamedFiles(IBrowserCleanerHost& Host, const QString& Folder, const QStringList& Names,
                     bool bSimulate, const QString& StartText, const QString& EndText,
                     int ImageIndex) {
    Row(Host, StartText, ImageIndex);
    TChromeList list;
    for (const QString& name : Names) list.Named(Folder, name);
    list.LogAndWipe(Host, bSimulate);
    Row(Host, EndText, ImageIndex);
}

const QString ChromeText = QStringLiteral("Lösche Google Chrome ");

}  // namespace

void CleanChromeCache(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    Row(Host, ChromeText + QStringLiteral("Cache: START"), ChromeImage);
    TChromeList list;
    if (!Profile.CachePath.isEmpty()) list.Folder(Host, Profile.CachePath);
    if (!Profile.CodeCachePath.isEmpty()) list.Folder(Host, Profile.CodeCachePath);
    list.LogAndWipe(Host, bSimulate);
    Row(Host, ChromeText + QStringLiteral("Cache: ENDE"), ChromeImage);
}

void CleanChromeCookies(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    Row(Host, ChromeText + QStringLiteral("Cookies: START"), ChromeImage);
    TChromeList list;
    const QString d = Profile.ProfilePath;
    for (const char* name : {"cookies", "Cookies-journal", "Extension Cookies",
                             "Extension Cookies-journal", "Network/Cookies", "Network/Cookies-journal"})
        list.Named(d, QString::fromUtf8(name));
    const QString storage = ResolveInside(d, QStringLiteral("Local Storage"));
    if (!storage.isEmpty()) list.Masked(storage, QStringLiteral("http*"));
    list.LogAndWipe(Host, bSimulate);
    Row(Host, ChromeText + QStringLiteral("Cookies: ENDE"), ChromeImage);
}

void CleanChromeThumbnails(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    CleanNamedFiles(Host, Profile.ProfilePath, {QStringLiteral("Thumbnails")}, bSimulate,
                    ChromeText + QStringLiteral("Thumbnails: START"),
                    ChromeText + QStringLiteral("Thumbnails: ENDE"), ChromeImage);
}

void CleanChromeFormsAndPasswords(IBrowserCleanerHost& Host, const TChromeProfile& Profile,
                                  bool bSimulate) {
    CleanNamedFiles(Host, Profile.ProfilePath,
                    {QStringLiteral("Web Data"), QStringLiteral("Web Data-journal"),
                     QStringLiteral("Login Data"), QStringLiteral("Login Data-journal")},
                    bSimulate, ChromeText + QStringLiteral("Formular- und Passwortdaten: START"),
                    ChromeText + QStringLiteral("Formular- und Passwortdaten: ENDE"), ChromeImage);
}

void CleanChromeLdb(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    Row(Host, ChromeText + QStringLiteral("LDB: START"), ChromeDownloadImage);
    TChromeList list;
    const QString leveldb = ResolveInside(Profile.ProfilePath, QStringLiteral("Local Storage/leveldb"));
    if (!leveldb.isEmpty()) list.Folder(Host, leveldb);
    list.LogAndWipe(Host, bSimulate);
    Row(Host, ChromeText + QStringLiteral("LDB: ENDE"), ChromeDownloadImage);
}

void CleanChromeSiteData(IBrowserCleanerHost& Host, const TChromeProfile& Profile, bool bSimulate) {
    Row(Host, ChromeText + QStringLiteral("Website-Daten: START"), ChromeImage);
    const QString d = Profile.ProfilePath;
    TChromeList list;
    QStringList folders;
    auto take = [&](const QString& Folder) {
        if (list.Folder(Host, Folder)) folders << Folder;
    };
    // IndexedDB keeps one folder per site, named after it; an extension's stay.
    const QString indexedDb = ResolveInside(d, QStringLiteral("IndexedDB"));
    if (!indexedDb.isEmpty())
        for (const QString& site :
             SiteFolders(indexedDb, {QStringLiteral("http_"), QStringLiteral("https_"), QStringLiteral("file_")}))
            take(site);
    // The tabs' session storage, the service workers with their scripts and caches, the storage
    // buckets, and the older kinds of site storage.
    for (const char* name : {"Session Storage", "Service Worker", "WebStorage", "databases", "File System",
                             "blob_storage"}) {
        const QString folder = ResolveInside(d, QString::fromUtf8(name));
        if (!folder.isEmpty()) take(folder);
    }
    list.Database(d, QStringLiteral("Shared Storage"));
    const bool complete = list.LogAndWipe(Host, bSimulate);
    if (!bSimulate) RemoveWipedFolders(folders, complete);
    Row(Host, ChromeText + QStringLiteral("Website-Daten: ENDE"), ChromeImage);
}

void CleanSessionFiles(IBrowserCleanerHost& Host, const QString& Folder, bool bSimulate,
                       const QString& StartText, const QString& EndText, int ImageIndex) {
    Row(Host, StartText, ImageIndex);
    TChromeList list;
    for (const char* name : {"Last Session", "Last Tabs", "Current Session", "Current Tabs",
                             "Top Sites", "Top Sites-Journal"})
        list.Named(Folder, QString::fromUtf8(name));
    // Today's browsers keep the session and its tabs in dated files of these folders.
    for (const char* folder : {"Sessions", "Sessions_Encrypted"}) {
        const QString sessions = ResolveInside(Folder, QString::fromUtf8(folder));
        if (!sessions.isEmpty()) list.Folder(Host, sessions);
    }
    list.LogAndWipe(Host, bSimulate);
    Row(Host, EndText, ImageIndex);
}

void CleanShortcutsFiles(IBrowserCleanerHost& Host, const QString& Folder, bool bSimulate,
                         const QString& StartText, const QString& EndText, int ImageIndex) {
    CleanNamedFiles(Host, Folder, {QStringLiteral("Shortcuts"), QStringLiteral("Shortcuts-journal")},
                    bSimulate, StartText, EndText, ImageIndex);
}

void CleanFaviconsFiles(IBrowserCleanerHost& Host, const QString& Folder, bool bSimulate,
                        const QString& StartText, const QString& EndText, int ImageIndex) {
    CleanNamedFiles(Host, Folder, {QStringLiteral("Favicons"), QStringLiteral("Favicons-journal")},
                    bSimulate, StartText, EndText, ImageIndex);
}

// ---- the items of the "Google Chrome" root ----

namespace {

TChromeProfile ProfileOf(const QString& ProfileFolder) {
    TChromeProfile profile;
    if (!ProfileFolder.isEmpty()) ReadChromeProfileFolder(ProfileFolder, profile);
    return profile;
}

template <typename Clean>
bool RunItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate, Clean clean) {
    const TChromeProfile profile = ProfileOf(ProfileFolder);
    clean(profile);
    CleanChromeLdb(Host, profile, Simulate);
    return true;
}

}  // namespace

bool ChromeHistoryItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate,
                   [&](const TChromeProfile& p) { CleanChromeHistory(Host, p, Simulate); });
}

bool ChromeFaviconsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate, [&](const TChromeProfile& p) {
        CleanFaviconsFiles(Host, p.ProfilePath, Simulate, ChromeText + QStringLiteral("FavIcons: START"),
                           ChromeText + QStringLiteral("FavIcons: ENDE"), ChromeImage);
    });
}

bool ChromeShortcutsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate, [&](const TChromeProfile& p) {
        CleanShortcutsFiles(Host, p.ProfilePath, Simulate, ChromeText + QStringLiteral("Omnibox: START"),
                            ChromeText + QStringLiteral("Omnibox: ENDE"), ChromeImage);
    });
}

bool ChromeCacheItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate,
                   [&](const TChromeProfile& p) { CleanChromeCache(Host, p, Simulate); });
}

bool ChromeCookiesItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate,
                   [&](const TChromeProfile& p) { CleanChromeCookies(Host, p, Simulate); });
}

bool ChromeFormsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate,
                   [&](const TChromeProfile& p) { CleanChromeFormsAndPasswords(Host, p, Simulate); });
}

bool ChromeSessionItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate, [&](const TChromeProfile& p) {
        CleanSessionFiles(Host, p.ProfilePath, Simulate, ChromeText + QStringLiteral("Sitzungen: START"),
                          ChromeText + QStringLiteral("Sitzungen: ENDE"), ChromeImage);
    });
}

bool ChromeThumbnailsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate,
                   [&](const TChromeProfile& p) { CleanChromeThumbnails(Host, p, Simulate); });
}

bool ChromeDownloadsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate,
                   [&](const TChromeProfile& p) { CleanChromeDownloads(Host, p, Simulate); });
}

bool ChromeSiteDataItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return RunItem(Host, ProfileFolder, Simulate,
                   [&](const TChromeProfile& p) { CleanChromeSiteData(Host, p, Simulate); });
}

QString ChromeLockFolder(const QString& ProfileFolder) {
    QString folder = QDir::cleanPath(ProfileFolder);
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : folder.left(slash);
}

}  // namespace vx::cleaning::browsers
