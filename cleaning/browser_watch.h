#pragma once
// The browser window counters (TOperaCounter, TFirefoxCounter, TGoogleChromeCounter): every
// 500 ms each lists the top-level windows of its browser and reports a change of the count
// (OnNewWindow) and the end of the last window (OnNoMoreWindow). While the browser still holds
// its profile lock after its last window went, the end is not reported yet; the next scans look
// again.
//
// The windows come from a WindowSource (cleaning/browser_watch_sources.h): the X session's
// client list, or, without X, one window per running browser process. A counter never acts on a
// window: past MaxWindows it only goes on counting.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

namespace vx::cleaning {

// One top-level window as the source sees it.
struct TTopWindow {
    uint64_t Id = 0;
    QString Instance;  // WM_CLASS, first string
    QString Class;     // WM_CLASS, second string
    QString Title;     // _NET_WM_NAME, else WM_NAME
};

class IWindowSource {
public:
    virtual ~IWindowSource() = default;
    // The top-level windows now; empty when none can be listed.
    virtual std::vector<TTopWindow> TopLevelWindows() = 0;
};

enum class TWatchedBrowser { Opera, Firefox, Chrome };

// How the windows of a browser are told apart, and the program files of its processes.
struct TBrowserWindowKind {
    TWatchedBrowser Browser;
    const char* Name;            // "Firefox"
    QStringList Classes;         // a window's instance or class contains one of them
    bool ClassCaseSensitive;     // as the browser writes its class
    QString TitleWord;           // the lower-case title contains it ("" : any title)
    QStringList SkipTitleWords;  // a title holding one of them belongs to another browser
    QStringList ProgramNames;    // file names of the browser's programs
};
const std::vector<TBrowserWindowKind>& BrowserWindowKinds();
const TBrowserWindowKind& BrowserWindowKind(TWatchedBrowser Browser);

class TBrowserCounter : public QObject {
    Q_OBJECT
public:
    using TOnNewWindowArrived = std::function<void(TBrowserCounter& Sender, int nWindowCount)>;
    using TOnAllWindowsGone = std::function<void(TBrowserCounter& Sender)>;

    TBrowserCounter(TWatchedBrowser Browser, IWindowSource& Source, QObject* parent = nullptr);

    TWatchedBrowser Browser() const { return browser_; }

    int MaxWindows() const { return FMaxWindow; }
    void SetMaxWindows(int Value);
    int OpenWindows() const { return FOpenWindow; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // The lock whose holder keeps the browser open after its last window; several for a browser
    // with several profiles (Firefox). A lock counts while it names a live process.
    QString LockFileName() const { return FLockfilenames.value(0); }
    void SetLockFileName(const QString& Value) { FLockfilenames = Value.isEmpty() ? QStringList() : QStringList{Value}; }
    const QStringList& LockFileNames() const { return FLockfilenames; }
    void SetLockFileNames(const QStringList& Value) { FLockfilenames = Value; }
    // What a window of the browser shows: a word of its title and a part of its class (two
    // classes at most), filled from BrowserWindowKinds().
    QString WindowTitle;
    QString WindowClass;
    QString WindowClass2;

    TOnNewWindowArrived OnNewWindow;
    TOnAllWindowsGone OnNoMoreWindow;

    // The windows of the last scan, at most MaxWindows of them.
    const std::vector<uint64_t>& WindowsList() const { return windowsList_; }
    // One scan, as the timer runs it.
    void TimerTick();
    // Whether the window is one of this browser's.
    bool Matches(const TTopWindow& Window) const;
    // Whether one of the locks is held now.
    bool LockHeld() const;

    QTimer Timer;

private:
    TWatchedBrowser browser_;
    IWindowSource& source_;
    int FMaxWindow = 50;
    int FOpenWindow = 0;
    bool FEnabled = false;
    QStringList FLockfilenames;
    int FLastOpenWindows = 0;
    int FCurrentOpenWindows = 0;
    bool FLock = false;  // a scan is running
    std::vector<uint64_t> windowsList_;
};

// The counters as the main window has them, with their defaults: MaxWindows 50, 10 for Firefox.
struct TBrowserCounters {
    explicit TBrowserCounters(IWindowSource& Source);
    TBrowserCounter OperaCounter1;
    TBrowserCounter FirefoxCounter;
    TBrowserCounter GoogleChromeCounter;
    TBrowserCounter& Of(TWatchedBrowser Browser);
};

}  // namespace vx::cleaning
