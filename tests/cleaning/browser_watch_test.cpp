// The browser window counters on a source the test fills: which windows count, the events of a
// changing count, the lock that keeps a closing browser open, and no window ever acted on.
#include "cleaning/browser_watch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "tests/support/sandbox.h"

namespace fs = std::filesystem;
using namespace vx::cleaning;

namespace {

// The windows a scan sees; a source offers no way to act on them.
struct FakeSource : IWindowSource {
    std::vector<TTopWindow> windows;
    std::vector<TTopWindow> TopLevelWindows() override { return windows; }
    void set(int count, const QString& instance, const QString& klass, const QString& title) {
        windows.clear();
        for (int i = 0; i < count; ++i) windows.push_back({uint64_t(100 + i), instance, klass, title});
    }
};

const QString kFirefoxTitle = QStringLiteral("Startseite — Mozilla Firefox");

// What a counter reported, in order: "new N" or "gone".
struct Recorder {
    QStringList events;
    void attach(TBrowserCounter& counter) {
        counter.OnNewWindow = [this](TBrowserCounter&, int n) { events << QStringLiteral("new %1").arg(n); };
        counter.OnNoMoreWindow = [this](TBrowserCounter&) { events << QStringLiteral("gone"); };
    }
};

}  // namespace

TEST(BrowserCounter, WindowsCountByClassAndTitleAsEachBrowserNamesThem) {
    FakeSource source;
    TBrowserCounters counters(source);
    const struct {
        const char* instance;
        const char* klass;
        const char* title;
        bool opera, firefox, chrome;
    } cases[] = {
        {"firefox", "firefox", "Startseite — Mozilla Firefox", false, true, false},
        {"Navigator", "firefox-esr", "Neuer Tab — Mozilla Firefox Privater Modus", false, true, false},
        {"firefox", "firefox", "Bibliothek", false, false, false},  // a dialog, not a browser window
        {"firefox", "firefox", "", false, false, false},            // no title: not counted
        {"google-chrome", "Google-chrome", "Neuer Tab - Google Chrome", false, false, true},
        {"google-chrome", "Google-chrome", "Tipps für Edge-Nutzer", false, false, false},
        {"google-chrome", "Google-chrome", "Opera Add-ons", false, false, false},
        {"google-chrome", "google-chrome", "Neuer Tab", false, false, false},  // Chrome writes its class capitalised
        {"chromium", "Chromium", "Neuer Tab - Chromium", false, false, true},   // cleaned by the Chrome root
        {"opera", "Opera", "Speed Dial - Opera", true, false, false},
        {"opera", "Opera", "Einstellungen", false, false, false},
        {"xterm", "XTerm", "firefox --safe-mode", false, false, false},
    };
    for (const auto& c : cases) {
        const TTopWindow window{1, c.instance, c.klass, QString::fromUtf8(c.title)};
        EXPECT_EQ(counters.OperaCounter1.Matches(window), c.opera) << c.klass << " " << c.title;
        EXPECT_EQ(counters.FirefoxCounter.Matches(window), c.firefox) << c.klass << " " << c.title;
        EXPECT_EQ(counters.GoogleChromeCounter.Matches(window), c.chrome) << c.klass << " " << c.title;
    }
}

TEST(BrowserCounter, EveryChangeOfTheCountIsReportedAndTheLastWindowOnce) {
    FakeSource source;
    TBrowserCounter counter(TWatchedBrowser::Firefox, source);
    Recorder seen;
    seen.attach(counter);
    counter.TimerTick();  // nothing open: nothing to say
    source.set(2, "firefox", "firefox", kFirefoxTitle);
    counter.TimerTick();
    counter.TimerTick();  // the same two
    source.set(1, "firefox", "firefox", kFirefoxTitle);
    counter.TimerTick();
    EXPECT_EQ(counter.OpenWindows(), 1);
    source.set(0, {}, {}, {});
    counter.TimerTick();
    counter.TimerTick();
    EXPECT_EQ(seen.events, QStringList({"new 2", "new 1", "gone"}));
    EXPECT_EQ(counter.OpenWindows(), 0);
}

TEST(BrowserCounter, AHeldSingletonLockDelaysTheEndUntilItsProcessIsGone) {
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("google-chrome");
    const pid_t chrome = fork();
    if (chrome == 0) {
        for (;;) pause();
    }
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    const std::string lock = folder + "/SingletonLock";
    fs::create_symlink(std::string(host) + "-" + std::to_string(chrome), lock);

    FakeSource source;
    TBrowserCounter counter(TWatchedBrowser::Chrome, source);
    counter.SetLockFileName(QString::fromStdString(lock));
    Recorder seen;
    seen.attach(counter);
    source.set(1, "google-chrome", "Google-chrome", "Neuer Tab - Google Chrome");
    counter.TimerTick();
    source.set(0, {}, {}, {});
    counter.TimerTick();
    counter.TimerTick();
    EXPECT_EQ(seen.events, QStringList({"new 1"}));  // Chrome still holds its profile

    kill(chrome, SIGKILL);
    waitpid(chrome, nullptr, 0);
    // The link stays behind after a crash; it names nobody now.
    ASSERT_TRUE(fs::is_symlink(lock));
    counter.TimerTick();
    counter.TimerTick();
    EXPECT_EQ(seen.events, QStringList({"new 1", "gone"}));
}

TEST(BrowserCounter, WindowsBeyondMaxWindowsAreCountedAndNoneIsTouched) {
    FakeSource source;
    TBrowserCounter counter(TWatchedBrowser::Firefox, source);
    ASSERT_EQ(counter.MaxWindows(), 10);
    Recorder seen;
    seen.attach(counter);
    source.set(11, "firefox", "firefox", kFirefoxTitle);
    counter.TimerTick();
    counter.TimerTick();
    EXPECT_EQ(counter.OpenWindows(), 11);
    EXPECT_EQ(seen.events, QStringList({"new 11"}));
    // The list holds the first ten, in the order found; the eleventh window is not closed.
    ASSERT_EQ(counter.WindowsList().size(), 10u);
    EXPECT_EQ(counter.WindowsList().front(), 100u);
    EXPECT_EQ(counter.WindowsList().back(), 109u);
    EXPECT_EQ(source.windows.size(), 11u);
}

TEST(BrowserCounter, AnEnabledCounterScansAgainAfterEveryTickEvenWithoutWindows) {
    FakeSource source;
    TBrowserCounter counter(TWatchedBrowser::Chrome, source);
    EXPECT_FALSE(counter.Timer.isActive());  // created switched off
    counter.SetEnabled(true);
    EXPECT_TRUE(counter.Timer.isActive());
    EXPECT_EQ(counter.Timer.interval(), 500);
    counter.TimerTick();  // no window at all
    EXPECT_TRUE(counter.Timer.isActive());
    source.set(1, "google-chrome", "Google-chrome", "Microsoft Edge");  // skipped by its title
    counter.TimerTick();
    EXPECT_TRUE(counter.Timer.isActive());
    EXPECT_EQ(counter.OpenWindows(), 0);
    counter.SetEnabled(false);
    EXPECT_FALSE(counter.Timer.isActive());
    counter.TimerTick();
    EXPECT_FALSE(counter.Timer.isActive());
}
