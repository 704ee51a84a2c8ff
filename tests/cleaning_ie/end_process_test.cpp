// Processes that hold the web cache: ended only after a yes, and then only the user's own; a
// process of another user with the same program name is never touched.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include "tests/cleaning_ie/web_cache_fixture.h"
#include "cleaning/browser_watch.h"
#include "tests/support/other_user.h"

namespace vxtest {
namespace {

struct TFixedWindows : vx::cleaning::IWindowSource {
    std::vector<vx::cleaning::TTopWindow> Windows;
    std::vector<vx::cleaning::TTopWindow> TopLevelWindows() override { return Windows; }
};

class EndProcessTest : public WebCacheTest {
protected:
    // A program named like Edge (a copy of sleep), started as this user.
    pid_t startEdge() {
        edge_ = Sandbox::current().makeDir("edge") + "/MicrosoftEdge.exe";
        if (!QFile::copy("/bin/sleep", QString::fromStdString(edge_))) return -1;
        chmod(edge_.c_str(), 0755);
        const pid_t pid = fork();
        if (pid == 0) {
            execl(edge_.c_str(), edge_.c_str(), "60", static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    static bool alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }
    bool clean(bool Answer, QStringList* Asked) {
        return vx::cleaning::ie::CleanWebCache(
            false, vx::cleaning::ie::wcCookies, {}, {}, [Answer, Asked](const QString& program) {
                *Asked << program;
                return Answer;
            });
    }
    std::string edge_;
};

TEST_F(EndProcessTest, EdgeEndsOnlyAfterAYes) {
    tool("net", 0);
    makeStore({{1, "Cookies", "", {"cookie://x/"}}});
    const pid_t pid = startEdge();
    ASSERT_GT(pid, 0);
    // Running in the background without a titled window, Edge does not count as open.
    EXPECT_FALSE(vx::cleaning::ie::IsEdgeRunning());
    TFixedWindows windows;
    windows.Windows.push_back({1, "MicrosoftEdge", "MicrosoftEdge", ""});
    EXPECT_FALSE(vx::cleaning::ie::IsEdgeRunning(windows));
    windows.Windows.push_back({2, "microsoftedge", "MicrosoftEdge", "Neuer Tab"});
    EXPECT_TRUE(vx::cleaning::ie::IsEdgeRunning(windows));
    QStringList asked;
    clean(false, &asked);
    EXPECT_EQ(asked, QStringList{"MicrosoftEdge.exe"});
    EXPECT_TRUE(alive(pid)) << "a no leaves Edge running";
    // Without anybody to ask nothing is ended either.
    vx::cleaning::ie::CleanWebCache(false, vx::cleaning::ie::wcCookies, {}, {});
    EXPECT_TRUE(alive(pid));

    clean(true, &asked);
    EXPECT_EQ(asked.size(), 2);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    kill(pid, SIGKILL);
    // With Edge gone its windows no longer count.
    EXPECT_FALSE(vx::cleaning::ie::IsEdgeRunning(windows));
}

TEST_F(EndProcessTest, AnotherUsersProcessOfThatNameIsNeverEnded) {
    VX_SKIP_UNLESS_ROOT();
    edge_ = Sandbox::current().makeDir("other") + "/MicrosoftEdge.exe";
    ASSERT_TRUE(QFile::copy("/bin/sleep", QString::fromStdString(edge_)));
    chmod(edge_.c_str(), 0755);
    ASSERT_TRUE(letOthersReach(edge_));
    const std::string program = edge_;
    const pid_t pid = startAsUser(kNobody, [program] {
        execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
    });
    ASSERT_GT(pid, 0);
    usleep(200 * 1000);
    vx::cleaning::ie::EndProcessesByName("MicrosoftEdge.exe");
    EXPECT_EQ(kill(pid, 0), 0) << "another user's process stays";
    stopProcess(pid);
}

}  // namespace
}  // namespace vxtest
