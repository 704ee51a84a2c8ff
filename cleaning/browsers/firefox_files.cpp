// The Firefox items that only wipe files: cache, cookies, forms and passwords, site preferences,
// health report, web storage; and where a profile's files are.
#include <QDir>
#include <QFileInfo>

#include "base/file_deletion.h"
#include "cleaning/browser_profiles.h"
#include "cleaning/browsers/browser_files.h"
#include "cleaning/browsers/firefox_cleaner.h"
#include "platform/browser_folders.h"

namespace vx::cleaning::browsers {

namespace {

void Row(IBrowserCleanerHost& Host, const QString& Text, int Image = -1) {
    Host.AddLogRow(Text, Image, LogKindPlain);
}

QString Start(const char* Caption) { return QString::fromUtf8(Caption) + QStringLiteral(": START"); }
QString End(const char* Caption) { return QString::fromUtf8(Caption) + QStringLiteral(": ENDE"); }

// The common run of the file-only items: start row, the list, a "Lösche" row per file, the wipe,
// end row; a missing profile folder gives the two rows only.
template <typename Fill>
bool FileItem(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate,
              const char* Caption, Fill&& fill) {
    Row(Host, Start(Caption), FirefoxImage);
    if (IsRealFolder(ProfileFolder)) {
        TWipeList list;
        fill(list);
        LogDeleteRows(Host, list);
        WipeList(Host, list, Simulate);
    }
    Row(Host, End(Caption), FirefoxImage);
    return true;
}

void Detected(IBrowserCleanerHost& Host) { Row(Host, QStringLiteral("Firefox detected"), FirefoxInfoImage); }

QString WithoutTrailingSlash(QString Path) {
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/'))) Path.chop(1);
    return Path;
}

// A cookie line of the text format: not empty and no comment (the "#HttpOnly_" prefix marks a
// cookie, not a comment).
bool IsCookieLine(const QByteArray& Line) {
    const QByteArray trimmed = Line.trimmed();
    if (trimmed.isEmpty()) return false;
    if (trimmed.startsWith("#HttpOnly_")) return true;
    return !trimmed.startsWith('#');
}

QString CookieHost(const QByteArray& Line) {
    QByteArray host = Line.split('\t').value(0).trimmed();
    if (host.startsWith("#HttpOnly_")) host.remove(0, 10);
    return QString::fromUtf8(host);
}

}  // namespace

QString FirefoxCacheBase(const QString& ProfileFolder) {
    const QString profile = WithoutTrailingSlash(ProfileFolder);
    for (const auto& place : vx::platform::browserPlaces(vx::platform::BrowserFamily::Firefox)) {
        const QString data = WithoutTrailingSlash(QFile::decodeName(place.data.c_str()));
        const QString cache = WithoutTrailingSlash(QFile::decodeName(place.cache.c_str()));
        if (data.isEmpty() || cache.isEmpty() || !profile.startsWith(data + QLatin1Char('/'))) continue;
        const QString candidate = cache + profile.mid(data.size());
        if (IsRealFolder(candidate)) return candidate;
    }
    return profile;
}

QString GetFirefoxProfileFolder(const QString& RootCaption) {
    const QString marker = QStringLiteral("Firefox Profil (");
    const int at = RootCaption.indexOf(marker);
    if (at < 0) return {};
    QString shown = RootCaption.mid(at + marker.size());
    if (shown.endsWith(QLatin1Char(')'))) shown.chop(1);
    const QString chars = QStringLiteral(",;()\"");
    auto strip = [&chars](QString Text) {
        for (const QChar c : chars) Text.remove(c);
        return Text.trimmed();
    };
    const QList<TFirefoxProfileEntry> profiles = ReadFirefoxProfileEntries();
    const TFirefoxProfileEntry* found = nullptr;
    for (const TFirefoxProfileEntry& entry : profiles) {
        if (entry.Name.compare(shown, Qt::CaseInsensitive) == 0) {
            found = &entry;
            break;
        }
    }
    if (!found) {
        const QString stripped = strip(shown);
        for (const TFirefoxProfileEntry& entry : profiles) {
            if (strip(entry.Name).compare(stripped, Qt::CaseInsensitive) == 0) {
                found = &entry;
                break;
            }
        }
    }
    if (!found || found->Folder.isEmpty() || !IsRealFolder(WithoutTrailingSlash(found->Folder)))
        return {};
    return found->Folder.endsWith(QLatin1Char('/')) ? found->Folder : found->Folder + QLatin1Char('/');
}

bool CleanFirefoxCache(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    const char* caption = "Lösche Firefox Cache";
    Row(Host, Start(caption), FirefoxImage);
    const QString profile = WithoutTrailingSlash(ProfileFolder);
    {
        const QString base = profile.isEmpty() ? QString() : FirefoxCacheBase(profile);
        const QString cache = ResolveNoCase(base, QStringLiteral("Cache"));
        const QString cache2 = ResolveNoCase(base, QStringLiteral("Cache2"));
        if (!IsRealFolder(cache) && !IsRealFolder(cache2)) {
            Row(Host, QStringLiteral("Lösche Firefox Cache: FEHLER"), FirefoxImage);
        } else {
            const QString storage = ResolveNoCase(profile, QStringLiteral("storage/default"));
            TWipeList list;
            list.AddFolder(Host, cache);
            list.AddFolder(Host, storage);
            list.AddFolder(Host, cache2);
            for (const char* name : {"jumpListCache", "OfflineCache", "startupCache", "thumbnails"})
                list.AddFolder(Host, ResolveNoCase(base, QString::fromLatin1(name)));
            LogDeleteRows(Host, list);
            const bool complete = WipeList(Host, list, Simulate);
            // What the wipe left of the web storage (its folders) goes too, but not after a
            // cancel: the user stopped, and the files not reached must stay.
            if (!Simulate && complete && IsRealFolder(storage))
                vx::base::DeleteFolderTree(storage, false, {}, true, {}, true, false);
        }
    }
    Row(Host, End(caption), FirefoxImage);
    return true;
}

bool CleanFirefoxCookies(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    const char* caption = "Lösche Firefox Cookies";
    Row(Host, Start(caption), FirefoxImage);
    if (IsRealFolder(ProfileFolder)) {
        const QString text = ResolveNoCase(ProfileFolder, QStringLiteral("Cookies.txt"));
        QByteArray content;
        if (!text.isEmpty() && ReadWholeFile(text, content)) {
            bool endsWithNewline = false;
            QList<QByteArray> lines = SplitLines(content, endsWithNewline);
            bool changed = false;
            for (qsizetype i = lines.size() - 1; i >= 0; --i) {
                if (!IsCookieLine(lines[i])) continue;
                Row(Host, QStringLiteral("Lösche Firefox Cookies ") + CookieHost(lines[i]));
                lines.removeAt(i);
                changed = true;
            }
            QString error;
            if (!Simulate && changed &&
                !ReplaceFileWiping(Host, text, JoinLines(lines, endsWithNewline), error))
                Host.AddLogRow(QStringLiteral("Fehler: Cookies.txt nicht geschrieben: ") + error,
                               FirefoxImage, LogKindError);
        } else if (!text.isEmpty()) {
            Host.AddLogRow(QStringLiteral("Fehler: Cookies.txt nicht lesbar"), FirefoxImage, LogKindError);
        }
        TWipeList list;
        if (list.AddDatabase(ProfileFolder, QStringLiteral("cookies.sqlite"))) {
            Detected(Host);
            LogDeleteRows(Host, list);
            WipeList(Host, list, Simulate);
        }
    }
    Row(Host, End(caption), FirefoxImage);
    return true;
}

bool CleanFirefoxFormsAndPasswords(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                                   bool Simulate) {
    return FileItem(Host, ProfileFolder, Simulate, "Lösche Firefox Formular und Passwortdaten",
                    [&](TWipeList& list) {
                        list.AddNamed(ProfileFolder, QStringLiteral("formhistory.dat"));
                        list.AddNamed(ProfileFolder, QStringLiteral("signons.txt"));
                        list.AddDatabase(ProfileFolder, QStringLiteral("signons.sqlite"));
                        if (list.AddDatabase(ProfileFolder, QStringLiteral("formhistory.sqlite")))
                            Detected(Host);
                        // Today's saved logins.
                        list.AddNamed(ProfileFolder, QStringLiteral("logins.json"));
                        list.AddNamed(ProfileFolder, QStringLiteral("logins-backup.json"));
                    });
}

bool CleanFirefoxSitePreferences(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                                 bool Simulate) {
    return FileItem(Host, ProfileFolder, Simulate, "Lösche Firefox Seiteneigenschaften",
                    [&](TWipeList& list) {
                        list.AddDatabase(ProfileFolder, QStringLiteral("content-prefs.sqlite"));
                    });
}

bool CleanFirefoxHealthReport(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                              bool Simulate) {
    return FileItem(Host, ProfileFolder, Simulate, "Lösche Firefox HealthReport",
                    [&](TWipeList& list) {
                        list.AddDatabase(ProfileFolder, QStringLiteral("healthreport.sqlite"));
                        list.AddFolder(Host, ResolveNoCase(ProfileFolder, QStringLiteral("Crashes")));
                        // Today's telemetry and health data.
                        list.AddFolder(Host, ResolveNoCase(ProfileFolder, QStringLiteral("datareporting")));
                    });
}

bool CleanFirefoxSuperCookies(IBrowserCleanerHost& Host, const QString& ProfileFolder,
                              bool Simulate) {
    return FileItem(Host, ProfileFolder, Simulate, "Lösche Firefox SuperCookies",
                    [&](TWipeList& list) {
                        list.AddDatabase(ProfileFolder, QStringLiteral("webappsstore.sqlite"));
                        // Today's local storage: one "ls" folder per site below storage/default.
                        const QString storage =
                            ResolveNoCase(ProfileFolder, QStringLiteral("storage/default"));
                        if (!IsRealFolder(storage)) return;
                        const QStringList sites = QDir(storage).entryList(
                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                            QDir::Name);
                        for (const QString& site : sites)
                            list.AddFolder(Host, ResolveNoCase(storage + QLatin1Char('/') + site,
                                                               QStringLiteral("ls")));
                    });
}

bool CleanFirefoxSiteData(IBrowserCleanerHost& Host, const QString& ProfileFolder, bool Simulate) {
    const char* caption = "Lösche Firefox Website-Daten";
    Row(Host, Start(caption), FirefoxImage);
    if (IsRealFolder(ProfileFolder)) {
        TWipeList list;
        QStringList folders;
        // A site's folder is named after its address ("https+++example.org^userContextId=1").
        for (const char* kind : {"storage/default", "storage/temporary"}) {
            const QString storage = ResolveNoCase(ProfileFolder, QString::fromUtf8(kind));
            for (const QString& site : SiteFolders(storage, {QStringLiteral("http+++"), QStringLiteral("https+++"),
                                                             QStringLiteral("file+++")})) {
                list.AddFolder(Host, site);
                folders << site;
            }
        }
        list.AddDatabase(ProfileFolder, QStringLiteral("storage/ls-archive.sqlite"));
        list.AddDatabase(ProfileFolder, QStringLiteral("webappsstore.sqlite"));
        list.AddNamed(ProfileFolder, QStringLiteral("serviceworker.txt"));
        LogDeleteRows(Host, list);
        const bool complete = WipeList(Host, list, Simulate);
        if (!Simulate) RemoveWipedFolders(folders, complete);
    }
    Row(Host, End(caption), FirefoxImage);
    return true;
}

}  // namespace vx::cleaning::browsers
