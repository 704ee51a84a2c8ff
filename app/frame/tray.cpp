// Tray icon and menu, minimising into the tray with the newcomer notice, bringing the window
// back, shutting the computer down from the menu, and the presence of the companion programs.
#include "app/frame/tray.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>

#include "app/fm_main.h"
#include "app/frame/alert_window.h"
#include "app/frame/office_pager.h"
#include "app/frame/updates.h"
#include "app/frame/zone_monitoring.h"
#include "app/pages/home_page.h"
#include "app/pages/task_planer_page.h"
#include "base/ui/tray_presence.h"
#include "base/ui/yes_no_dlg.h"
#include "platform/ipc_mutex.h"
#include "platform/system_shutdown.h"

namespace vx::app {

namespace {

QIcon radarIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0, 0x10, 0x10), 3));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.drawEllipse(QRectF(10, 10, 12, 12));
    p.drawLine(16, 16, 27, 8);
    return QIcon(pixmap);
}

// The sub-menu "Funktionen": the page jumps of the home page under the tray's own captions.
const struct {
    const char* action;
    const char* caption;
} kTrayFunctions[] = {
    {"acGotoExplorer", "Dateimanager"},
    {"acGotoOnlineTraces", "Online-Spuren"},
    {"acGotoSystemError", "Systemfehler"},
    {"acGotoPlugins", "Plug-Ins u. Co."},
    {"acGotoDrives", "Datenträger"},
    {"acGotoDirectories", "Verzeichnisse"},
    {"acGotoDuplicateFinder", "Duplikat-Finder"},
    {"acGotoDriveAnalyse", "Laufwerksbelegung"},
    {"acGotoADSStream", "Versteckte Dateien"},
    {"acGotoSecureDeletionZone", "Löschzonen"},
};

}  // namespace

const char kTrayNoticeText[] =
    "Sie können Vellumtrex Rirozere jetzt per Doppelklick auf das Radarsymbol im Systemfach "
    "aufrufen";

QString TrayNoticeBody(const QString& Text) {
    QString text = Text.size() >= 256 ? Text.left(250) + QStringLiteral(" ...") : Text;
    // Lines of at most 45 characters, broken after the last blank, tab or hyphen that fits; a
    // word longer than a line is cut.
    QString out;
    int lineStart = 0;
    while (text.size() - lineStart > 45) {
        int cut = -1;
        for (int i = lineStart + 45; i > lineStart; --i) {
            const QChar c = text[i];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
                cut = i;
                break;
            }
            if (text[i - 1] == QLatin1Char('-')) {
                cut = i;
                break;
            }
        }
        if (cut < 0) cut = lineStart + 45;
        out += text.mid(lineStart, cut - lineStart) + QStringLiteral("<br>");
        lineStart = cut;
        while (lineStart < text.size() &&
               (text[lineStart] == QLatin1Char(' ') || text[lineStart] == QLatin1Char('\t')))
            ++lineStart;
    }
    return out + text.mid(lineStart);
}

TTray::TTray(TfmMain& Frame) : QObject(&Frame), frame_(Frame), companions_(Frame) {
    setObjectName(QStringLiteral("Tray"));
    buildMenu();
    // Shown also while the desktop has no notification area yet: a tray that starts after the
    // program (a session whose panel comes up late) takes the icon over when it appears.
    Tray = new QSystemTrayIcon(radarIcon(), this);
    Tray->setToolTip(QStringLiteral("Vellumtrex Rirozere"));
    Tray->setContextMenu(pmTray);
    connect(Tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) frame_.BringMainFormToFront();
            });
    Tray->show();
    tmrCheckOtherComponents = new QTimer(this);
    tmrCheckOtherComponents->setObjectName(QStringLiteral("tmrCheckOtherComponents"));
    tmrCheckOtherComponents->setInterval(2000);
    connect(tmrCheckOtherComponents, &QTimer::timeout, &frame_,
            &TfmMain::tmrCheckOtherComponentsTimer);
    presence_ = new vx::ui::TTrayPresence(this);
    connect(presence_, &vx::ui::TTrayPresence::Changed, this, &TTray::trayChanged);
    RecreatePopUp();
}

TTray::~TTray() { delete thePopUp; }

bool TTray::Available() { return vx::ui::TTrayPresence::Available(); }

void TTray::SetAvailableForTesting(std::optional<bool> Available) {
    vx::ui::TTrayPresence::SetAvailableForTesting(Available);
}

void TTray::trayChanged(bool Available) {
    if (stopped_ || !frame_.FormCreated()) return;
    if (Available) {
        // Minimised the ordinary way while there was none: now it goes where minimising leads.
        if (frame_.isVisible() && frame_.isMinimized()) frame_.MinimizeToTray();
    } else if (WindowInTray && !frame_.isVisible()) {
        // No icon would bring it back: the window comes back on the screen. (Mapped anew as a
        // minimised one, X window managers race its state and show it anyway.)
        frame_.BringMainFormToFront();
    }
}

void TTray::buildMenu() {
    pmTray = new QMenu(&frame_);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    auto add = [this](QMenu* menu, const char* name, const QString& text, auto&& handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, &frame_, handler);
        return action;
    };
    add(pmTray, "acShowShredder", QStringLiteral("Anzeigen"), [this] { frame_.BringMainFormToFront(); });
    pmTray->addSeparator();
    QMenu* functions = pmTray->addMenu(QStringLiteral("Funktionen"));
    functions->setObjectName(QStringLiteral("miFunktionen"));
    functions->setToolTipsVisible(true);
    for (const auto& f : kTrayFunctions) {
        QAction* jump = frame_.Action(QString::fromLatin1(f.action));
        if (!jump) continue;
        QAction* entry = functions->addAction(QString::fromUtf8(f.caption));
        entry->setObjectName(QString::fromLatin1(f.action));
        // The page's hint where it has one (QAction's tool tip is its text otherwise).
        if (jump->toolTip() != jump->text()) entry->setToolTip(jump->toolTip());
        // The page's own action stays the one that decides (enabled, barred in a portable copy).
        entry->setEnabled(jump->isEnabled());
        connect(jump, &QAction::changed, entry, [entry, jump] { entry->setEnabled(jump->isEnabled()); });
        connect(entry, &QAction::triggered, jump, [jump] { jump->trigger(); });
    }
    pmTray->addSeparator();
    add(pmTray, "acCallTaskPlaner", QStringLiteral("Aufgabenplaner"), [this] {
        if (frame_.IsPortable())
            frame_.ShowInfoOnce(
                QStringLiteral("Diese Funktion ist in der Portable Version nicht verfügbar"), 0);
        else
            companions_.StartScheduler();
    });
    pmTray->addSeparator();
    add(pmTray, "acSettingsFromTray", QStringLiteral("Einstellungen..."), [this] {
        frame_.BringMainFormToFront();
        frame_.GotoPage(pgSettings, false, false);
    });
    add(pmTray, "acAbout", QStringLiteral("Über Vellumtrex Rirozere ..."), [this] {
        if (QAction* about = frame_.aopHome->Action(QStringLiteral("acAbout"))) about->trigger();
    });
    pmTray->addSeparator();
    add(pmTray, "acShutdownSystem", QStringLiteral("Rechner herunterfahren"),
        [this] { frame_.acShutdownSystemExecute(); });
    pmTray->addSeparator();
    add(pmTray, "acCloseShredder", QStringLiteral("Beenden"), [this] { frame_.close(); });
}

void TTray::Start(bool Portable) {
    for (QAction* action : pmTray->actions())
        if (action->objectName() == QLatin1String("acCallTaskPlaner")) {
            action->setEnabled(!Portable);
            action->setVisible(!Portable);
        }
    // The portable copy starts no planner: its button says so when pressed.
    if (frame_.btnPlaner) frame_.btnPlaner->setProperty("tag", Portable ? 2 : 0);
    if (!Portable) tmrCheckOtherComponents->start();
}

void TTray::Stop() {
    tmrCheckOtherComponents->stop();
    stopped_ = true;
}

void TTray::RecreatePopUp() {
    delete thePopUp;
    thePopUp = new TAlertWindow;
    ++PopUpCreations;
}

// ---------------------------------------------------------------------------------------------
// The frame's part

void TfmMain::buildTrayAndUpdates() {
    aopHome->SetActionSource([this](const QString& name) { return Action(name); });
    FTray = new TTray(*this);
    FUpdates = new TUpdates(*this,
                            {FbIsBusy, FbWizardActive, FLastCheckedIfNewMainVersion,
                             FbDoNeverShowNewMainVersion},
                            this);
    RegisterElevationAction(QStringLiteral("upd"), [this] { FUpdates->btnUpdate2Click(0); });

    btnPlaner = new QToolButton;
    btnPlaner->setObjectName(QStringLiteral("btnPlaner"));
    btnPlaner->setText(QStringLiteral("◷"));
    btnPlaner->setToolTip(QStringLiteral("Aufgabenplaner"));
    btnPlaner->setProperty("tag", 0);
    if (QWidget* corner = aopMain_noTheming->cornerWidget(); corner && corner->layout())
        corner->layout()->addWidget(btnPlaner);
    else
        btnPlaner->setParent(this);
    connect(btnPlaner, &QToolButton::clicked, this, &TfmMain::btnPlanerClick);
    if (auto* layout = qobject_cast<QBoxLayout*>(centralWidget()->layout()))
        layout->insertWidget(0, FUpdates->lblNewversion);
}

void TfmMain::btnPlanerClick() { aopTaskPlaner->btnTaskPlanerClick(btnPlaner); }

void TfmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // The window manager reports a minimised window without its maximised state.
        const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        if (isMinimized() && !(old & Qt::WindowMinimized))
            restoreMaximized_ = (old & Qt::WindowMaximized) || isMaximized();
        else if (!isMinimized())
            restoreMaximized_ = isMaximized();
    }
    // Minimising leads into the tray; without one it stays an ordinary minimise.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TTray::Available())
        QTimer::singleShot(0, this, &TfmMain::MinimizeToTray);
}

void TfmMain::MinimizeToTray() {
    if (!FFormCreated) return;
    // The setup wizard does not survive the window going away.
    if (FbWizardActive) SetWizardActive(false);
    if (!isMinimized()) restoreMaximized_ = isMaximized();
    if (!TTray::Available()) {
        showMinimized();
        return;
    }
    hide();
    HideApplicationWindow();
    FTray->WindowInTray = true;
    if (FRookie < 10 && !FbApplicationStarts) {
        ++FRookie;
        ShowTrayNotice(QStringLiteral("Vellumtrex Rirozere"), QString::fromUtf8(kTrayNoticeText),
                       false);
    }
}

void TfmMain::HideApplicationWindow() {
    // The taskbar button is the window's own here: hiding the window took it away. The window
    // keeps its minimised state while hidden: clearing it would map the hidden window again, an
    // empty frame on the screen (BringMainFormToFront shows it normal).
}

void TfmMain::ShowTrayNotice(const QString& Title, const QString& Text, bool Force) {
    if (!Force && FRookie >= 5) return;
    FTray->thePopUp->SetMessage(
        QStringLiteral("<b>%1</b><br><br>%2").arg(Title, TrayNoticeBody(Text)));
    FTray->thePopUp->Show();
    ++FTray->NoticesShown;
}

void TfmMain::tmrCheckOtherComponentsTimer() {
    aopHome->SetTaskStarterActive(vx::platform::namedMutexExists("VXMJT301"));
    aopHome->SetZoneMonitorActive(ZoneMonitoringRuns());
}

void TfmMain::acShutdownSystemExecute() {
    if (ShowMessageDialog(QStringLiteral("Bestätigung"),
                          QStringLiteral("Soll das System heruntergefahren werden?"),
                          vx::ui::tIconName::inQuestion, vx::ui::dbYesNo) != vx::ui::mrYes)
        return;
    // Everything is saved before the system is asked; logind may still refuse (inhibitors,
    // other sessions), and then the user hears why instead of a silent end.
    DeInitialize();
    std::string error;
    if (!vx::platform::ShutdownWindows("1", false, &error)) {
        const QString reason = QString::fromStdString(error);
        qWarning("Shutdown refused: %s", qPrintable(reason));
        ShowErrorMessage(QStringLiteral("Der Rechner konnte nicht heruntergefahren werden.<br>%1")
                             .arg(vx::ui::EscapeHtmlText(reason)));
    }
    QCoreApplication::exit(0);
}

}  // namespace vx::app
