// The bar for the Firefox cleaner with the real browser: Firefox ESR, headless, visits pages of a
// server of this test in a fresh profile (history, a cookie, local storage, a download) after a
// bookmark was put into its places database; after every Firefox item no visited address is left
// in any file of the profile or its cache, the bookmark stays, and Firefox opens the profile again
// without complaint.
#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "cleaning/browsers/browser_cleaners.h"
#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/cleaning_browsers/real_browsers.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/command.h"
#include "tests/support/local_http.h"
#include "tests/support/sandbox.h"

namespace {

using namespace vx::test;

// The visited page sets a cookie, writes local storage, fetches "/stored" and then leads to a
// download.
std::string AnswerVisit(const std::string& Path) {
    using vxtest::LocalHttpServer;
    if (Path == "/")
        return LocalHttpServer::Response(
            "Content-Type: text/html\r\nSet-Cookie: visitor=vx-cookie-value; Max-Age=86400\r\n",
            "<html><head><title>Besuchte Seite</title></head><body>Seite<script>"
            "localStorage.setItem('vx-key', location.href);"
            "fetch('/stored').then(() => setTimeout(() => location = '/download.bin', 300));"
            "</script></body></html>");
    if (Path == "/download.bin")
        return LocalHttpServer::Response("Content-Type: application/octet-stream\r\n"
                                         "Content-Disposition: attachment; filename=\"vx-download.bin\"\r\n",
                                         std::string(4096, 'D'));
    return LocalHttpServer::Response("Content-Type: text/plain\r\nCache-Control: max-age=3600\r\n", "ok");
}

TEST(FirefoxBar, RealFirefoxProfileKeepsNoVisitedAddressAndItsBookmark) {
    if (!vxtest::haveProgram("firefox-esr")) GTEST_SKIP() << "firefox-esr is not installed";
    const auto& sandbox = vxtest::Sandbox::current();
    const std::string profile = sandbox.home() + "/.mozilla/firefox/vxbar.default-esr/";
    const std::string cache = sandbox.cacheHome() + "/mozilla";
    const std::string downloads = sandbox.home() + "/Downloads";
    fs::create_directories(profile);
    fs::create_directories(downloads);
    WriteBytes(sandbox.home() + "/.mozilla/firefox/profiles.ini",
               "[Profile0]\nName=vxbar\nIsRelative=1\nPath=vxbar.default-esr\nDefault=1\n");
    WriteBytes(profile + "user.js", QuietFirefoxPrefs(downloads));
    const QString profileArg = QString::fromStdString(profile);

    vxtest::LocalHttpServer pages(AnswerVisit);
    ASSERT_GT(pages.Port(), 0);
    // Not below the visited pages' address, so a search for those never meets it.
    const std::string bookmarkUrl = "https://kept.example/lesezeichen";

    // A first run makes the profile's databases.
    const TBrowserRun first =
        RunFirefox({QStringLiteral("--profile"), profileArg, QStringLiteral("about:blank")},
                   HeldFor([&] { return fs::exists(profile + "places.sqlite"); }, 3), 120);
    ASSERT_TRUE(fs::exists(profile + "places.sqlite")) << "exit " << first.ExitCode;
    RunSql(profile + "places.sqlite",
           "INSERT INTO moz_places(url, title, rev_host, hidden, typed, frecency, guid, "
           "foreign_count, url_hash) VALUES('" + bookmarkUrl + "', 'Kept', 'elpmaxe.tpek.', 0, 0, 100, "
           "'vxbookmark01', 1, 0);"
           "INSERT INTO moz_bookmarks(type, fk, parent, position, title, dateAdded, lastModified, guid) "
           "VALUES(1, last_insert_rowid(), (SELECT id FROM moz_bookmarks WHERE guid = 'menu________'), "
           "(SELECT count(*) FROM moz_bookmarks WHERE parent = (SELECT id FROM moz_bookmarks WHERE "
           "guid = 'menu________')), 'Behaltenes Lesezeichen', 1, 1, 'vxbookmk0001');");

    // The visit: the page, its cookie and storage, the download.
    auto downloaded = [&] {
        return fs::exists(downloads + "/vx-download.bin") &&
               fs::file_size(downloads + "/vx-download.bin") == 4096;
    };
    // Some time for the history to reach the database before the end.
    RunFirefox({QStringLiteral("--profile"), profileArg, QString::fromStdString(pages.Url("/"))},
               HeldFor([&] { return pages.Served("/stored") && downloaded(); }, 3), 120);
    ASSERT_TRUE(pages.Served("/stored"));
    ASSERT_TRUE(downloaded());
    const std::string pageUrl = pages.Url("/");
    const std::string downloadUrl = pages.Url("/download.bin");
    const std::string storedUrl = pages.Url("/stored");
    ASSERT_FALSE(Occurrences({profile}, downloadUrl).empty()) << "the visit left no history";
    ASSERT_FALSE(Occurrences({profile}, "vx-cookie-value").empty()) << "the visit left no cookie";

    TRecordingHost host;
    for (const int code : {19, 20, 21, 22, 23, 25, 26, 27})
        EXPECT_TRUE(vx::cleaning::browsers::RunBrowserCleaner(host, code, QString::fromStdString(profile), false));
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();

    // The page's address is a prefix of the others: a text search for it finds every one.
    for (const std::string& url : {pageUrl, downloadUrl, storedUrl, std::string("vx-cookie-value"),
                                   std::string("vx-download.bin")})
        EXPECT_EQ(Occurrences({profile, cache}, url), (std::map<std::string, int>{})) << url;
    EXPECT_EQ(QuerySql(profile + "places.sqlite",
                       "SELECT p.url FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk "
                       "WHERE b.guid = 'vxbookmk0001'"),
              bookmarkUrl);

    // Firefox takes the profile again.
    const TBrowserRun again =
        RunFirefox({QStringLiteral("--profile"), profileArg, QStringLiteral("--screenshot"),
                    QString::fromStdString(sandbox.tmpDir() + "/again.png"), QString::fromStdString(pages.Url("/again"))},
                   {}, 120);
    EXPECT_TRUE(again.Finished);
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_TRUE(fs::exists(sandbox.tmpDir() + "/again.png"));
    EXPECT_EQ(QuerySql(profile + "places.sqlite", "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QuerySql(profile + "places.sqlite",
                       "SELECT count(*) FROM moz_bookmarks WHERE guid = 'vxbookmk0001'"),
              "1");
}

}  // namespace
