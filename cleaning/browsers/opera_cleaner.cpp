#include "cleaning/browsers/opera_cleaner.h"

#include <QDir>
#include <QFile>

#include <exception>
#include <functional>
#include <stdexcept>

#include "cleaning/browsers/chrome_cleaner.h"
#include "cleaning/browsers/chrome_list.h"
#include "cleaning/magic_cleaner.h"

namespace vx::cleaning::browsers {

namespace {

const QString OperaText = QStringLiteral("Lösche Opera ");

void Row(IBrowserCleanerHost& Host, const QString& Text, int Image = -1) {
    Host.AddLogRow(Text, Image, LogKindPlain);
}

// The start row, the work, the end row; a failure inside ends the work with an error row, and
// the end row still closes the bracket so the logbook shows where the item stopped.
bool Bracket(IBrowserCleanerHost& Host, const QString& Caption, const std::function<bool()>& Work) {
    Row(Host, Caption + QStringLiteral(": START"), OperaImage);
    bool result = false;
    try {
        result = Work();
    } catch (const std::exception& error) {
        Host.AddLogRow(QStringLiteral("Fehler: ") + Caption + QStringLiteral(": ") +
                           QString::fromLocal8Bit(error.what()),
                       OperaImage, LogKindError);
    }
    Row(Host, Caption + QStringLiteral(": ENDE"), OperaImage);
    return result;
}

// The number of lines of a text file; -1 when it cannot be read.
int CountLines(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray content = file.readAll();
    if (content.isEmpty()) return 0;
    return static_cast<int>(content.count('\n')) + (content.endsWith('\n') ? 0 : 1);
}

// Stage 2 and 3 of the history: the addresses of an old profile's history and cache index reach
// the logbook only as a count, so the log file does not keep what the wipe removes.
void OldHistory(IBrowserCleanerHost& Host, const QString& Folder, const QString& HistoryFile,
                bool Simulate) {
    if (!IsRealFolder(Folder)) return;
    for (const QString& name : {HistoryFile, QStringLiteral("opera.dir")}) {
        const QString path = ResolveInside(Folder, name);
        if (path.isEmpty()) continue;
        const int lines = CountLines(path);
        if (lines < 0)
            throw std::runtime_error(QStringLiteral("%1 kann nicht gelesen werden").arg(name).toStdString());
        Row(Host, QStringLiteral("Lösche %1 Einträge aus %2").arg(lines).arg(name));
    }
    TChromeList list;
    for (const QString& name : {HistoryFile, QStringLiteral("opera.dir"), QStringLiteral("vlink4.dat"),
                                QStringLiteral("download.dat"), QStringLiteral("typed_history.xml")})
        list.Named(Folder, name);
    list.Wipe(Host, Simulate);
}

}  // namespace

TOperaFolders OperaFoldersFor(const QString& ProfileFolder) {
    TMagicCleaner engine;
    TOperaFolders folders =
        ReadOperaFolders([&](const QString& Name) { return engine.ResolveGlobalVar(Name); });
    // The folder the page holds is the same variable; its braced stand-in is no path to use.
    if (ProfileFolder.startsWith(QLatin1Char('/'))) folders.Db = QDir::cleanPath(ProfileFolder);
    return folders;
}

bool CleanOperaHistoryIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate) {
    return Bracket(Host, OperaText + QStringLiteral("Verlauf"), [&] {
        if (IsRealFolder(Folders.Db)) {
            TChromeList list;
            for (const char* name : {"history", "History-Journal", "History Provider Cache", "Visited Links"})
                list.NamedFullRow(Folders.Db, QString::fromUtf8(name));
            list.Database(Folders.Db, QStringLiteral("segmentation_platform/ukm_db"));
            list.LogAndWipe(Host, Simulate);
        }
        const QString profile = IsRealFolder(Folders.Opera6) ? ResolveInside(Folders.Opera6, QStringLiteral("profile"))
                                                             : QString();
        OldHistory(Host, profile, QStringLiteral("global.dat"), Simulate);
        // The old profile folder itself; a variable that names no folder is never looked into.
        OldHistory(Host, Folders.Opera6, QStringLiteral("global_history.dat"), Simulate);
        return true;
    });
}

bool CleanOperaCacheIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate) {
    return Bracket(Host, OperaText + QStringLiteral("Cache"), [&] {
        TChromeList list;
        auto folder = [&](const QString& Base, const char* Relative) {
            if (!IsRealFolder(Base)) return false;
            const QString path = ResolveInside(Base, QString::fromUtf8(Relative));
            return !path.isEmpty() && list.Folder(Host, path);
        };
        folder(Folders.Opera6, "Profile/Cache4");
        folder(Folders.Domain6, "profile/Cache4");
        folder(Folders.Domain6, "Cache");
        folder(Folders.Opera6, "Profile/images");
        folder(Folders.Domain6, "Profile/images");
        folder(Folders.Domain6, "icons");
        if (folder(Folders.Opera6, "Profile/Thumbnails"))
            list.Named(Folders.Opera6, QStringLiteral("Profile/opthumb.dat"));
        folder(Folders.Domain6, "Profile/opcache");
        folder(Folders.Domain6, "opcache");
        if (IsRealFolder(Folders.Cache)) list.Folder(Host, Folders.Cache);
        list.LogAndWipe(Host, Simulate);
        return true;
    });
}

bool CleanOperaCookiesIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate) {
    return Bracket(Host, OperaText + QStringLiteral("Cookies"), [&] {
        bool applied = false;
        // Every layout present: an old profile's cookie file does not keep today's cookies alive.
        if (IsRealFolder(Folders.Opera6)) {
            QString file = ResolveInside(Folders.Opera6, QStringLiteral("profile/Cookies4.dat"));
            if (file.isEmpty()) file = ResolveInside(Folders.Opera6, QStringLiteral("Cookies4.dat"));
            if (!file.isEmpty()) {
                applied = true;
                for (const QString& name : ReadOperaCookieNames(file))
                    if (!name.isEmpty()) Row(Host, QStringLiteral("Lösche Cookie ") + name);
                TWipeList list;
                list.AddFile(file);
                WipeList(Host, list, Simulate);
            }
        }
        if (IsRealFolder(Folders.Db)) {
            TChromeList list;
            for (const char* name : {"Cookies", "Cookies-journal", "Network/Cookies", "Network/Cookies-journal"})
                list.NamedFullRow(Folders.Db, QString::fromUtf8(name));
            if (!list.List.Files.isEmpty()) {
                applied = true;
                list.LogRows(Host, QStringLiteral("Lösche Cookie "));
                list.Wipe(Host, Simulate);
            }
        }
        return applied;
    });
}

bool CleanOperaSessionsIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate) {
    return Bracket(Host, OperaText + QStringLiteral("Sitzungen"), [&] {
        TChromeList list;
        if (IsRealFolder(Folders.Db)) {
            for (const char* name : {"Last Session", "Last Tabs", "Current Session", "Current Tabs",
                                     "Top Sites", "Top Sites-Journal"})
                list.Named(Folders.Db, QString::fromUtf8(name));
            for (const char* name : {"Sessions", "Sessions_Encrypted"}) {
                const QString path = ResolveInside(Folders.Db, QString::fromUtf8(name));
                if (!path.isEmpty()) list.Folder(Host, path);
            }
        } else if (IsRealFolder(Folders.Opera6)) {
            const QString inProfile = ResolveInside(Folders.Opera6, QStringLiteral("Profile/Sessions"));
            const QString sessions = ResolveInside(Folders.Opera6, QStringLiteral("Sessions"));
            if (IsRealFolder(inProfile)) list.Folder(Host, inProfile);
            else if (IsRealFolder(sessions)) list.Folder(Host, sessions);
        }
        list.LogAndWipe(Host, Simulate);
        return true;
    });
}

bool CleanOperaFormDataIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate) {
    return Bracket(Host, OperaText + QStringLiteral("Formular- und Passwort-Daten"), [&] {
        if (!IsRealFolder(Folders.Db)) return false;
        TChromeList list;
        list.Named(Folders.Db, QStringLiteral("Login Data"));
        list.Named(Folders.Db, QStringLiteral("Login Data-journal"));
        list.LogAndWipe(Host, Simulate);
        return true;
    });
}

bool CleanOperaWebDataIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate) {
    return Bracket(Host, OperaText + QStringLiteral("Super Cookies"), [&] {
        if (!IsRealFolder(Folders.Db)) return false;
        TChromeList list;
        list.Named(Folders.Db, QStringLiteral("Web Data"));
        list.Named(Folders.Db, QStringLiteral("WEB Data-journal"));
        list.LogAndWipe(Host, Simulate);
        return true;
    });
}

bool CleanOperaLocalStorageIn(IBrowserCleanerHost& Host, const TOperaFolders& Folders, bool Simulate) {
    return Bracket(Host, OperaText + QStringLiteral("Super Cookies"), [&] {
        const QString storage = IsRealFolder(Folders.Db)
                                    ? ResolveInside(Folders.Db, QStringLiteral("Local Storage"))
                                    : QString();
        if (!IsRealFolder(storage)) return false;
        TChromeList list;
        list.Folder(Host, storage);
        list.LogAndWipe(Host, Simulate);
        return true;
    });
}

bool CleanOperaHistory(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return CleanOperaHistoryIn(Host, OperaFoldersFor(ProfileFolder), Simulate);
}
bool CleanOperaCache(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return CleanOperaCacheIn(Host, OperaFoldersFor(ProfileFolder), Simulate);
}
bool CleanOperaCookies(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return CleanOperaCookiesIn(Host, OperaFoldersFor(ProfileFolder), Simulate);
}
bool CleanOperaSessions(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return CleanOperaSessionsIn(Host, OperaFoldersFor(ProfileFolder), Simulate);
}
bool CleanOperaFormData(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return CleanOperaFormDataIn(Host, OperaFoldersFor(ProfileFolder), Simulate);
}
bool CleanOperaWebData(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return CleanOperaWebDataIn(Host, OperaFoldersFor(ProfileFolder), Simulate);
}
bool CleanOperaLocalStorage(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    return CleanOperaLocalStorageIn(Host, OperaFoldersFor(ProfileFolder), Simulate);
}

bool OperaFaviconsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    CleanFaviconsFiles(Host, OperaFoldersFor(ProfileFolder).Db, Simulate,
                       OperaText + QStringLiteral("FavIcons: START"),
                       OperaText + QStringLiteral("FavIcons: ENDE"), OperaImage);
    return true;
}

bool OperaShortcutsItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    CleanShortcutsFiles(Host, OperaFoldersFor(ProfileFolder).Db, Simulate,
                        OperaText + QStringLiteral("Omnibox: START"),
                        OperaText + QStringLiteral("Omnibox: ENDE"), OperaImage);
    return true;
}

}  // namespace vx::cleaning::browsers
