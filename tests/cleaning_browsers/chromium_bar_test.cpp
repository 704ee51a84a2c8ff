// The bar for the Chrome cleaner with the real browser: Chromium visits pages of a local server
// (history, a cookie, local storage) in a fresh profile; after every Chrome item no visited
// address is left in any file of the profile or its cache, and the browser opens the profile
// again without complaint.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

#include <atomic>
#include <string>
#include <thread>

#include "cleaning/browsers/browser_cleaners.h"
#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"

namespace {

using namespace vx::test;

// A web server on 127.0.0.1 that answers every request with a page that sets a cookie and writes
// its own address into local storage.
class TLocalPages {
public:
    TLocalPages() {
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(Listener, 16) != 0 ||
            ::getsockname(Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        Port = ntohs(address.sin_port);
        Server = std::thread([this] { Serve(); });
    }
    ~TLocalPages() {
        Stop = true;
        if (Server.joinable()) Server.join();
        ::close(Listener);
    }

    std::string Url(const std::string& Path) const {
        return "http://127.0.0.1:" + std::to_string(Port) + Path;
    }

    int Port = 0;

private:
    void Serve() {
        while (!Stop) {
            pollfd p{Listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd c{client, POLLIN, 0};
                if (::poll(&c, 1, 2000) <= 0) break;
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // A browser opens spare connections it may close unused.
            if (request.rfind("GET ", 0) != 0) {
                ::close(client);
                continue;
            }
            const std::string path = request.substr(4, request.find(' ', 4) - 4);
            std::string response;
            if (path.rfind("/visited-", 0) == 0) {
                const std::string body =
                    "<html><head><title>Seite</title></head><body>Besucht"
                    "<script>localStorage.setItem('seen', location.href);</script></body></html>";
                response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: max-age=3600\r\n"
                           "Set-Cookie: visitor=secret-cookie-value; Max-Age=86400; Path=/\r\n"
                           "Content-Length: " + std::to_string(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
            } else {
                response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            (void)!::write(client, response.data(), response.size());
            ::close(client);
        }
    }

    int Listener = -1;
    std::atomic<bool> Stop{false};
    std::thread Server;
};

// One bounded run of the browser that loads Url and ends; the machine's message buses are
// kept out of reach.
vxtest::CommandResult Visit(const std::string& UserData, const std::string& Url) {
    return vxtest::runCommand({"env", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                               "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent", "timeout", "-k", "5",
                               "90", "chromium", "--headless=new", "--no-sandbox", "--no-first-run",
                               "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                               "--user-data-dir=" + UserData, "--dump-dom", Url});
}

TEST(ChromiumBar, AllItemsLeaveNoVisitedAddressAndTheBrowserOpensTheProfileAgain) {
    if (!vxtest::haveProgram("chromium")) GTEST_SKIP() << "chromium is not installed";
    TLocalPages pages;
    ASSERT_GT(pages.Port, 0);
    const auto& sandbox = vxtest::Sandbox::current();
    const fs::path userData = fs::path(sandbox.configHome()) / "chromium";
    const fs::path cache = fs::path(sandbox.cacheHome()) / "chromium";
    const std::vector<std::string> visited = {pages.Url("/visited-first-page"),
                                              pages.Url("/visited-second-page?q=term")};
    for (const std::string& url : visited) {
        const auto run = Visit(userData.string(), url);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_NE(run.output.find("Besucht"), std::string::npos) << run.output;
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
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("Besucht"), std::string::npos) << again.output;
    EXPECT_EQ(QuerySql((userData / "Default" / "History").string(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QuerySql((userData / "Default" / "History").string(),
                       "SELECT count(*) FROM urls WHERE url LIKE '%after-cleaning%'"),
              "1");
}

}  // namespace
