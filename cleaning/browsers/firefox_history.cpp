// The Firefox items that touch the places database: history and download history.
#include <QFileInfo>

#include "cleaning/browsers/browser_files.h"
#include "cleaning/browsers/firefox_cleaner.h"
#include "cleaning/browsers/firefox_places.h"

namespace vx::cleaning::browsers {

namespace {

const QByteArray LastPageKey = QByteArrayLiteral("browser.history.last_page_visited");
const QByteArray LastPageCleared =
    QByteArrayLiteral("user_pref(\"browser.history.last_page_visited\", \"\");");

void Row(IBrowserCleanerHost& Host, const QString& Text, int Image = -1) {
    Host.AddLogRow(Text, Image, LogKindPlain);
}

void ErrorRow(IBrowserCleanerHost& Host, const QString& Text) {
    Host.AddLogRow(Text, FirefoxImage, LogKindError);
}

void WipeNamed(IBrowserCleanerHost& Host, const QString& Folder, const QStringList& Names,
               bool Simulate) {
    TWipeList list;
    for (const QString& name : Names) list.AddNamed(Folder, name);
    WipeList(Host, list, Simulate);
}

void CleanLastPagePreference(IBrowserCleanerHost& Host, const QString& Folder, bool Simulate) {
    const QString prefs = ResolveNoCase(Folder, QStringLiteral("prefs.js"));
    if (prefs.isEmpty()) return;
    QByteArray content;
    if (!ReadWholeFile(prefs, content)) {
        ErrorRow(Host, QStringLiteral("Fehler: prefs.js nicht lesbar"));
        return;
    }
    bool endsWithNewline = false;
    QList<QByteArray> lines = SplitLines(content, endsWithNewline);
    bool changed = false;
    for (QByteArray& line : lines) {
        if (!line.contains(LastPageKey)) continue;
        Row(Host, QString::fromUtf8(line));
        const QByteArray replaced = LastPageCleared + (line.endsWith('\r') ? "\r" : "");
        changed = changed || replaced != line;
        line = replaced;
    }
    if (Simulate || !changed) return;
    QString error;
    if (!ReplaceFileWiping(Host, prefs, JoinLines(lines, endsWithNewline), error))
        ErrorRow(Host, QStringLiteral("Fehler: prefs.js nicht geschrieben: ") + error);
}

}  // namespace

bool CleanFirefoxHistory(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    Row(Host, QStringLiteral("Lösche Firefox History: START"), FirefoxImage);
    if (IsRealFolder(ProfileFolder)) {
        const QString& folder = ProfileFolder;
        if (!ResolveNoCase(folder, QStringLiteral("history.dat")).isEmpty()) {
            Row(Host, QStringLiteral("Lösche Firefox History"));
            WipeNamed(Host, folder, {QStringLiteral("history.dat")}, Simulate);
        }
        CleanLastPagePreference(Host, folder, Simulate);

        const QString places = ResolveNoCase(folder, QStringLiteral("places.sqlite"));
        // The pages the bookmarks keep: their icons stay too.
        std::optional<QStringList> kept = QStringList();
        if (!places.isEmpty()) {
            Row(Host, QStringLiteral("Firefox detected"), FirefoxInfoImage);
            RunPlacesStatements(Host, places, FirefoxHistoryStatements(), &kept, Simulate);
        }

        WipeNamed(Host, folder, {QStringLiteral("serviceworker.txt")}, Simulate);

        Row(Host, QStringLiteral("INFO: FavIcons Start..."), FirefoxInfoImage);
        CleanFirefoxFavicons(Host, folder, kept, Simulate);
        Row(Host, QStringLiteral("INFO: FavIcons ENDE..."), FirefoxInfoImage);

        Row(Host, QStringLiteral("INFO: Permissions Start..."), FirefoxInfoImage);
        {
            TWipeList list;
            list.AddDatabase(folder, QStringLiteral("permissions.sqlite"));
            WipeList(Host, list, Simulate);
        }
        Row(Host, QStringLiteral("INFO: Permissions ENDE..."), FirefoxInfoImage);

        {
            TWipeList list;
            list.AddDatabase(folder, QStringLiteral("search.sqlite"));
            WipeList(Host, list, Simulate);
        }

        // The session of old ("sessionstore.js"/".bak") and of today (compressed, with backups).
        TWipeList session;
        session.AddNamed(folder, QStringLiteral("sessionstore.js"));
        session.AddNamed(folder, QStringLiteral("sessionstore.bak"));
        session.AddNamed(folder, QStringLiteral("sessionstore.jsonlz4"));
        const QString backups = ResolveNoCase(folder, QStringLiteral("sessionstore-backups"));
        if (IsRealFolder(backups)) session.AddFolder(Host, backups);
        if (!session.Files.isEmpty()) {
            Row(Host, QStringLiteral("Crash Firefox: Lösche gespeicherte Sessiondaten"));
            WipeList(Host, session, Simulate);
        }
    }
    Row(Host, QStringLiteral("Lösche Firefox History: ENDE"), FirefoxImage);
    return true;
}

bool CleanFirefoxDownloads(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    Row(Host, QStringLiteral("Lösche Firefox Downloadaufzeichnung: START"), FirefoxImage);
    if (IsRealFolder(ProfileFolder)) {
        TWipeList list;
        list.AddNamed(ProfileFolder, QStringLiteral("downloads.rdf"));
        if (list.AddDatabase(ProfileFolder, QStringLiteral("downloads.sqlite")))
            Row(Host, QStringLiteral("Firefox detected"), FirefoxInfoImage);
        LogDeleteRows(Host, list);
        WipeList(Host, list, Simulate);

        // Today's Firefox keeps its download history as annotations of the places database.
        const QString places = ResolveNoCase(ProfileFolder, QStringLiteral("places.sqlite"));
        if (!places.isEmpty()) {
            Row(Host, QStringLiteral("Lösche Downloadaufzeichnung in ") + QFileInfo(places).fileName());
            RunPlacesStatements(Host, places, FirefoxDownloadStatements(), nullptr, Simulate);
        }
    }
    Row(Host, QStringLiteral("Lösche Firefox Downloadaufzeichnung: ENDE"), FirefoxImage);
    return true;
}

}  // namespace vx::cleaning::browsers
