// Every place an install of Firefox or Chromium keeps a user's profiles in is found: the real
// browser makes its profile there itself (the distribution's folders, and the folders the snap and
// flatpak installs give it, through the environment those installs set), and the cleaners then
// reach the profile and its cache.
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "cleaning/browser_profiles.h"
#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/chrome_profile.h"
#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/cleaning_browsers/real_browsers.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/command.h"
#include "tests/support/local_http.h"
#include "tests/support/sandbox.h"

namespace {

using namespace vx::test;

// Every page is cacheable, so the visit reaches the cache folder too.
std::string AnswerPage(const std::string& Path) {
    return vxtest::LocalHttpServer::Response(
        "Content-Type: text/html\r\nCache-Control: max-age=3600\r\n",
        "<html><head><title>Ort " + Path + "</title></head><body>Besucht " + Path + "</body></html>");
}

bool HasFiles(const fs::path& Folder) {
    if (!fs::is_directory(Folder)) return false;
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        if (entry.is_regular_file()) return true;
    return false;
}

void Forget(const std::string& Home) {
    for (const char* made : {".mozilla", ".config/mozilla", ".cache/mozilla", ".config/chromium", ".cache/chromium",
                             ".config/google-chrome", ".cache/google-chrome", "snap", ".var"})
        fs::remove_all(fs::path(Home) / made);
}

struct TPlace {
    const char* Name;
    TBrowserEnv Env;          // the install's environment, folders below the home
    std::string Made;         // a folder the install brings along ("" none), below the home
    std::string Data;         // where the profile set must be found
    std::string Cache;        // and its caches
};

TEST(BrowserPlaces, FirefoxProfilesMadeByFirefoxAreFoundInEveryPlace) {
    if (!vxtest::haveProgram("firefox-esr")) GTEST_SKIP() << "firefox-esr is not installed";
    vxtest::LocalHttpServer pages(AnswerPage);
    ASSERT_GT(pages.Port(), 0);
    const std::string home = vxtest::Sandbox::current().home();
    const QString h = QString::fromStdString(home);
    const std::string snap = "snap/firefox/common";
    const std::string flatpak = ".var/app/org.mozilla.firefox";
    const std::vector<TPlace> places = {
        {"today's Firefox: the XDG folder", {}, "", ".config/mozilla/firefox", ".cache/mozilla/firefox"},
        {"the old folder, which Firefox keeps to", {}, ".mozilla/firefox", ".mozilla/firefox", ".cache/mozilla/firefox"},
        {"snap",
         {{"HOME", h + "/" + snap.c_str()}, {"XDG_CACHE_HOME", h + "/" + snap.c_str() + "/.cache"}},
         snap + "/.mozilla/firefox", snap + "/.mozilla/firefox", snap + "/.cache/mozilla/firefox"},
        {"flatpak",
         {{"HOME", h + "/" + flatpak.c_str()},
          {"XDG_CONFIG_HOME", h + "/" + flatpak.c_str() + "/config"},
          {"XDG_CACHE_HOME", h + "/" + flatpak.c_str() + "/cache"}},
         flatpak + "/.mozilla/firefox", flatpak + "/.mozilla/firefox", flatpak + "/cache/mozilla/firefox"},
        {"flatpak with today's Firefox",
         {{"XDG_CONFIG_HOME", h + "/" + flatpak.c_str() + "/config"},
          {"XDG_CACHE_HOME", h + "/" + flatpak.c_str() + "/cache"}},
         "", flatpak + "/config/mozilla/firefox", flatpak + "/cache/mozilla/firefox"},
    };
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.Name);
        Forget(home);
        if (!place.Made.empty()) fs::create_directories(fs::path(home) / place.Made);
        const fs::path data = fs::path(home) / place.Data;
        const fs::path cache = fs::path(home) / place.Cache;
        const std::string path = "/seite-" + std::to_string(&place - places.data());
        const std::string url = pages.Url(path);
        // Firefox writes its cache entries a while after the visit, later still on a busy machine.
        RunFirefox({QString::fromStdString(url)},
                   HeldFor([&] {
                       return fs::exists(data / "profiles.ini") && pages.Served(path) &&
                              !Occurrences({cache}, url).empty();
                   }, 2), 120, place.Env);
        ASSERT_TRUE(fs::exists(data / "profiles.ini"));
        ASSERT_FALSE(Occurrences({cache}, url).empty()) << "the visit left nothing in the cache";

        const QList<vx::cleaning::TFirefoxProfileEntry> found = vx::cleaning::ReadFirefoxProfileEntries();
        ASSERT_FALSE(found.isEmpty());
        TRecordingHost host;
        for (const vx::cleaning::TFirefoxProfileEntry& entry : found) {
            EXPECT_TRUE(entry.Folder.startsWith(QString::fromStdString(data.string() + "/"))) << entry.Folder.toStdString();
            EXPECT_TRUE(entry.CacheFolder.startsWith(QString::fromStdString(cache.string() + "/")))
                << entry.CacheFolder.toStdString();
            vx::cleaning::browsers::RunBrowserCleaner(host, 20, entry.Folder, false);
        }
        EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Occurrences({cache}, url), (std::map<std::string, int>{}));
    }
}

TEST(BrowserPlaces, ChromiumProfilesInEveryPlaceAreFoundAndCleanedByTheOneRoot) {
    if (!vxtest::haveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
    vxtest::LocalHttpServer pages(AnswerPage);
    ASSERT_GT(pages.Port(), 0);
    const std::string home = vxtest::Sandbox::current().home();
    const QString h = QString::fromStdString(home);
    auto sandboxed = [&](const std::string& Config, const std::string& Cache) {
        return TBrowserEnv{{"XDG_CONFIG_HOME", h + "/" + Config.c_str()}, {"XDG_CACHE_HOME", h + "/" + Cache.c_str()}};
    };
    // The browser finds its cache folder from where its user-data folder lies below the
    // configuration folder, as each install's environment gives them.
    const std::vector<TPlace> places = {
        {"Google Chrome", {}, "", ".config/google-chrome", ".cache/google-chrome"},
        {"Chromium", {}, "", ".config/chromium", ".cache/chromium"},
        {"Chromium snap", sandboxed("snap/chromium/common", "snap/chromium/common/.cache"), "",
         "snap/chromium/common/chromium", "snap/chromium/common/.cache/chromium"},
        {"Chromium flatpak",
         sandboxed(".var/app/org.chromium.Chromium/config", ".var/app/org.chromium.Chromium/cache"), "",
         ".var/app/org.chromium.Chromium/config/chromium", ".var/app/org.chromium.Chromium/cache/chromium"},
        {"Google Chrome flatpak", sandboxed(".var/app/com.google.Chrome/config", ".var/app/com.google.Chrome/cache"),
         "", ".var/app/com.google.Chrome/config/google-chrome", ".var/app/com.google.Chrome/cache/google-chrome"},
    };
    std::vector<std::string> visited;
    std::vector<fs::path> folders;
    auto visit = [&](const TPlace& Place, const QStringList& Extra) {
        const std::string url = pages.Url("/seite-" + std::to_string(visited.size()));
        const TBrowserRun run = RunChromium((fs::path(home) / Place.Data).string(),
                                            Extra + QStringList{QStringLiteral("--dump-dom"), QString::fromStdString(url)},
                                            {}, 90, Place.Env);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        visited.push_back(url);
    };
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.Name);
        visit(place, {});
        folders.push_back(fs::path(home) / place.Data);
        folders.push_back(fs::path(home) / place.Cache);
        ASSERT_TRUE(HasFiles(fs::path(home) / place.Cache / "Default" / "Cache")) << "no cache made";
    }
    // A second profile of the one install.
    visit(places[1], {QStringLiteral("--profile-directory=Profile 1")});
    ASSERT_TRUE(fs::is_directory(fs::path(home) / places[1].Data / "Profile 1"));

    const QList<vx::cleaning::browsers::TChromeProfile> found = vx::cleaning::browsers::DetectGoogleChrome();
    ASSERT_EQ(found.size(), static_cast<qsizetype>(places.size()));
    for (size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(places[i].Name);
        EXPECT_EQ(found[i].BasePath.toStdString(), (fs::path(home) / places[i].Data).string());
        EXPECT_EQ(found[i].CachePath.toStdString(), (fs::path(home) / places[i].Cache / "Default" / "Cache").string());
    }
    for (const std::string& url : visited) {
        bool seen = false;
        for (const fs::path& folder : folders) seen = seen || !Occurrences({folder}, url).empty();
        ASSERT_TRUE(seen) << url;
    }

    // The page's one root names the first install's default profile; its items reach them all.
    TRecordingHost host;
    for (const int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 61})
        vx::cleaning::browsers::RunBrowserCleaner(host, code, found.first().ProfilePath, false);
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join(QLatin1Char('\n')).toStdString();
    for (const std::string& url : visited)
        for (const fs::path& folder : folders)
            for (const auto& [file, count] : Occurrences({folder}, url))
                ADD_FAILURE() << url << " left " << count << "x in " << file;
}

}  // namespace
