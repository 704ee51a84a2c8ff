// The Firefox items on a profile made in the test: every trace of a visited page is gone from
// every file of the profile and its cache while bookmarks keep their place, keyword, origin and
// annotations; a simulation changes no byte; a profile or database that a running Firefox holds
// is left byte for byte.
#include <gtest/gtest.h>

#include <QString>

#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/firefox_cleaner.h"
#include "cleaning/browsers/firefox_places.h"
#include "tests/cleaning_browsers/firefox_fixture.h"
#include "tests/cleaning_browsers/recording_host.h"

namespace {

using namespace vx::test;
using vx::cleaning::browsers::RunBrowserCleaner;

const int AllCodes[] = {19, 20, 21, 22, 23, 25, 26, 27, 60};

void RunAll(TRecordingHost& Host, const TFirefoxProfile& P, bool Simulate) {
    for (const int code : AllCodes)
        EXPECT_TRUE(RunBrowserCleaner(Host, code, QString::fromStdString(P.Profile), Simulate)) << code;
}

std::string Places(const TFirefoxProfile& P) { return P.Profile + "places.sqlite"; }

TEST(FirefoxCleaner, AllItemsLeaveNoTraceAndKeepEveryBookmark) {
    const TFirefoxProfile p = MakeFirefoxProfile();
    ASSERT_FALSE(Occurrences({p.Profile}, SecretUrl).empty());
    TRecordingHost host;
    RunAll(host, p, false);

    for (const std::string& needle : {SecretUrl, SecretHost, SecretDownload, SecretTyped})
        EXPECT_EQ(Occurrences({p.Profile, p.Cache}, needle), (std::map<std::string, int>{}))
            << needle;
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
    for (const char* side : {"places.sqlite-wal", "places.sqlite-shm", "places.sqlite-journal"})
        EXPECT_FALSE(fs::exists(p.Profile + side)) << side;

    const std::string db = Places(p);
    EXPECT_EQ(QuerySql(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QuerySql(db, "SELECT url FROM moz_places p JOIN moz_bookmarks b ON b.fk = p.id WHERE b.id = 10"),
              BookmarkUrl);
    EXPECT_EQ(QuerySql(db, "SELECT p.url FROM moz_keywords k JOIN moz_places p ON p.id = k.place_id "
                           "JOIN moz_bookmarks b ON b.fk = p.id WHERE k.keyword = 'kw'"),
              KeywordUrl);
    EXPECT_EQ(QuerySql(db, "SELECT o.host FROM moz_places p JOIN moz_origins o ON o.id = p.origin_id "
                           "WHERE p.id = 1"),
              "kept.example");
    EXPECT_EQ(QuerySql(db, "SELECT a.content FROM moz_items_annos a JOIN moz_anno_attributes n ON "
                           "n.id = a.anno_attribute_id WHERE a.item_id = 10"),
              "kept item annotation");
    EXPECT_EQ(QuerySql(db, "SELECT a.content FROM moz_annos a JOIN moz_anno_attributes n ON "
                           "n.id = a.anno_attribute_id WHERE a.place_id = 1"),
              "kept page annotation");
    EXPECT_EQ(QuerySql(db, "SELECT count(*) FROM moz_historyvisits"), "0");
    EXPECT_EQ(QuerySql(db, "SELECT count(*) FROM moz_bookmarks"), "5");

    // Kept lines stay.
    EXPECT_EQ(ReadBytes(p.Profile + "prefs.js"),
              "// Mozilla User Preferences\n"
              "user_pref(\"browser.startup.homepage\", \"" + BookmarkUrl + "\");\n"
              "user_pref(\"browser.history.last_page_visited\", \"\");\n");
    EXPECT_EQ(ReadBytes(p.Profile + "cookies.txt"), "# Netscape HTTP Cookie File\n\n");
    EXPECT_FALSE(fs::exists(p.Profile + "storage/default"));
    EXPECT_FALSE(fs::exists(p.Profile + "sessionstore-backups/recovery.jsonlz4"));
    for (const auto& entry : fs::directory_iterator(p.Profile))
        EXPECT_EQ(entry.path().filename().string().find(".vxsave-"), std::string::npos);

    // Rows as the logbook shows them, in the browser's image.
    const QStringList rows = host.Texts();
    for (const char* caption :
         {"Lösche Firefox History", "Lösche Firefox Cache", "Lösche Firefox Cookies",
          "Lösche Firefox Downloadaufzeichnung", "Lösche Firefox Seiteneigenschaften",
          "Lösche Firefox Formular und Passwortdaten", "Lösche Firefox HealthReport",
          "Lösche Firefox SuperCookies", "Lösche Firefox Website-Daten"}) {
        EXPECT_TRUE(rows.contains(QString::fromUtf8(caption) + ": START")) << caption;
        EXPECT_TRUE(rows.contains(QString::fromUtf8(caption) + ": ENDE")) << caption;
    }
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche logins.json")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Crash Firefox: Lösche gespeicherte Sessiondaten")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Firefox Cookies .visited.example")));
    EXPECT_EQ(host.Rows.front().ImageIndex, vx::cleaning::browsers::FirefoxImage);
    EXPECT_TRUE(host.SearchFolders.contains(QString::fromStdString(p.Cache + "cache2")) ||
                host.SearchFolders.contains(QString::fromStdString(p.Cache + "cache2/")));
}

TEST(FirefoxCleaner, SimulationChangesNoByte) {
    const TFirefoxProfile p = MakeFirefoxProfile();
    const auto before = Snapshot({p.Profile, p.Cache});
    TRecordingHost host;
    RunAll(host, p, true);
    EXPECT_EQ(Snapshot({p.Profile, p.Cache}), before);
    EXPECT_TRUE(host.WipeCalls.empty());
    EXPECT_EQ(host.PumpedRuns, 0);
    const QStringList rows = host.Texts();
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche 0A1B2C")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche cookies.sqlite")));
    EXPECT_TRUE(rows.contains(QString::fromStdString("user_pref(\"browser.history.last_page_visited\", \"" +
                                                     SecretUrl + "\");")));
}

TEST(FirefoxCleaner, ProfileHeldByRunningFirefoxIsLeftByteForByte) {
    const TFirefoxProfile p = MakeFirefoxProfile();
    const auto firefox = LivingChild();
    ASSERT_TRUE(firefox->Ready);
    fs::create_symlink("127.0.0.1:+" + std::to_string(firefox->Pid), p.Profile + "lock");
    const auto before = Snapshot({p.Profile, p.Cache});
    TRecordingHost host;
    RunAll(host, p, false);
    EXPECT_EQ(Snapshot({p.Profile, p.Cache}), before);
    EXPECT_TRUE(host.WipeCalls.empty());
    ASSERT_EQ(host.Rows.size(), 3u * std::size(AllCodes));
    for (size_t i = 0; i < host.Rows.size(); i += 3) {
        EXPECT_TRUE(host.Rows[i].Text.endsWith(QLatin1String(": START")));
        EXPECT_EQ(host.Rows[i + 1].Kind, vx::cleaning::LogKindError);
        EXPECT_TRUE(host.Rows[i + 1].Text.contains(QString::number(firefox->Pid)))
            << host.Rows[i + 1].Text.toStdString();
        EXPECT_TRUE(host.Rows[i + 2].Text.endsWith(QLatin1String(": ENDE")));
    }
}

TEST(FirefoxCleaner, PlacesInAnotherWritersTransactionIsAnErrorAndUntouched) {
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "wal" : "rollback journal");
        const TFirefoxProfile p = MakeFirefoxProfile(wal);
        const auto holder = HoldExclusive(Places(p));
        ASSERT_TRUE(holder->Ready);
        auto placesFiles = [&] {
            auto all = Snapshot({p.Profile});
            std::map<std::string, std::string> out;
            for (auto& [path, bytes] : all)
                if (path.find("places.sqlite") != std::string::npos) out[path] = bytes;
            return out;
        };
        const auto before = placesFiles();
        TRecordingHost host;
        for (const int code : {19, 22})
            RunBrowserCleaner(host, code, QString::fromStdString(p.Profile), false);
        EXPECT_EQ(placesFiles(), before);
        EXPECT_EQ(host.ErrorRows(), 2) << host.Texts().join(QLatin1Char('\n')).toStdString();
        for (const QString& wiped : host.WipedFiles())
            EXPECT_FALSE(wiped.contains(QLatin1String("places.sqlite"))) << wiped.toStdString();
        // The rest of the history item still ran.
        EXPECT_FALSE(fs::exists(p.Profile + "favicons.sqlite"));
        EXPECT_TRUE(host.Texts().contains(QStringLiteral("INFO: Verbindung getrennt")));
        fs::remove_all(p.Profile);
        fs::remove_all(p.Cache);
    }
}

// The schema of old Firefox kept icons in places (moz_favicons); today's has no such table. Either
// way the statements after the icons run, and a bookmark's icon stays.
TEST(FirefoxCleaner, PlacesWithAndWithoutIconTableRunEveryStatement) {
    for (const bool oldSchema : {true, false}) {
        SCOPED_TRACE(oldSchema ? "moz_favicons" : "no moz_favicons");
        const TFirefoxProfile p = MakeFirefoxProfile(false);
        if (oldSchema)
            RunSql(Places(p), "CREATE TABLE moz_favicons(id INTEGER PRIMARY KEY, url TEXT, data BLOB);"
                              "ALTER TABLE moz_places ADD COLUMN favicon_id INTEGER;"
                              "INSERT INTO moz_favicons VALUES(1,'https://kept.example/icon.png',x'01'),"
                              "(2,'https://visited.example/icon.png',x'02');"
                              "UPDATE moz_places SET favicon_id = 1 WHERE id = 1;"
                              "UPDATE moz_places SET favicon_id = 2 WHERE id = 2;");
        TRecordingHost host;
        vx::cleaning::browsers::RunPlacesStatements(host, QString::fromStdString(Places(p)),
                                                    vx::cleaning::browsers::FirefoxHistoryStatements());
        EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
        // The last statement (origins) ran.
        EXPECT_EQ(QuerySql(Places(p), "SELECT count(*) FROM moz_origins"), "1");
        if (oldSchema) {
            EXPECT_EQ(QuerySql(Places(p), "SELECT group_concat(id) FROM moz_favicons"), "1");
        }
        EXPECT_TRUE(Occurrences({p.Profile}, SecretUrl).count(Places(p)) == 0);
        fs::remove_all(p.Profile);
        fs::remove_all(p.Cache);
    }
}

TEST(FirefoxCleaner, FailingStatementIsAnErrorRowAndTheOthersRun) {
    const TFirefoxProfile p = MakeFirefoxProfile(false);
    // A trigger that refuses deleting visits, as a damaged or foreign schema might.
    RunSql(Places(p), "CREATE TRIGGER refuse BEFORE DELETE ON moz_inputhistory BEGIN "
                      "SELECT RAISE(ABORT, 'refused'); END;");
    TRecordingHost host;
    vx::cleaning::browsers::RunPlacesStatements(host, QString::fromStdString(Places(p)),
                                                vx::cleaning::browsers::FirefoxHistoryStatements());
    ASSERT_EQ(host.ErrorRows(), 1) << host.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QuerySql(Places(p), "SELECT count(*) FROM moz_historyvisits"), "0");
    EXPECT_EQ(QuerySql(Places(p), "SELECT count(*) FROM moz_origins"), "1");
}

// The icons database as today's Firefox keeps it: the bookmark's page and the visited page share
// one icon, each has one of its own, and each site has its own root icon ("/favicon.ico").
void MakeFavicons(const TFirefoxProfile& P) {
    fs::remove(P.Profile + "favicons.sqlite");
    RunSql(P.Profile + "favicons.sqlite",
           "PRAGMA journal_mode=WAL;"
           "CREATE TABLE moz_icons(id INTEGER PRIMARY KEY, icon_url TEXT NOT NULL, fixed_icon_url_hash INTEGER NOT NULL,"
           " width INTEGER NOT NULL DEFAULT 0, root INTEGER NOT NULL DEFAULT 0, color INTEGER,"
           " expire_ms INTEGER NOT NULL DEFAULT 0, flags INTEGER NOT NULL DEFAULT 0, data BLOB);"
           "CREATE TABLE moz_pages_w_icons(id INTEGER PRIMARY KEY, page_url TEXT NOT NULL, page_url_hash INTEGER NOT NULL);"
           "CREATE TABLE moz_icons_to_pages(page_id INTEGER NOT NULL, icon_id INTEGER NOT NULL,"
           " expire_ms INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(page_id, icon_id),"
           " FOREIGN KEY(page_id) REFERENCES moz_pages_w_icons ON DELETE CASCADE,"
           " FOREIGN KEY(icon_id) REFERENCES moz_icons ON DELETE CASCADE) WITHOUT ROWID;"
           "INSERT INTO moz_icons(id, icon_url, fixed_icon_url_hash, root, data) VALUES"
           " (1, 'https://kept.example/kept-icon.png', 1, 0, x'4B4B'),"
           " (2, 'https://visited.example/secret-icon.png', 2, 0, x'5353'),"
           " (3, 'https://cdn.example/shared-icon.png', 3, 0, x'4444'),"
           " (4, 'https://kept.example/favicon.ico', 4, 1, x'5252'),"
           " (5, 'https://visited.example/favicon.ico', 5, 1, x'5252');"
           "INSERT INTO moz_pages_w_icons VALUES(1, '" + BookmarkUrl + "', 1), (2, '" + SecretUrl + "', 2),"
           " (3, '" + KeywordUrl + "', 3);"
           "INSERT INTO moz_icons_to_pages(page_id, icon_id) VALUES(1, 1), (1, 3), (2, 2), (2, 3), (3, 3);",
           true);
}

// "Verlauf" takes the icons as it takes the places: those of the pages bookmarks and keywords keep
// stay with their sites' root icons, every other page's go.
TEST(FirefoxCleaner, HistoryKeepsTheIconsOfKeptBookmarksOnly) {
    for (const bool placesReadable : {true, false}) {
        SCOPED_TRACE(placesReadable ? "bookmarks read" : "places.sqlite damaged");
        fs::remove_all(vxtest::Sandbox::current().home() + "/.mozilla");
        fs::remove_all(vxtest::Sandbox::current().home() + "/.cache/mozilla");
        const TFirefoxProfile p = MakeFirefoxProfile();
        MakeFavicons(p);
        if (!placesReadable) WriteBytes(Places(p), std::string(8192, 'x'));
        const std::string icons = p.Profile + "favicons.sqlite";
        TRecordingHost host;
        RunBrowserCleaner(host, 19, QString::fromStdString(p.Profile), false);
        for (const auto& [file, count] : Occurrences({p.Profile}, SecretHost))
            EXPECT_EQ(file.find("favicons"), std::string::npos) << file;
        if (!placesReadable) {
            // Without the bookmarks known, nothing tells which icons to keep: the file goes whole.
            EXPECT_FALSE(fs::exists(icons));
            continue;
        }
        EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(QuerySql(icons, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(QuerySql(icons, "SELECT group_concat(page_url, ' ') FROM (SELECT page_url FROM moz_pages_w_icons "
                                  "ORDER BY id)"),
                  BookmarkUrl + " " + KeywordUrl);
        EXPECT_EQ(QuerySql(icons, "SELECT group_concat(id) FROM (SELECT id FROM moz_icons ORDER BY id)"), "1,3,4");
        EXPECT_EQ(QuerySql(icons, "SELECT group_concat(page_id || ':' || icon_id) FROM (SELECT * FROM "
                                  "moz_icons_to_pages ORDER BY page_id, icon_id)"),
                  "1:1,1:3,3:3");
        EXPECT_EQ(QuerySql(icons, "PRAGMA journal_mode"), "wal");
    }
}

// "Website-Daten" alone: each site's folder goes, an extension's stays, and so do the bookmarks,
// the passwords and what the other items take.
TEST(FirefoxCleaner, SiteDataItemTakesEachSitesStorageAndKeepsWhatTheUserKeeps) {
    const TFirefoxProfile p = MakeFirefoxProfile();
    const std::string extension = p.Profile + "storage/default/moz-extension+++0b1c2d3e^userContextId=4294967295/";
    WriteBytes(extension + "idb/3647222921wleabcEoxlt-eengsairo.sqlite", "extension settings");
    WriteBytes(p.Profile + "storage/default/https+++visited.example^userContextId=2/cache/caches.sqlite",
               "cache api " + SecretUrl);
    WriteBytes(p.Profile + "storage/temporary/http+++visited.example/idb/1.sqlite", "temporary " + SecretUrl);
    WriteBytes(p.Profile + "serviceworker.txt", "https://" + SecretHost + "/sw.js");
    RunSql(p.Profile + "storage/ls-archive.sqlite",
           "CREATE TABLE webappsstore2(originKey TEXT, value TEXT); INSERT INTO webappsstore2 VALUES('" + SecretUrl +
               "', 'v');");
    auto kept = [&] {
        auto all = Snapshot({p.Profile, p.Cache});
        std::erase_if(all, [](const auto& file) {
            return file.first.find("/storage/default/http") != std::string::npos ||
                   file.first.find("/storage/temporary/") != std::string::npos ||
                   file.first.find("ls-archive") != std::string::npos ||
                   file.first.find("webappsstore") != std::string::npos ||
                   file.first.find("serviceworker.txt") != std::string::npos;
        });
        return all;
    };
    const auto before = kept();
    TRecordingHost host;
    EXPECT_TRUE(RunBrowserCleaner(host, 60, QString::fromStdString(p.Profile), false));
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kept(), before);
    EXPECT_EQ(Occurrences({p.Profile + "storage"}, SecretHost), (std::map<std::string, int>{}));
    for (const char* gone : {"storage/default/https+++visited.example", "storage/default/https+++visited.example^userContextId=2",
                             "storage/temporary/http+++visited.example", "serviceworker.txt", "webappsstore.sqlite"})
        EXPECT_FALSE(fs::exists(p.Profile + gone)) << gone;
    EXPECT_TRUE(host.Texts().contains(QStringLiteral("Lösche ls-archive.sqlite")));
}

TEST(FirefoxCleaner, CancelledCacheWipeKeepsWebStorage) {
    const TFirefoxProfile p = MakeFirefoxProfile();
    TRecordingHost host;
    host.WipeBudget = 1;
    RunBrowserCleaner(host, 20, QString::fromStdString(p.Profile), false);
    EXPECT_TRUE(host.ShredderCancel);
    EXPECT_TRUE(fs::exists(p.Profile + "storage/default"));
    EXPECT_TRUE(host.Texts().contains(QStringLiteral("Lösche Firefox Cache: ENDE")));
}

TEST(FirefoxCleaner, CacheNeedsACacheFolder) {
    struct Case {
        const char* name;
        bool keepCache2;
        bool profileKnown;
    };
    for (const Case& c : {Case{"cache2 only", true, true}, Case{"no cache folder", false, true},
                          Case{"profile not resolved", true, false}}) {
        SCOPED_TRACE(c.name);
        const TFirefoxProfile p = MakeFirefoxProfile(false);
        if (!c.keepCache2) fs::remove_all(p.Cache);
        const auto before = Snapshot({p.Profile});
        TRecordingHost host;
        RunBrowserCleaner(host, 20, c.profileKnown ? QString::fromStdString(p.Profile) : QString(), false);
        const bool failed = host.Texts().contains(QStringLiteral("Lösche Firefox Cache: FEHLER"));
        EXPECT_EQ(failed, !c.keepCache2 || !c.profileKnown);
        if (failed) {
            EXPECT_EQ(Snapshot({p.Profile}), before);
        } else {
            EXPECT_FALSE(fs::exists(p.Cache + "cache2/entries/0A1B2C"));
        }
        fs::remove_all(p.Profile);
        fs::remove_all(p.Cache);
    }
}

TEST(FirefoxCleaner, NamesResolveWithoutCaseRowsKeepTheirSpelling) {
    const TFirefoxProfile p = MakeFirefoxProfile(false);
    fs::rename(p.Profile + "cookies.txt", p.Profile + "COOKIES.TXT");
    fs::rename(p.Profile + "Crashes", p.Profile + "crashes");
    TRecordingHost host;
    RunBrowserCleaner(host, 21, QString::fromStdString(p.Profile), false);
    RunBrowserCleaner(host, 26, QString::fromStdString(p.Profile), false);
    EXPECT_EQ(ReadBytes(p.Profile + "COOKIES.TXT"), "# Netscape HTTP Cookie File\n\n");
    EXPECT_FALSE(fs::exists(p.Profile + "crashes/events/1"));
    EXPECT_TRUE(host.Texts().contains(QStringLiteral("Lösche Firefox HealthReport: ENDE")));
}

// A prefs.js that is also another file's name stays whole: zeroing its old copy would empty that
// file too.
TEST(FirefoxCleaner, PrefsWithFurtherNamesIsAnErrorAndUnchanged) {
    const TFirefoxProfile p = MakeFirefoxProfile(false);
    const std::string other = vxtest::Sandbox::current().makeDir("elsewhere") + "/prefs-copy.js";
    fs::create_hard_link(p.Profile + "prefs.js", other);
    const std::string before = ReadBytes(other);
    TRecordingHost host;
    RunBrowserCleaner(host, 19, QString::fromStdString(p.Profile), false);
    EXPECT_EQ(ReadBytes(other), before);
    EXPECT_EQ(ReadBytes(p.Profile + "prefs.js"), before);
    EXPECT_EQ(host.ErrorRows(), 1) << host.Texts().join(QLatin1Char('\n')).toStdString();
}

TEST(FirefoxCleaner, ProfileNamesWithPunctuationAreFound) {
    const TFirefoxProfile p = MakeFirefoxProfile(false);
    for (const std::string name : {"Arbeit, (privat); \"neu\"", "default-esr", "a;b"}) {
        SCOPED_TRACE(name);
        WriteProfilesIni(name, "abc123.default-esr");
        const QString caption = QStringLiteral("Firefox Profil (") + QString::fromStdString(name) + ")";
        EXPECT_EQ(vx::cleaning::browsers::GetFirefoxProfileFolder(caption).toStdString(), p.Profile);
    }
    EXPECT_TRUE(vx::cleaning::browsers::GetFirefoxProfileFolder(QStringLiteral("Firefox Profil (weg)")).isEmpty());
}

TEST(BrowserCleaners, CodeWithoutCleanerIsRefused) {
    TRecordingHost host;
    for (const int code : {0, 18, 24, 28, 255})
        EXPECT_FALSE(RunBrowserCleaner(host, code, QString(), true)) << code;
    EXPECT_TRUE(host.Rows.empty());
}

}  // namespace
