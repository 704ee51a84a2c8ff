// The browser watchers in the window: the task queued when the last window of a selected browser
// closes, only while watching is on; the display of what is watched; and a real X window of a
// browser that comes and goes on a display of the test's own, never closed by the watcher.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "app/frame/browser_watch.h"
#include "app/frame/browser_window_sources.h"
#include "app/pages/activity_indicator.h"
#include "app/pages/home_page.h"
#include "base/task_types.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugins_page.h"
#include "cleaning/plugin_tree.h"
#include "cleaning/plugin_tree_view.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/virtual_display.h"

namespace {

using namespace vx::app;
using vx::cleaning::TBrowserCounter;
using vx::cleaning::TTopWindow;
using vx::cleaning::TWatchedBrowser;
using TrayList = TBrowserWatch::TTrayList;

struct FakeSource : vx::cleaning::IWindowSource {
    std::vector<TTopWindow>* windows;
    explicit FakeSource(std::vector<TTopWindow>& w) : windows(&w) {}
    std::vector<TTopWindow> TopLevelWindows() override { return *windows; }
};

// The machine's processes as the window source finds them, narrowed to the ones a test started.
struct OwnProcesses : vx::cleaning::IWindowSource {
    TProcessWindowSource all;
    std::vector<pid_t> started;
    explicit OwnProcesses(std::vector<pid_t> Started) : started(std::move(Started)) {}
    std::vector<TTopWindow> TopLevelWindows() override {
        std::vector<TTopWindow> windows = all.TopLevelWindows();
        std::erase_if(windows, [&](const TTopWindow& w) {
            return std::find(started.begin(), started.end(), pid_t(w.Id)) == started.end();
        });
        return windows;
    }
};

std::vector<TTopWindow> windowsOf(TWatchedBrowser browser, int count) {
    const struct {
        TWatchedBrowser browser;
        const char* klass;
        const char* title;
    } kinds[] = {{TWatchedBrowser::Firefox, "firefox", "Startseite — Mozilla Firefox"},
                 {TWatchedBrowser::Chrome, "Google-chrome", "Neuer Tab - Google Chrome"},
                 {TWatchedBrowser::Opera, "Opera", "Speed Dial - Opera"}};
    std::vector<TTopWindow> out;
    for (const auto& k : kinds)
        if (k.browser == browser)
            for (int i = 0; i < count; ++i) out.push_back({uint64_t(7 + i), k.klass, k.klass, QString::fromUtf8(k.title)});
    return out;
}

// The commands of the records waiting in the queue, taken out.
QStringList takeQueued(TfmMain& frame) {
    QStringList out;
    while (auto task = frame.TaskQueue().TakeFirst()) {
        EXPECT_EQ(task->Aktiv, 1);
        EXPECT_EQ(task->Auftrag, vx::base::taShredder);
        EXPECT_EQ(task->Zeitplan, vx::base::tfOneShot);
        EXPECT_EQ(task->UIDText(), QStringLiteral("123"));
        EXPECT_GT(task->Ausfuehrungszeit, 0.0);
        out << task->KommandoText();
    }
    return out;
}

class BrowserWatchFrame : public FrameTest {};

TEST_F(BrowserWatchFrame, TheLastWindowQueuesTheBrowsersTaskOnlyWhenSelectedAndWatched) {
    auto frame = start({QStringLiteral("-HIDE")});
    // The task tick leaves the queue alone while the window is busy: what was queued stays.
    frame->FbIsBusy = true;
    std::vector<TTopWindow> windows;
    TBrowserWatch watch(*frame, std::make_unique<FakeSource>(windows));
    const struct {
        TWatchedBrowser browser;
        bool selected, on;
        const char* queued;
        int bit;
    } cases[] = {
        {TWatchedBrowser::Firefox, true, true, "onlineff", 2}, {TWatchedBrowser::Firefox, false, true, "", 2},
        {TWatchedBrowser::Firefox, true, false, "", 2},        {TWatchedBrowser::Chrome, true, true, "onlinegc", 3},
        {TWatchedBrowser::Opera, true, true, "onlineop", 4},   {TWatchedBrowser::Opera, false, false, "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.browser) << " selected " << c.selected << " on " << c.on);
        watch.IsSelected = [&](TWatchedBrowser b) { return b == c.browser && c.selected; };
        watch.SwitchOnlineWatcher(c.on);
        TBrowserCounter& counter = c.browser == TWatchedBrowser::Firefox ? watch.FirefoxCounter()
                                   : c.browser == TWatchedBrowser::Chrome ? watch.GoogleChromeCounter()
                                                                          : watch.OperaCounter1();
        windows = windowsOf(c.browser, 2);
        counter.TimerTick();
        windows.resize(1);
        counter.TimerTick();
        // A browser is shown as open only while it is selected, whether watched or not.
        EXPECT_EQ(bool(watch.FBrowserBitField & (1 << c.bit)), c.selected);
        if (c.on && c.selected) {
            EXPECT_EQ(watch.TrayList(), TrayList::ilgreen);
            EXPECT_EQ(watch.BrowsersHtml(), QStringLiteral("<img src=\"idx:%1\">").arg(c.bit));
        }
        windows.clear();
        counter.TimerTick();
        counter.TimerTick();
        EXPECT_EQ(watch.FBrowserBitField, 0);
        EXPECT_EQ(takeQueued(*frame), *c.queued ? QStringList{QString::fromLatin1(c.queued)} : QStringList());
        EXPECT_EQ(watch.TrayList(), c.on ? TrayList::ilBlue : TrayList::ilred);
        EXPECT_TRUE(watch.BrowsersHtml().isEmpty());
    }
    // A click in the plug-ins tree applies the option afresh: a browser no longer selected is
    // no longer shown as watched.
    bool firefoxSelected = true;
    watch.IsSelected = [&](TWatchedBrowser b) { return b == TWatchedBrowser::Firefox && firefoxSelected; };
    watch.SwitchOnlineWatcher(true);
    windows = windowsOf(TWatchedBrowser::Firefox, 1);
    watch.FirefoxCounter().TimerTick();
    EXPECT_EQ(watch.FBrowserBitField, 1 << 2);
    firefoxSelected = false;
    emit frame->aopPlugins->tvPlugins->stateImagePressed(QModelIndex());
    EXPECT_EQ(watch.FBrowserBitField, 0);
    EXPECT_TRUE(watch.AutoOnline());
    frame->FbIsBusy = false;
}

TEST_F(BrowserWatchFrame, TheHomeIndicatorSwitchesWatchingAndShowsWhatIsWatched) {
    auto frame = start();
    frame->show();
    frame->GotoPage(pgHome, true, false);
    QCoreApplication::processEvents();
    TBrowserWatch& watch = *frame->BrowserWatch();
    TActivityIndicator* indicator = frame->aopHome->acpOnlineActivity_notheming;
    QCheckBox* option = frame->aopOnlineTraces->cbAutoOnline;
    ASSERT_FALSE(option->isChecked());
    EXPECT_FALSE(indicator->Busy());
    EXPECT_EQ(indicator->toolTip(), TBrowserWatch::HintOff);
    EXPECT_EQ(watch.TrayList(), TrayList::ilred);
    // The IE and Edge timers have no process to look for here; they never run.
    EXPECT_FALSE(watch.tmrIEWatcher.isActive());

    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_TRUE(option->isChecked());
    EXPECT_TRUE(watch.AutoOnline());
    EXPECT_TRUE(indicator->Busy());
    EXPECT_EQ(indicator->property("tag").toInt(), 1);
    EXPECT_EQ(indicator->toolTip(), TBrowserWatch::HintOn);
    EXPECT_EQ(watch.TrayList(), TrayList::ilBlue);
    EXPECT_TRUE(watch.FirefoxCounter().Enabled());
    EXPECT_FALSE(watch.tmrIEWatcher.isActive());

    // Switched off, the counters go on counting: the bits are right when watching comes back.
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_FALSE(option->isChecked());
    EXPECT_FALSE(indicator->Busy());
    EXPECT_EQ(indicator->toolTip(), TBrowserWatch::HintOff);
    EXPECT_TRUE(watch.FirefoxCounter().Enabled());
    frame->SaveSettings();
    EXPECT_FALSE(frame->Settings().AutoOnlineWatch);
    // The end stops every watcher.
    frame->StopTimersAndWait();
    EXPECT_FALSE(watch.FirefoxCounter().Enabled());
    EXPECT_FALSE(watch.FirefoxCounter().Timer.isActive());
}

TEST_F(BrowserWatchFrame, WatchingSavedAsOnIsOnAgainAtTheNextStart) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    box.writeFile(box.dataHome() + "/VXQuillmark/Rirozere.ini", "[General]\r\nAutoOnlineWatch=1\r\n");
    auto frame = start({QStringLiteral("-HIDE")});
    TBrowserWatch& watch = *frame->BrowserWatch();
    EXPECT_TRUE(frame->aopOnlineTraces->cbAutoOnline->isChecked());
    EXPECT_TRUE(watch.AutoOnline());
    for (TBrowserCounter* counter : {&watch.OperaCounter1(), &watch.FirefoxCounter(), &watch.GoogleChromeCounter()})
        EXPECT_TRUE(counter->Enabled()) << counter->objectName().toStdString();
    EXPECT_TRUE(frame->aopHome->acpOnlineActivity_notheming->Busy());
    EXPECT_EQ(watch.TrayList(), TrayList::ilBlue);
}

// A browser window as a user's browser makes it, on an X display of the test's own.
class BrowserWindow {
public:
    BrowserWindow(const std::string& display, const char* klass, const char* title) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            setenv("DISPLAY", display.c_str(), 1);
            execl(VX_BROWSER_WINDOW_HELPER, VX_BROWSER_WINDOW_HELPER, klass, klass, title, "1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~BrowserWindow() {
        if (toChild_ >= 0) close(toChild_);
        if (fromChild_ >= 0) close(fromChild_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The next line the helper says.
    std::string line() {
        std::string text;
        char c = 0;
        while (read(fromChild_, &c, 1) == 1 && c != '\n') text += c;
        return text;
    }
    void destroy() { (void)!write(toChild_, "destroy\n", 8); }
    // Ends it; its exit status (3: somebody closed a window).
    int end() {
        close(toChild_);
        toChild_ = -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};

// An X server without a window manager: no client list, so the root's mapped children count.
class BareXServer {
public:
    BareXServer() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~BareXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST_F(BrowserWatchFrame, WithoutAWindowManagerTheRootsMappedChildrenAreTheWindows) {
    BareXServer server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb did not start (scripts/packages.txt)";
    TX11WindowSource source(server.display());
    ASSERT_TRUE(source.Connected());
    TBrowserCounter counter(TWatchedBrowser::Opera, source);
    BrowserWindow browser(server.display(), "Opera", "Speed Dial - Opera");
    ASSERT_EQ(browser.line(), "mapped");
    EXPECT_TRUE(waitFor([&] {
        counter.TimerTick();
        return counter.OpenWindows() == 1;
    }));
    browser.destroy();
    ASSERT_EQ(browser.line(), "destroyed");
    counter.TimerTick();
    EXPECT_EQ(counter.OpenWindows(), 0);
    EXPECT_EQ(browser.end(), 0);
}

TEST_F(BrowserWatchFrame, ARealFirefoxWindowThatClosesQueuesOneTaskAndIsNeverClosedByUs) {
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.why();
    vxtest::ScopedEnv onDisplay("DISPLAY", display.display());
    vxtest::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    box.writeFile(box.home() + "/.mozilla/firefox/profiles.ini", "[Profile0]\nName=default\nPath=p.default\n");
    QDir().mkpath(QString::fromStdString(box.home()) + QStringLiteral("/.mozilla/firefox/p.default"));

    auto frame = start();
    frame->show();
    frame->GotoPage(pgOnlineTraces, true, false);
    QCoreApplication::processEvents();
    frame->FbIsBusy = true;  // the tick leaves the queue to the test
    TBrowserWatch& watch = *frame->BrowserWatch();
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    vx::cleaning::TPluginNode* firefox = page.Tree().ChildByCaption(nullptr, QStringLiteral("Firefox Profil (default)"));
    ASSERT_NE(firefox, nullptr);
    // The user ticks the profile and switches watching on, with the mouse.
    const QModelIndex at = page.Tree().IndexOf(firefox);
    page.tvOnline->scrollTo(at);
    QTest::mouseClick(page.tvOnline->viewport(), Qt::LeftButton, {}, page.tvOnline->StateImageRect(at).center());
    ASSERT_TRUE(page.IsFirefoxSelected());
    QTest::mouseClick(page.cbAutoOnline, Qt::LeftButton, {}, QPoint(8, page.cbAutoOnline->height() / 2));
    ASSERT_TRUE(page.cbAutoOnline->isChecked());
    ASSERT_TRUE(watch.FirefoxCounter().Enabled());

    BrowserWindow browser(display.display(), "firefox", "Startseite — Mozilla Firefox");
    ASSERT_EQ(browser.line(), "mapped");
    EXPECT_TRUE(waitFor([&] { return watch.FirefoxCounter().OpenWindows() == 1; }, 10000));
    EXPECT_EQ(watch.FBrowserBitField, 1 << 2);
    EXPECT_EQ(watch.TrayList(), TrayList::ilgreen);
    EXPECT_EQ(frame->TaskQueue().Count(), 0u);

    browser.destroy();
    ASSERT_EQ(browser.line(), "destroyed");
    EXPECT_TRUE(waitFor([&] { return frame->TaskQueue().Count() > 0; }, 10000));
    // A few more scans: the closed browser is reported once.
    QTest::qWait(1500);
    EXPECT_EQ(takeQueued(*frame), QStringList{QStringLiteral("onlineff")});
    EXPECT_EQ(watch.FBrowserBitField, 0);
    EXPECT_EQ(watch.TrayList(), TrayList::ilBlue);
    EXPECT_EQ(browser.end(), 0) << "a window of the browser was closed by somebody else";
    frame->FbIsBusy = false;
}

TEST_F(BrowserWatchFrame, WithoutAnXSessionEachBrowserProcessIsOneWindow) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    {
        vxtest::ScopedEnv noDisplay("DISPLAY", nullptr);
        EXPECT_NE(dynamic_cast<TProcessWindowSource*>(DefaultWindowSource().get()), nullptr);
        // A Wayland session's own windows are no X clients: its browsers are found by process.
        vxtest::ScopedEnv display("DISPLAY", ":74");
        vxtest::ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
        EXPECT_NE(dynamic_cast<TProcessWindowSource*>(DefaultWindowSource().get()), nullptr);
    }
    // A program file named as Firefox's, running.
    const std::string firefox = box.makeDir("firefox-esr") + "/firefox-esr";
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), QString::fromStdString(firefox)));
    const pid_t browser = fork();
    if (browser == 0) {
        execl(firefox.c_str(), "firefox-esr", "600", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The processes of other tests' browsers run beside this one; the counter sees this one only.
    OwnProcesses source({browser});
    TBrowserCounter counter(TWatchedBrowser::Firefox, source);
    QStringList events;
    counter.OnNewWindow = [&](TBrowserCounter&, int n) { events << QStringLiteral("new %1").arg(n); };
    counter.OnNoMoreWindow = [&](TBrowserCounter&) { events << QStringLiteral("gone"); };
    EXPECT_TRUE(waitFor([&] {
        counter.TimerTick();
        return counter.OpenWindows() == 1;
    }));
    kill(browser, SIGKILL);
    waitpid(browser, nullptr, 0);
    counter.TimerTick();
    EXPECT_EQ(events, QStringList({"new 1", "gone"}));
}

}  // namespace
