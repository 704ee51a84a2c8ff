#include "cleaning/browser_watch.h"

#include "cleaning/browser_profiles.h"

namespace vx::cleaning {
namespace {

constexpr int kScanIntervalMs = 500;

// Linux builds name their windows by program: WM_CLASS "firefox" (or "firefox-esr"),
// "google-chrome" / "Google-chrome", "chromium" / "Chromium", "opera" / "Opera". Firefox and Opera put their name at the
// end of every browser window's title, which tells them from their dialogs; Chrome does not, and
// a Chrome-like window whose title names another browser is left to that browser's counter.
const std::vector<TBrowserWindowKind>& kinds() {
    static const std::vector<TBrowserWindowKind> table = {
        {TWatchedBrowser::Opera, "Opera", {QStringLiteral("Opera")}, true, QStringLiteral("opera"), {},
         {QStringLiteral("opera")}},
        {TWatchedBrowser::Firefox, "Firefox", {QStringLiteral("firefox")}, false,
         QStringLiteral("mozilla firefox"), {},
         {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("firefox-bin")}},
        // The root "Google Chrome" cleans Chromium alike, so its windows count as Chrome's.
        {TWatchedBrowser::Chrome, "Google Chrome", {QStringLiteral("Google-chrome"), QStringLiteral("Chromium")}, true,
         QString(), {QStringLiteral("edge"), QStringLiteral("opera")},
         {QStringLiteral("chrome"), QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"),
          QStringLiteral("chromium")}},
    };
    return table;
}

bool classHolds(const TTopWindow& window, const QString& part, Qt::CaseSensitivity cs) {
    return !part.isEmpty() && (window.Class.contains(part, cs) || window.Instance.contains(part, cs));
}

}  // namespace

const std::vector<TBrowserWindowKind>& BrowserWindowKinds() { return kinds(); }

const TBrowserWindowKind& BrowserWindowKind(TWatchedBrowser Browser) {
    for (const TBrowserWindowKind& kind : kinds())
        if (kind.Browser == Browser) return kind;
    return kinds().front();
}

TBrowserCounter::TBrowserCounter(TWatchedBrowser Browser, IWindowSource& Source, QObject* parent)
    : QObject(parent), browser_(Browser), source_(Source) {
    const TBrowserWindowKind& kind = BrowserWindowKind(Browser);
    WindowTitle = kind.TitleWord;
    WindowClass = kind.Classes.value(0);
    WindowClass2 = kind.Classes.value(1);
    FMaxWindow = Browser == TWatchedBrowser::Firefox ? 10 : 50;
    windowsList_.reserve(size_t(FMaxWindow));
    Timer.setInterval(kScanIntervalMs);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, [this] { TimerTick(); });
}

void TBrowserCounter::SetMaxWindows(int Value) {
    if (Value == FMaxWindow || Value < 0) return;
    FMaxWindow = Value;
    if (windowsList_.size() > size_t(Value)) windowsList_.resize(size_t(Value));
}

void TBrowserCounter::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (Value)
        Timer.start();
    else
        Timer.stop();
}

bool TBrowserCounter::Matches(const TTopWindow& Window) const {
    const QString title = Window.Title.toLower();
    if (title.isEmpty()) return false;
    const TBrowserWindowKind& kind = BrowserWindowKind(browser_);
    for (const QString& other : kind.SkipTitleWords)
        if (title.trimmed().contains(other)) return false;
    if (!WindowTitle.isEmpty() && !title.contains(WindowTitle.toLower())) return false;
    const Qt::CaseSensitivity cs = kind.ClassCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return classHolds(Window, WindowClass, cs) || classHolds(Window, WindowClass2, cs);
}

bool TBrowserCounter::LockHeld() const {
    for (const QString& lock : FLockfilenames)
        if (!lock.isEmpty() && BrowserLockFileHeld(lock)) return true;
    return false;
}

void TBrowserCounter::TimerTick() {
    if (FLock) return;
    FLock = true;
    Timer.stop();
    FOpenWindow = 0;
    FLastOpenWindows = FCurrentOpenWindows;
    FCurrentOpenWindows = 0;
    windowsList_.clear();
    for (const TTopWindow& window : source_.TopLevelWindows()) {
        if (!Matches(window)) continue;
        // Beyond the list's room a window is still counted; none is ever closed by us.
        if (windowsList_.size() < size_t(FMaxWindow)) windowsList_.push_back(window.Id);
        ++FOpenWindow;
        ++FCurrentOpenWindows;
    }
    const int last = FLastOpenWindows;
    const int now = FCurrentOpenWindows;
    FLock = false;
    // The next scan is armed whatever this one found, also when no window exists at all.
    if (FEnabled) Timer.start();
    if (now > 0 || now >= last) {
        if (now != last && OnNewWindow) OnNewWindow(*this, now);
    } else if (LockHeld()) {
        FCurrentOpenWindows = last;
    } else if (OnNoMoreWindow) {
        OnNoMoreWindow(*this);
    }
}

TBrowserCounters::TBrowserCounters(IWindowSource& Source)
    : OperaCounter1(TWatchedBrowser::Opera, Source),
      FirefoxCounter(TWatchedBrowser::Firefox, Source),
      GoogleChromeCounter(TWatchedBrowser::Chrome, Source) {
    OperaCounter1.setObjectName(QStringLiteral("OperaCounter1"));
    FirefoxCounter.setObjectName(QStringLiteral("FirefoxCounter"));
    GoogleChromeCounter.setObjectName(QStringLiteral("GoogleChromeCounter"));
}

TBrowserCounter& TBrowserCounters::Of(TWatchedBrowser Browser) {
    switch (Browser) {
        case TWatchedBrowser::Opera: return OperaCounter1;
        case TWatchedBrowser::Firefox: return FirefoxCounter;
        case TWatchedBrowser::Chrome: return GoogleChromeCounter;
    }
    return FirefoxCounter;
}

}  // namespace vx::cleaning
