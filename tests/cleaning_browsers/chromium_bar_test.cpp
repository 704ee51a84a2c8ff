// The bar for the Chrome cleaner with the real browser: Chromium visits pages of a local server
// (history, a cookie, local storage) in a fresh profile; after every Chrome item no visited
// address is left in any file of the profile or its cache, and the browser opens the profile
// again without complaint.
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

// Every visited page sets a cookie and writes its own address into local storage.
std::string AnswerVisit(const std::string& Path) {
    if (Path.rfind("/visited-", 0) != 0) return vxtest::LocalHttpServer::Response("", "", "404 Not Found");
    return vxtest::LocalHttpServer::Response(
        "Content-Type: text/html\r\nCache-Control: max-age=3600\r\n"
        "Set-Cookie: visitor=secret-cookie-value; Max-Age=86400; Path=/\r\n",
        "<html><head><title>Seite</title></head><body>Besucht"
        "<script>localStorage.setItem('seen', location.href);</script></body></html>");
}

// One bounded run of the browser that loads Url and ends.
TBrowserRun Visit(const std::string& UserData, const std::string& Url) {
    return RunChromium(UserData, {QStringLiteral("--dump-dom"), QString::fromStdString(Url)}, {}, 90);
}

TEST(ChromiumBar, AllItemsLeaveNoVisitedAddressAndTheBrowserOpensTheProfileAgain) {
    if (!vxtest::haveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
    vxtest::LocalHttpServer pages(AnswerVisit);
    ASSERT_GT(pages.Port(), 0);
    const auto& sandbox = vxtest::Sandbox::current();
    const fs::path userData = fs::path(sandbox.configHome()) / "chromium";
    const fs::path cache = fs::path(sandbox.cacheHome()) / "chromium";
    const std::vector<std::string> visited = {pages.Url("/visited-first-page"),
                                              pages.Url("/visited-second-page?q=term")};
    for (const std::string& url : visited) {
        const auto run = Visit(userData.string(), url);
        ASSERT_EQ(run.ExitCode, 0) << run.Output;
        ASSERT_NE(run.Output.find("Besucht"), std::string::npos) << run.Output;
    }
    for (const std::string& url : visited)
        ASSERT_FALSE(Occurrences({userData, cache}, url).empty()) << "the browser kept no trace of " << url;
    ASSERT_EQ(QuerySql((userData / "Default" / "Cookies").string(),
                       "SELECT count(*) FROM cookies WHERE host_key = '127.0.0.1'"),
              "1");

    TRecordingHost host;
    const QString profile = QString::fromStdString((userData / "Default").string());
    for (int code = 40; code <= 48; ++code)
        EXPECT_TRUE(vx::cleaning::browsers::RunBrowserCleaner(host, code, profile, false)) << code;
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join('\n').toStdString();
    for (const std::string& url : visited)
        for (const auto& [file, count] : Occurrences({userData, cache}, url))
            ADD_FAILURE() << url << " left " << count << "x in " << file;
    EXPECT_TRUE(Occurrences({userData, cache}, "secret-cookie-value").empty());
    EXPECT_NE(QuerySql((userData / "Default" / "Cookies").string(),
                       "SELECT count(*) FROM cookies WHERE host_key = '127.0.0.1'"),
              "1");

    // The browser takes the cleaned profile back as its own.
    const auto again = Visit(userData.string(), pages.Url("/visited-after-cleaning"));
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_NE(again.Output.find("Besucht"), std::string::npos) << again.Output;
    EXPECT_EQ(QuerySql((userData / "Default" / "History").string(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QuerySql((userData / "Default" / "History").string(),
                       "SELECT count(*) FROM urls WHERE url LIKE '%after-cleaning%'"),
              "1");
}

}  // namespace
