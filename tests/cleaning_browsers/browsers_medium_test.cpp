// The bar for the browser cleaners on the medium: the real Firefox and Chromium browse a local
// server (pages with their own marks in address and title, cookies, site storage, a form, two
// downloads, a bookmark with its icon); their home folder then goes onto a fresh ext4 image, where
// every item of the browser's root runs, in the page's order and in reverse. On the unmounted image
// no removed address and no download path is left in any block, in any of the encodings the
// browsers store text in; the bookmark keeps its icon, every database is whole, and the browser
// starts on the cleaned profile.
//
// The browsers run outside the image: while they run they free blocks of their own (a journal cut
// after each write, LevelDB files merged and deleted), and what those held is for the free-space
// wipe, not for the items. On the fresh image every block that holds a mark belongs to a file the
// items were given.
#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cleaning/browser_profiles.h"
#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/chrome_profile.h"
#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/cleaning_browsers/real_browsers.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/local_http.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace vx::test;

constexpr int Pages = 200;
// The items of each root in the page's order.
const std::vector<int> FirefoxItems = {19, 20, 21, 25, 23, 22, 26, 27, 60};
const std::vector<int> ChromeItems = {40, 43, 44, 47, 41, 42, 45, 46, 48, 61};

const std::string Gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                      43);

// The marks of one case: in every visited address and title, and in the downloaded files' names.
struct TMarks {
    std::string Page;
    std::string Download;
};

TMarks NewMarks() {
    std::mt19937 random(std::random_device{}());
    std::string tail;
    for (int i = 0; i < 6; ++i) tail += static_cast<char>('a' + random() % 26);
    return {"vxseite" + tail, "vxladung" + tail};
}

// The pages: a chain of Pages pages, each setting a cookie, writing local, session and (every
// tenth) indexed storage and showing an icon of its own, then a form sent by itself, a page that
// starts the downloads (one per visit of Start), and the end. "/lesezeichen" is the bookmark's
// page with its icon.
std::string Answer(const TMarks& M, const std::string& Path, int DownloadsPerPage) {
    using vxtest::LocalHttpServer;
    const std::string html = "Content-Type: text/html\r\nCache-Control: max-age=3600\r\n";
    const std::string page = "/seite/" + M.Page + "-";
    if (Path == "/lesezeichen")
        return LocalHttpServer::Response(html, "<html><head><title>Lesezeichen</title>"
                                               "<link rel=\"icon\" href=\"/lesezeichen.gif\"></head><body>L</body></html>");
    if (Path.size() > 4 && Path.compare(Path.size() - 4, 4, ".gif") == 0)
        return LocalHttpServer::Response("Content-Type: image/gif\r\nCache-Control: max-age=3600\r\n", Gif);
    if (Path.rfind(page, 0) == 0) {
        const int i = std::stoi(Path.substr(page.size()));
        const std::string self = M.Page + "-" + std::to_string(i);
        const std::string next = i + 1 < Pages ? page + std::to_string(i + 1) : "/formular/" + M.Page;
        std::string script = "localStorage.setItem('l' + " + std::to_string(i % 5) + ", location.href);"
                             "sessionStorage.setItem('s', location.href);";
        if (i % 10 == 0)
            script += "const r = indexedDB.open('vx', 1);"
                      "r.onupgradeneeded = () => r.result.createObjectStore('s');"
                      "r.onsuccess = () => r.result.transaction('s', 'readwrite').objectStore('s').put(location.href, "
                      "location.pathname);";
        script += "setTimeout(() => { location = '" + next + "'; }, 150);";
        return LocalHttpServer::Response(
            html + "Set-Cookie: k" + std::to_string(i % 7) + "=" + self + "; Max-Age=86400; Path=/\r\n",
            "<html><head><title>Seite " + self + "</title><link rel=\"icon\" href=\"/symbol/" + self +
                ".gif\"></head><body>" + self + "<script>" + script + "</script></body></html>");
    }
    if (Path == "/formular/" + M.Page)
        return LocalHttpServer::Response(
            html, "<html><head><title>Formular " + M.Page + "</title></head><body><form action=\"/gesendet/" +
                      M.Page + "\"><input name=\"q\" value=\"" + M.Page + "-eingabe\"></form><script>"
                      "setTimeout(() => document.forms[0].requestSubmit(), 150);</script></body></html>");
    if (Path.rfind("/gesendet/" + M.Page, 0) == 0 || Path.rfind("/start/", 0) == 0) {
        // Path "/start/<first>" starts the downloads from <first> on.
        const int first = Path.rfind("/start/", 0) == 0 ? std::stoi(Path.substr(7)) : 1;
        std::string links;
        for (int n = first; n < first + DownloadsPerPage; ++n)
            links += "<a href=\"/laden/" + M.Download + "-" + std::to_string(n) + ".bin\" download>d</a>";
        return LocalHttpServer::Response(
            html, "<html><head><title>Laden " + M.Page + "</title></head><body>" + links +
                      "<script>document.querySelectorAll('a').forEach((a, n) => setTimeout(() => a.click(), 300 * n));"
                      "setTimeout(() => { location = '/ende/" + M.Page + "'; }, 3000);</script></body></html>");
    }
    if (Path.rfind("/laden/", 0) == 0)
        return LocalHttpServer::Response("Content-Type: application/octet-stream\r\n"
                                         "Content-Disposition: attachment; filename=\"" + Path.substr(7) + "\"\r\n",
                                         std::string(4096, 'D'));
    if (Path.rfind("/ende/", 0) == 0 || Path == "/wieder")
        return LocalHttpServer::Response(html, "<html><head><title>Ende</title></head><body>Ende</body></html>");
    return LocalHttpServer::Response("", "", "404 Not Found");
}

// The needle in the encodings browsers store text in: bytes as written, UTF-16 both ways.
std::vector<std::string> Encodings(const std::string& Text) {
    std::string le, be;
    for (const char c : Text) {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    return {Text, le, be};
}

// Where the needle stands in the image, with the printable bytes around it (at most a few).
std::vector<std::string> Sightings(const std::string& Image, const std::string& Needle) {
    std::ifstream in(Image, std::ios::binary);
    std::vector<std::string> out;
    std::string window;
    std::vector<char> chunk(8 << 20);
    uint64_t base = 0;
    while (in && out.size() < 5) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const size_t n = static_cast<size_t>(in.gcount());
        if (n == 0) break;
        window.append(chunk.data(), n);
        for (size_t at = window.find(Needle); at != std::string::npos && out.size() < 5;
             at = window.find(Needle, at + 1)) {
            std::string around;
            for (size_t i = at < 60 ? 0 : at - 60; i < std::min(window.size(), at + Needle.size() + 60); ++i)
                around += window[i] >= 32 && window[i] < 127 ? window[i] : '.';
            out.push_back("at " + std::to_string(base + at) + ": " + around);
        }
        const size_t tail = std::min(window.size(), Needle.size() + 64);
        base += window.size() - tail;
        window.erase(0, window.size() - tail);
    }
    return out;
}

// No file of the home folder holds a mark (told apart from what freed blocks hold).
void ExpectNothingInTheFiles(const std::string& Home, const TMarks& M) {
    for (const std::string& mark : {M.Page, "Downloads/" + M.Download})
        for (const std::string& needle : Encodings(mark))
            for (const auto& [file, count] : Occurrences({Home}, needle))
                ADD_FAILURE() << mark << " (" << needle.size() << " bytes) left " << count << "x in " << file;
}

// The files and folders of the home folder named after the visited site: the names of site
// storage alone tell which sites were used.
std::vector<fs::path> NamedAfterTheSite(const std::string& Home, int Port) {
    const std::string port = std::to_string(Port);
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(Home)) {
        const std::string name = entry.path().filename().string();
        if (name.find("127.0.0.1") != std::string::npos && name.find(port) != std::string::npos)
            out.push_back(entry.path());
    }
    return out;
}

void ExpectNothingOnTheImage(const vxtest::VolumeImage& Volume, const TMarks& M) {
    for (const std::string& mark : {M.Page, "Downloads/" + M.Download})
        for (const std::string& needle : Encodings(mark))
            for (const std::string& seen : Sightings(Volume.image(), needle))
                ADD_FAILURE() << mark << " (" << needle.size() << " bytes) on the image " << seen;
}

// The home folder on the image, as the browser and the cleaners see it.
struct THome {
    std::string Home;
    TBrowserEnv Env() const {
        const QString h = QString::fromStdString(Home);
        return {{"HOME", h}, {"XDG_CONFIG_HOME", h + "/.config"}, {"XDG_CACHE_HOME", h + "/.cache"}};
    }
};

// The browser's home folder, but for the downloaded files, copied onto the image.
THome OntoTheImage(const THome& Browsing, const vxtest::VolumeImage& Volume) {
    const THome home{Volume.mountPoint() + "/home"};
    fs::create_directories(home.Home);
    for (const auto& entry : fs::directory_iterator(Browsing.Home))
        if (entry.path().filename() != "Downloads")
            fs::copy(entry.path(), fs::path(home.Home) / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    ::sync();
    return home;
}

// The cleaners find the profile where the browser made it.
struct TCleanersAt {
    explicit TCleanersAt(const THome& H)
        : home("HOME", H.Home), config("XDG_CONFIG_HOME", H.Home + "/.config"), cache("XDG_CACHE_HOME", H.Home + "/.cache") {}
    vxtest::ScopedEnv home, config, cache;
};

std::vector<int> InOrder(std::vector<int> Items, bool Reverse) {
    if (Reverse) std::reverse(Items.begin(), Items.end());
    return Items;
}

class BrowsersOnTheMedium : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string why;
        if (!vxtest::canMount(&why)) GTEST_SKIP() << "mounting not permitted: " << why;
    }
};

TEST_P(BrowsersOnTheMedium, FirefoxLeavesNoRemovedAddressOnTheImage) {
    if (!vxtest::haveProgram("firefox-esr")) GTEST_SKIP() << "firefox-esr is not installed";
    const TMarks marks = NewMarks();
    vxtest::LocalHttpServer pages([&](const std::string& Path) { return Answer(marks, Path, 2); });
    ASSERT_GT(pages.Port(), 0);
    const THome browsing{vxtest::Sandbox::current().makeDir("browsing")};
    const std::string downloads = browsing.Home + "/Downloads";
    fs::create_directories(downloads);

    // Firefox makes its profile, visiting the bookmark's page.
    RunFirefox({QString::fromStdString(pages.Url("/lesezeichen"))},
               HeldFor([&] { return pages.Served("/lesezeichen.gif"); }, 3), 120, browsing.Env());
    std::string profile;
    {
        TCleanersAt at(browsing);
        for (const auto& entry : vx::cleaning::ReadFirefoxProfileEntries())
            if (fs::exists(entry.Folder.toStdString() + "places.sqlite")) profile = entry.Folder.toStdString();
    }
    ASSERT_FALSE(profile.empty()) << "Firefox made no profile";
    std::string places = profile + "places.sqlite";
    WriteBytes(profile + "user.js", QuietFirefoxPrefs(downloads));
    const std::string bookmarkUrl = pages.Url("/lesezeichen");
    RunSql(places, "INSERT INTO moz_bookmarks(type, fk, parent, position, title, dateAdded, lastModified, guid) "
                   "SELECT 1, id, (SELECT id FROM moz_bookmarks WHERE guid = 'toolbar_____'), 0, 'Lesezeichen', 1, 1, "
                   "'vxlesezeich' FROM moz_places WHERE url = '" + bookmarkUrl + "';"
                   "UPDATE moz_places SET foreign_count = foreign_count + 1 WHERE url = '" + bookmarkUrl + "';");
    ASSERT_EQ(QuerySql(places, "SELECT count(*) FROM moz_bookmarks WHERE guid = 'vxlesezeich'"), "1");
    const std::string iconsOfBookmarks =
        "SELECT count(*) FROM moz_pages_w_icons p JOIN moz_icons_to_pages ip ON ip.page_id = p.id "
        "JOIN moz_icons i ON i.id = ip.icon_id WHERE length(i.data) > 0 AND p.page_url IN (%s)";

    // The visit: the chain of pages, the form, both downloads.
    auto downloaded = [&] {
        for (int n = 1; n <= 2; ++n) {
            const fs::path file = fs::path(downloads) / (marks.Download + "-" + std::to_string(n) + ".bin");
            if (!fs::exists(file) || fs::file_size(file) != 4096) return false;
        }
        return true;
    };
    RunFirefox({QString::fromStdString(pages.Url("/seite/" + marks.Page + "-0"))},
               HeldFor([&] { return pages.Served("/ende/" + marks.Page) && downloaded(); }, 5), 300, browsing.Env());
    ASSERT_TRUE(pages.Served("/seite/" + marks.Page + "-" + std::to_string(Pages - 1)));
    ASSERT_TRUE(downloaded());
    ASSERT_FALSE(Occurrences({profile}, marks.Page).empty());
    ASSERT_FALSE(Occurrences({profile}, "Downloads/" + marks.Download).empty()) << "no download record";

    vxtest::VolumeImage volume(vxtest::ImageFs::Ext4, 320ull << 20);
    ASSERT_TRUE(volume.ok()) << volume.error();
    const THome home = OntoTheImage(browsing, volume);
    profile = home.Home + profile.substr(browsing.Home.size());
    places = profile + "places.sqlite";
    const std::string favicons = profile + "favicons.sqlite";
    // The bookmarks' pages with their icons: Firefox's own and the one of the test.
    auto bookmarkedPages = [&] {
        std::string list = QuerySql(places, "SELECT group_concat(quote(p.url)) FROM moz_bookmarks b JOIN moz_places p "
                                            "ON p.id = b.fk");
        std::string sql = iconsOfBookmarks;
        return sql.replace(sql.find("%s"), 2, list);
    };
    ASSERT_FALSE(NamedAfterTheSite(home.Home, pages.Port()).empty()) << "Firefox kept no site storage";
    const std::string iconCount = QuerySql(favicons, bookmarkedPages());
    ASSERT_NE(iconCount, "0");
    ASSERT_NE(QuerySql(favicons, "SELECT count(*) FROM moz_pages_w_icons WHERE page_url = '" + bookmarkUrl + "'"),
              "0");

    TRecordingHost host;
    {
        TCleanersAt at(home);
        for (const int code : InOrder(FirefoxItems, GetParam()))
            EXPECT_TRUE(vx::cleaning::browsers::RunBrowserCleaner(host, code, QString::fromStdString(profile), false));
    }
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(host.FailedWipes.isEmpty());
    for (const std::string& db : {places, favicons})
        EXPECT_EQ(QuerySql(db, "PRAGMA integrity_check"), "ok") << db;
    EXPECT_EQ(QuerySql(places, "SELECT count(*) FROM moz_bookmarks WHERE guid = 'vxlesezeich'"), "1");
    EXPECT_EQ(QuerySql(favicons, bookmarkedPages()), iconCount) << "a bookmark lost its icon";
    EXPECT_EQ(QuerySql(places, "SELECT count(*) FROM moz_historyvisits"), "0");

    ExpectNothingInTheFiles(home.Home, marks);
    EXPECT_EQ(NamedAfterTheSite(home.Home, pages.Port()), std::vector<fs::path>{});
    ASSERT_TRUE(volume.unmount());
    ExpectNothingOnTheImage(volume, marks);

    // Firefox takes the cleaned profile back.
    ASSERT_TRUE(volume.mount());
    const TBrowserRun again = RunFirefox({QString::fromStdString(pages.Url("/wieder"))},
                                         HeldFor([&] { return pages.Served("/wieder"); }, 2), 120, home.Env());
    EXPECT_TRUE(pages.Served("/wieder"));
    EXPECT_EQ(QuerySql(places, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QuerySql(places, "SELECT count(*) FROM moz_bookmarks WHERE guid = 'vxlesezeich'"), "1");
    EXPECT_EQ(QuerySql(favicons, bookmarkedPages()), iconCount);
    EXPECT_NE(QuerySql(places, "SELECT count(*) FROM moz_places WHERE url LIKE '%/wieder'"), "0");
}

TEST_P(BrowsersOnTheMedium, ChromiumLeavesNoRemovedAddressOnTheImage) {
    if (!vxtest::haveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
    const TMarks marks = NewMarks();
    // The browser lets a page start one download by itself: the second comes from a second visit.
    vxtest::LocalHttpServer pages([&](const std::string& Path) { return Answer(marks, Path, 1); });
    ASSERT_GT(pages.Port(), 0);
    const THome browsing{vxtest::Sandbox::current().makeDir("browsing")};
    std::string userData = browsing.Home + "/.config/chromium";
    const std::string downloads = browsing.Home + "/Downloads";
    fs::create_directories(downloads);

    // The browser makes its profile; a bookmark goes in before the visit.
    const TBrowserRun made = RunChromium(
        userData, {QStringLiteral("--dump-dom"), QString::fromStdString(pages.Url("/lesezeichen"))}, {}, 90, browsing.Env());
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    std::string profile = userData + "/Default";
    const std::string bookmarkUrl = pages.Url("/lesezeichen");
    WriteBytes(profile + "/Bookmarks",
               R"({"roots":{"bookmark_bar":{"children":[{"id":"5","name":"Lesezeichen","type":"url","url":")" +
                   bookmarkUrl +
                   R"("}],"id":"1","name":"Lesezeichenleiste","type":"folder"},"other":{"children":[],"id":"2",)"
                   R"("name":"Weitere","type":"folder"},"synced":{"children":[],"id":"3","name":"Mobil","type":"folder"}},)"
                   R"("version":1})");

    auto downloaded = [&](int Upto) {
        for (int n = 1; n <= Upto; ++n) {
            const fs::path file = fs::path(downloads) / (marks.Download + "-" + std::to_string(n) + ".bin");
            if (!fs::exists(file) || fs::file_size(file) != 4096) return false;
        }
        return true;
    };
    // The history reaches the database some seconds after the visit.
    RunChromium(userData, {QString::fromStdString(pages.Url("/seite/" + marks.Page + "-0"))},
                HeldFor([&] { return pages.Served("/ende/" + marks.Page) && downloaded(1); }, 12), 300, browsing.Env());
    RunChromium(userData, {QString::fromStdString(pages.Url("/start/2"))},
                HeldFor([&] { return downloaded(2); }, 12), 120, browsing.Env());
    ASSERT_TRUE(pages.Served("/seite/" + marks.Page + "-" + std::to_string(Pages - 1)));
    ASSERT_TRUE(downloaded(2));

    vxtest::VolumeImage volume(vxtest::ImageFs::Ext4, 320ull << 20);
    ASSERT_TRUE(volume.ok()) << volume.error();
    const THome home = OntoTheImage(browsing, volume);
    userData = home.Home + "/.config/chromium";
    profile = userData + "/Default";
    const std::string history = profile + "/History";
    ASSERT_EQ(QuerySql(history, "SELECT count(*) FROM downloads"), "2");
    ASSERT_NE(QuerySql(history, "SELECT count(*) FROM urls"), "0");
    ASSERT_FALSE(NamedAfterTheSite(home.Home, pages.Port()).empty()) << "the browser kept no site storage";
    const std::string bookmarks = ReadBytes(profile + "/Bookmarks");
    ASSERT_NE(bookmarks.find(bookmarkUrl), std::string::npos);

    TRecordingHost host;
    {
        TCleanersAt at(home);
        const QList<vx::cleaning::browsers::TChromeProfile> found = vx::cleaning::browsers::DetectGoogleChrome();
        ASSERT_EQ(found.size(), 1);
        for (const int code : InOrder(ChromeItems, GetParam()))
            EXPECT_TRUE(vx::cleaning::browsers::RunBrowserCleaner(host, code, found.first().ProfilePath, false));
    }
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(host.FailedWipes.isEmpty());
    EXPECT_EQ(QuerySql(history, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(ReadBytes(profile + "/Bookmarks"), bookmarks);

    ExpectNothingInTheFiles(home.Home, marks);
    EXPECT_EQ(NamedAfterTheSite(home.Home, pages.Port()), std::vector<fs::path>{});
    ASSERT_TRUE(volume.unmount());
    ExpectNothingOnTheImage(volume, marks);

    // The browser takes the cleaned profile back.
    ASSERT_TRUE(volume.mount());
    const TBrowserRun again =
        RunChromium(userData, {QStringLiteral("--dump-dom"), QString::fromStdString(pages.Url("/wieder"))}, {}, 90, home.Env());
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_NE(again.Output.find("Ende"), std::string::npos) << again.Output;
    EXPECT_EQ(QuerySql(history, "PRAGMA integrity_check"), "ok");
    EXPECT_NE(ReadBytes(profile + "/Bookmarks").find(bookmarkUrl), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ItemOrder, BrowsersOnTheMedium, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                             return Info.param ? std::string("Reversed") : std::string("PageOrder");
                         });

}  // namespace
