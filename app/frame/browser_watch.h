#pragma once
// The browser watchers in the main window: the three window counters, the switch that follows
// "Ausgewählte Browserdaten automatisch löschen", the display of what is watched (tray icon,
// the home page's browser icons and its online indicator), and the cleaning task queued when the
// last window of a watched, selected browser closes.
//
// Internet Explorer and Edge (the old one) run no process here, so their one-second timers exist
// only to be stopped with the others at the end; their bits stay clear.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "cleaning/browser_watch.h"

class QLabel;

namespace vx::app {

class TfmMain;

class TBrowserWatch : public QObject {
public:
    // Without a source the session's own (X, else the processes).
    explicit TBrowserWatch(TfmMain& Form, std::unique_ptr<vx::cleaning::IWindowSource> Source = nullptr);
    ~TBrowserWatch() override;

    vx::cleaning::TBrowserCounter& OperaCounter1() { return counters_->OperaCounter1; }
    vx::cleaning::TBrowserCounter& FirefoxCounter() { return counters_->FirefoxCounter; }
    vx::cleaning::TBrowserCounter& GoogleChromeCounter() { return counters_->GoogleChromeCounter; }
    QTimer tmrIEWatcher;
    QTimer tmrEdgeWatcher;

    // One bit per watched browser that is open: 0 Internet Explorer, 1 Edge, 2 Firefox,
    // 3 Chrome, 4 Opera.
    int FBrowserBitField = 0;
    bool AutoOnline() const { return autoOnline_; }

    // Whether a browser's root is selected in tvOnline; the page's answer unless a test sets it.
    std::function<bool(vx::cleaning::TWatchedBrowser)> IsSelected;

    void SwitchOnlineWatcher(bool AutoOnline);
    void UpdateOnlineWatchStatus();
    // The lock files of Opera, Chrome and each Firefox profile, from the browsers' folders.
    void SetLockFiles();

    void OperaCounter1NewWindow(int nWindowCount);
    void FirefoxCounterNewWindow(int nWindowCount);
    void GoogleChromeCounterNewWindow(int nWindowCount);
    void FirefoxCounterNoMoreWindow(vx::cleaning::TBrowserCounter& Sender);
    // A one-shot task with the command word, into the task queue under its lock; False (and
    // logged) when the queue is full.
    bool QueueCleaningTask(const QString& Command);

    // What the display shows now: the image markup of nghtmlBrowsers, the tray's image list.
    enum class TTrayList { ilred, ilBlue, ilgreen };
    const QString& BrowsersHtml() const { return html_; }
    TTrayList TrayList() const { return trayList_; }
    // The home page's browser icons; a click leads to the online-traces page.
    QLabel* nghtmlBrowsers = nullptr;

    static const QString HintOn;
    static const QString HintOff;

private:
    void newWindow(vx::cleaning::TWatchedBrowser Browser, int Bit);
    bool selected(vx::cleaning::TWatchedBrowser Browser) const;
    void placeBrowserIcons();
    void showIndicator(bool On);
    bool eventFilter(QObject* watched, QEvent* event) override;

    TfmMain& f_;
    std::unique_ptr<vx::cleaning::IWindowSource> source_;
    std::unique_ptr<vx::cleaning::TBrowserCounters> counters_;
    bool autoOnline_ = false;
    QString html_;
    TTrayList trayList_ = TTrayList::ilred;
    bool trayListShown_ = false;
};

}  // namespace vx::app
