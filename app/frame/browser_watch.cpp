// The watchers' side of the main window: counters on, bits, display, and the task queued when a
// watched browser closes.
#include "app/frame/browser_watch.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSystemTrayIcon>

#include <mutex>

#include "app/fm_main.h"
#include "app/frame/browser_window_sources.h"
#include "app/frame/tray.h"
#include "app/pages/activity_indicator.h"
#include "app/pages/category_panel.h"
#include "app/pages/home_page.h"
#include "base/date_time.h"
#include "base/task_types.h"
#include "cleaning/browser_profiles.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/plugins_page.h"
#include "platform/browser_folders.h"

namespace vx::app {

namespace vc = vx::cleaning;
using vc::TWatchedBrowser;

const QString TBrowserWatch::HintOn = QStringLiteral(
    "Überwachung Online-Spuren ist <b>AN</b><br><hr><b>Linksklick</b> de-/aktiviert<br><b>Rechtsklick</b> "
    "ruft Einstellungen auf");
const QString TBrowserWatch::HintOff = QStringLiteral(
    "Überwachung Online-Spuren ist <b>AUS</b><br><hr><b>Linksklick</b> de-/aktiviert<br><b>Rechtsklick</b> "
    "ruft Einstellungen auf");

namespace {

constexpr int kBitExplorer = 0, kBitEdge = 1, kBitFirefox = 2, kBitChrome = 3, kBitOpera = 4;
// The indicator's fill while a watched browser is open.
const QColor kOpenFill(0xE9, 0xFF, 0xA4);

// vil16Browsers: one small badge per bit, in the browser's colour with its initial.
QPixmap browserImage(int bit) {
    static const struct {
        QColor color;
        const char* letter;
    } kImages[] = {{QColor(0x1E, 0x6F, 0xD9), "e"}, {QColor(0x0F, 0x8C, 0x7E), "E"},
                   {QColor(0xE6, 0x60, 0x00), "F"}, {QColor(0x2E, 0x9E, 0x45), "C"},
                   {QColor(0xCC, 0x0F, 0x16), "O"}};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kImages[bit].color);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(kImages[bit].letter));
    return pixmap;
}

// The tray's three image lists: the radar in red (off), blue (watching) and green (open).
QIcon trayIcon(TBrowserWatch::TTrayList list) {
    const QColor color = list == TBrowserWatch::TTrayList::ilgreen ? QColor(0x1C, 0x9C, 0x2C)
                         : list == TBrowserWatch::TTrayList::ilBlue ? QColor(0x1E, 0x5F, 0xC8)
                                                                   : QColor(0xC0, 0x10, 0x10);
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.drawEllipse(QRectF(10, 10, 12, 12));
    p.drawLine(16, 16, 27, 8);
    return QIcon(pixmap);
}

}  // namespace

TBrowserWatch::TBrowserWatch(TfmMain& Form, std::unique_ptr<vc::IWindowSource> Source)
    : f_(Form), source_(Source ? std::move(Source) : DefaultWindowSource()),
      counters_(std::make_unique<vc::TBrowserCounters>(*source_)) {
    tmrIEWatcher.setObjectName(QStringLiteral("tmrIEWatcher"));
    tmrEdgeWatcher.setObjectName(QStringLiteral("tmrEdgeWatcher"));
    for (QTimer* timer : {&tmrIEWatcher, &tmrEdgeWatcher}) timer->setInterval(1000);
    f_.Flags.TimerStops.push_back([this] {
        tmrIEWatcher.stop();
        tmrEdgeWatcher.stop();
        for (vc::TBrowserCounter* counter : {&OperaCounter1(), &FirefoxCounter(), &GoogleChromeCounter()})
            counter->SetEnabled(false);
    });

    OperaCounter1().OnNewWindow = [this](vc::TBrowserCounter&, int n) { OperaCounter1NewWindow(n); };
    FirefoxCounter().OnNewWindow = [this](vc::TBrowserCounter&, int n) { FirefoxCounterNewWindow(n); };
    GoogleChromeCounter().OnNewWindow = [this](vc::TBrowserCounter&, int n) { GoogleChromeCounterNewWindow(n); };
    for (vc::TBrowserCounter* counter : {&OperaCounter1(), &FirefoxCounter(), &GoogleChromeCounter()})
        counter->OnNoMoreWindow = [this](vc::TBrowserCounter& sender) { FirefoxCounterNoMoreWindow(sender); };

    IsSelected = [this](TWatchedBrowser browser) {
        const TOnlineTracesPage* page = f_.aopOnlineTraces;
        if (!page) return false;
        switch (browser) {
            case TWatchedBrowser::Opera: return page->IsOperaSelected();
            case TWatchedBrowser::Firefox: return page->IsFirefoxSelected();
            case TWatchedBrowser::Chrome: return page->IsChromeSelected();
        }
        return false;
    };
    if (TOnlineTracesPage* page = f_.aopOnlineTraces)
        page->WatcherSwitch = [this](bool on) { SwitchOnlineWatcher(on); };
    // A click on a check box of the plug-ins tree applies the option afresh, as one on tvOnline.
    if (f_.aopPlugins && f_.aopPlugins->tvPlugins)
        connect(f_.aopPlugins->tvPlugins, &vc::TPluginTreeView::stateImagePressed, this,
                [this] { SwitchOnlineWatcher(autoOnline_); });
    placeBrowserIcons();
    SetLockFiles();
    UpdateOnlineWatchStatus();
    showIndicator(false);
}

TBrowserWatch::~TBrowserWatch() {
    if (TOnlineTracesPage* page = f_.aopOnlineTraces) page->WatcherSwitch = nullptr;
}

void TBrowserWatch::placeBrowserIcons() {
    THomePage* home = f_.aopHome;
    if (!home || !home->CategoryPanel1) return;
    nghtmlBrowsers = new QLabel(home->CategoryPanel1);
    nghtmlBrowsers->setObjectName(QStringLiteral("nghtmlBrowsers"));
    nghtmlBrowsers->setCursor(Qt::PointingHandCursor);
    nghtmlBrowsers->installEventFilter(this);
    // Beside the indicator and its label "Browser Überwachung", in the panel's first row.
    QVBoxLayout* contents = home->CategoryPanel1->ContentsLayout();
    QGridLayout* grid = contents && contents->count() > 0 && contents->itemAt(0)->layout()
                            ? qobject_cast<QGridLayout*>(contents->itemAt(0)->layout())
                            : nullptr;
    if (grid)
        grid->addWidget(nghtmlBrowsers, 0, 2);
    else if (contents)
        contents->addWidget(nghtmlBrowsers);
    if (TActivityIndicator* indicator = home->acpOnlineActivity_notheming)
        connect(indicator, &TActivityIndicator::clicked, this, [this](Qt::MouseButton button) {
            if (button != Qt::LeftButton) return;  // the page handles the other buttons
            TOnlineTracesPage* page = f_.aopOnlineTraces;
            if (!page || !page->cbAutoOnline) return;
            page->cbAutoOnline->setChecked(!page->cbAutoOnline->isChecked());
            page->cbAutoOnlineClick();
        });
}

bool TBrowserWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nghtmlBrowsers && event->type() == QEvent::MouseButtonRelease && !f_.IsBusy())
        f_.GotoPage(pgOnlineTraces, false, false);
    return QObject::eventFilter(watched, event);
}

void TBrowserWatch::SetLockFiles() {
    const QString opera = vc::GetOperaMainFolder();
    OperaCounter1().SetLockFileName(opera.isEmpty() ? QString() : opera + QStringLiteral("SingletonLock"));
    QStringList chrome;
    for (const auto& place : vx::platform::browserPlaces(vx::platform::BrowserFamily::Chromium))
        chrome << QFile::decodeName(place.data.c_str()) + QStringLiteral("/SingletonLock");
    GoogleChromeCounter().SetLockFileNames(chrome);
    QStringList firefox;
    for (const vc::TFirefoxProfileEntry& profile : vc::ReadFirefoxProfileEntries())
        firefox << profile.Folder + QStringLiteral("lock") << profile.Folder + QStringLiteral(".parentlock");
    FirefoxCounter().SetLockFileNames(firefox);
}

bool TBrowserWatch::selected(TWatchedBrowser Browser) const { return IsSelected && IsSelected(Browser); }

void TBrowserWatch::newWindow(TWatchedBrowser Browser, int Bit) {
    if (!selected(Browser)) return;
    FBrowserBitField |= 1 << Bit;
    UpdateOnlineWatchStatus();
}

void TBrowserWatch::OperaCounter1NewWindow(int) { newWindow(TWatchedBrowser::Opera, kBitOpera); }
void TBrowserWatch::FirefoxCounterNewWindow(int) { newWindow(TWatchedBrowser::Firefox, kBitFirefox); }
void TBrowserWatch::GoogleChromeCounterNewWindow(int) { newWindow(TWatchedBrowser::Chrome, kBitChrome); }

void TBrowserWatch::FirefoxCounterNoMoreWindow(vc::TBrowserCounter& Sender) {
    QString command;
    const struct {
        vc::TBrowserCounter* counter;
        TWatchedBrowser browser;
        const char* word;
        int bit;
    } cases[] = {{&FirefoxCounter(), TWatchedBrowser::Firefox, "onlineff", kBitFirefox},
                 {&GoogleChromeCounter(), TWatchedBrowser::Chrome, "onlinegc", kBitChrome},
                 {&OperaCounter1(), TWatchedBrowser::Opera, "onlineop", kBitOpera}};
    for (const auto& c : cases) {
        if (&Sender != c.counter) continue;
        if (selected(c.browser) && Sender.OpenWindows() <= 0) {
            command = QString::fromLatin1(c.word);
            FBrowserBitField &= ~(1 << c.bit);
        }
        break;
    }
    UpdateOnlineWatchStatus();
    if (!command.isEmpty() && autoOnline_) QueueCleaningTask(command);
}

bool TBrowserWatch::QueueCleaningTask(const QString& Command) {
    vx::base::TShredderTask task{};
    task.Aktiv = 1;
    task.Auftrag = vx::base::taShredder;
    task.ShutDown = 0;
    task.Ausfuehrungszeit = vx::base::Now();
    task.Zeitplan = vx::base::tfOneShot;
    task.SetKommando(Command);
    task.SetUID(QStringLiteral("123"));
    bool queued = false;
    {
        // The receiving workers of the task programs push into the same queue.
        std::lock_guard lock(f_.TaskQueue().Lock());
        queued = f_.TaskQueue().Push(task);
    }
    if (!queued)
        f_.AddLogEntry(QStringLiteral("Die Bereinigung nach dem Schließen des Browsers konnte nicht "
                                      "eingereiht werden: die Aufgabenliste ist voll (%1)")
                           .arg(Command),
                       QString(), false, true, 2);
    return queued;
}

void TBrowserWatch::SwitchOnlineWatcher(bool AutoOnline) {
    autoOnline_ = AutoOnline;
    FBrowserBitField = 0;
    if (!AutoOnline) {
        // The counters go on counting, so the bits are right when watching comes back on.
        UpdateOnlineWatchStatus();
        showIndicator(false);
        return;
    }
    SetLockFiles();
    for (vc::TBrowserCounter* counter : {&OperaCounter1(), &FirefoxCounter(), &GoogleChromeCounter()})
        counter->SetEnabled(true);
    if (selected(TWatchedBrowser::Opera) && OperaCounter1().OpenWindows() > 0) FBrowserBitField |= 1 << kBitOpera;
    if (selected(TWatchedBrowser::Firefox) && FirefoxCounter().OpenWindows() > 0)
        FBrowserBitField |= 1 << kBitFirefox;
    if (selected(TWatchedBrowser::Chrome) && GoogleChromeCounter().OpenWindows() > 0)
        FBrowserBitField |= 1 << kBitChrome;
    UpdateOnlineWatchStatus();
    showIndicator(true);
}

void TBrowserWatch::showIndicator(bool On) {
    THomePage* home = f_.aopHome;
    TActivityIndicator* indicator = home ? home->acpOnlineActivity_notheming : nullptr;
    if (!indicator) return;
    indicator->SetBusy(On);
    indicator->setProperty("tag", On ? 1 : 0);
    indicator->setToolTip(On ? HintOn : HintOff);
}

void TBrowserWatch::UpdateOnlineWatchStatus() {
    QString html;
    TTrayList list = TTrayList::ilred;
    if (autoOnline_) {
        list = FBrowserBitField != 0 ? TTrayList::ilgreen : TTrayList::ilBlue;
        for (int bit = kBitExplorer; bit <= kBitOpera; ++bit) {
            if (!(FBrowserBitField & (1 << bit))) continue;
            // The Explorer image stands for both when both are open.
            if (bit == kBitEdge && !html.isEmpty()) continue;
            html += QStringLiteral("<img src=\"idx:%1\">").arg(bit);
        }
    }
    html_ = html;
    if (nghtmlBrowsers) {
        // The label shows the images the markup names, side by side.
        QList<int> bits;
        for (int bit = kBitExplorer; bit <= kBitOpera; ++bit)
            if (html.contains(QStringLiteral("idx:%1\"").arg(bit))) bits << bit;
        QPixmap strip(bits.isEmpty() ? 1 : int(bits.size()) * 18, 16);
        strip.fill(Qt::transparent);
        QPainter p(&strip);
        for (int i = 0; i < bits.size(); ++i) p.drawPixmap(i * 18, 0, browserImage(bits[i]));
        p.end();
        nghtmlBrowsers->setPixmap(strip);
        nghtmlBrowsers->setProperty("html", html);
        nghtmlBrowsers->setToolTip(bits.isEmpty() ? QString() : QStringLiteral("Überwachte Browser geöffnet"));
    }
    if (!trayListShown_ || list != trayList_) {
        trayList_ = list;
        trayListShown_ = true;
        if (TTray* tray = f_.Tray(); tray && tray->Tray) tray->Tray->setIcon(trayIcon(list));
        if (THomePage* home = f_.aopHome; home && home->acpOnlineActivity_notheming) {
            TActivityIndicator* indicator = home->acpOnlineActivity_notheming;
            const bool open = list == TTrayList::ilgreen;
            indicator->setAutoFillBackground(open);
            QPalette palette = indicator->palette();
            if (open) palette.setColor(QPalette::Window, kOpenFill);
            indicator->setPalette(palette);
        }
    }
}

void TfmMain::SwitchOnlineWatcher(bool AutoOnline) {
    if (FBrowserWatch) FBrowserWatch->SwitchOnlineWatcher(AutoOnline);
}

void TfmMain::UpdateOnlineWatchStatus() {
    if (FBrowserWatch) FBrowserWatch->UpdateOnlineWatchStatus();
}

}  // namespace vx::app
