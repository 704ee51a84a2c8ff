#include "zones/monitor/fm_wipezone.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "base/ipc_qt.h"
#include "platform/file_save.h"
#include "platform/ipc_mutex.h"
#include "platform/process.h"
#include "base/ui/yes_no_dlg.h"
#include "zones/injector/injector_paths.h"
#include "zones/monitor/injection_request.h"
#include "zones/monitor/wipezone_actions.h"
#include "zones/monitor/zone_query_service.h"
#include "base/ui/window_fit.h"

namespace vx::zones {
namespace {

const QString kTitle = QString::fromUtf8(kWipezoneTitle);
const QString kBalloonTitle = QStringLiteral("Vellumtrex Rirozere  - Sichere Löschzonen");

QCheckBox* makeSwitch(const QString& caption, const QString& hint, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setToolTip(hint);
    box->setChecked(true);
    return box;
}

}  // namespace

TfmWipezone::TfmWipezone(const QString& ProgramFile, QWidget* parent) : QWidget(parent) {
    echo_ = qEnvironmentVariableIsSet("VELLUMTREX_WIPEZONE_ECHO");
    FProgramFile = ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramFile;
    // 1.
    // No display name for the application: Qt would append it to the caption of every box.
    setWindowTitle(kTitle);
    log_ = new TWipezoneLog(this);
    connect(log_, &TWipezoneLog::entryAdded, this,
            [this](const QString& caption, int kind, const QStringList& lines) {
                echo(QStringLiteral("log\t%1\t%2\t%3").arg(kind).arg(caption, lines.join(QLatin1Char('|'))));
            });
    buildWindow();
    buildTray();
    // 3.
    if (!InitInstanceAndPaths()) {
        FEnded = true;
        return;
    }
    // 4. - 5.
    FDelay = ReadStartDelay(FApplicationPath);
    const TWipezoneSettings settings = TWipezoneSettings::Read(FShredderIniFileName);
    tsPhysicalDeletion->setChecked(settings.LogPhysicalDeletion);
    tsMonitoringApp->setChecked(settings.LogMonitoringApp);
    tsDeletionOutOfZone->setChecked(settings.LogDeletionOutOfZone);
    tsDeletionInZone->setChecked(settings.LogDeletionInZone);
    FShowBalloon = settings.ShowBalloon;
    FMinimizeAfterInitialization = settings.Minimize;
    // 7.
    FInitializeTimer = new QTimer(this);
    FInitializeTimer->setSingleShot(true);
    connect(FInitializeTimer, &QTimer::timeout, this, [this] { StartMonitoring(); });
    FInitializeTimer->start(FDelay * 1000);
    echo(QStringLiteral("delay\t%1").arg(FDelay));
}

TfmWipezone::~TfmWipezone() {
    if (!FEnded && !FApplicationIsClosing) FormClose();
}

void TfmWipezone::buildWindow() {
    setMinimumSize(700, 400);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QFrame(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->addWidget(new QLabel(QStringLiteral("Status"), top));
    lblStatus = new QLabel(QStringLiteral("Einen Moment! Initialisierung der Löschzonen ...."), top);
    lblStatus->setWordWrap(true);
    lblWipingStatus = new QLabel(log_->WipingStatus, top);
    lblWiped = new QLabel(top);
    lblWiped->setTextFormat(Qt::RichText);
    pbFileDeletion = new QProgressBar(top);
    pbFileDeletion->setToolTip(QStringLiteral("Anzahl aktuell bearbeiteter Löschaufträge"));
    pbFileDeletion->setFormat(QStringLiteral("Löschaufträge in Warteschlange %p%"));
    pbFileDeletion->setMaximum(100);
    pbFileDeletion->setValue(0);
    acpSecureZoneActivityIndicator = new QProgressBar(top);
    acpSecureZoneActivityIndicator->setTextVisible(false);
    acpSecureZoneActivityIndicator->setMaximumHeight(6);
    for (QWidget* w : {static_cast<QWidget*>(lblStatus), static_cast<QWidget*>(lblWipingStatus),
                       static_cast<QWidget*>(lblWiped), static_cast<QWidget*>(pbFileDeletion),
                       static_cast<QWidget*>(acpSecureZoneActivityIndicator)})
        topLayout->addWidget(w);
    setActivity(false);
    layout->addWidget(top);

    pnlWhatToShow = new QFrame(this);
    auto* panel = new QVBoxLayout(pnlWhatToShow);
    auto* title = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Protokoll"), pnlWhatToShow);
    auto* open = new QPushButton(QStringLiteral("+"), pnlWhatToShow);
    open->setToolTip(QStringLiteral("aufklappen"));
    auto* close = new QPushButton(QStringLiteral("-"), pnlWhatToShow);
    close->setToolTip(QStringLiteral("zuklappen"));
    title->addWidget(Label1, 1);
    title->addWidget(open);
    title->addWidget(close);
    panel->addLayout(title);
    switches_ = new QWidget(pnlWhatToShow);
    auto* grid = new QVBoxLayout(switches_);
    tsMonitoringApp = makeSwitch(QStringLiteral("Neue Anwendung wird überwacht"), QString(), switches_);
    tsDeletionOutOfZone = makeSwitch(
        QStringLiteral("Löschvorgang außerhalb Löschzone"),
        QStringLiteral("Löschvorgänge außerhalb von Löschzonen und durch regeln nicht angetastete "
                       "Löschoperationen"),
        switches_);
    tsPhysicalDeletion = makeSwitch(QStringLiteral("Sicheres Löschen durch Vellumtrex Rirozere"),
                                    QStringLiteral("Löschvorgänge die Vellumtrex Rirozere übernimmt"),
                                    switches_);
    tsDeletionInZone = makeSwitch(
        QStringLiteral("Löschvorgang innerhalb Löschzone"),
        QStringLiteral("Löschvorgänge die von Anwendungen innerhalb einer Löschzone angefordert werden"),
        switches_);
    for (QCheckBox* box : {tsMonitoringApp, tsDeletionOutOfZone, tsPhysicalDeletion, tsDeletionInZone}) {
        grid->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] {
            log_->tsMonitoringApp = tsMonitoringApp->isChecked();
            log_->tsDeletionOutOfZone = tsDeletionOutOfZone->isChecked();
            log_->tsPhysicalDeletion = tsPhysicalDeletion->isChecked();
            log_->tsDeletionInZone = tsDeletionInZone->isChecked();
        });
    }
    panel->addWidget(switches_);
    connect(open, &QPushButton::clicked, this, [this] { showPanel(true); });
    connect(close, &QPushButton::clicked, this, [this] { showPanel(false); });
    showPanel(false);
    layout->addWidget(pnlWhatToShow);

    lvReport = new QListView(this);
    lvReport->setModel(log_);
    lvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvReport->setStyleSheet(QStringLiteral("QListView { background: black; color: white; }"));
    lvReport->setToolTip(QStringLiteral(
        "<b>Links-Doppelklick</b> auf <u>Dateiname</u> öffnet den Dateimanager mit markierter "
        "Datei oder Verzeichnis\r\n<br><br>\r\n<b>Rechtsklick</b> für <u>Menü</u>"));
    lvReport->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* clear = new QAction(QStringLiteral("Löschen"), lvReport);
    connect(clear, &QAction::triggered, log_, &TWipezoneLog::Clear);
    auto* copy = new QAction(QStringLiteral("In Zwischenablage kopieren"), lvReport);
    connect(copy, &QAction::triggered, this, [this] {
        QApplication::clipboard()->setText(log_->AllTexts().join(QLatin1Char('\n')));
    });
    lvReport->addAction(clear);
    lvReport->addAction(copy);
    connect(lvReport, &QListView::doubleClicked, this, &TfmWipezone::reportDoubleClick);
    layout->addWidget(lvReport, 1);

    auto* buttons = new QHBoxLayout;
    btnPrepareShredder = new QPushButton(QStringLiteral("Sichere Löschzonen bearbeiten"), this);
    btnToTry = new QPushButton(QStringLiteral("Fenster verbergen"), this);
    btnToTry->setToolTip(QStringLiteral("Minimieren"));
    buttons->addWidget(btnPrepareShredder);
    buttons->addStretch(1);
    buttons->addWidget(btnToTry);
    layout->addLayout(buttons);
    connect(btnPrepareShredder, &QPushButton::clicked, this, &TfmWipezone::btnPrepareShredderClick);
    connect(btnToTry, &QPushButton::clicked, this, &TfmWipezone::MinimizeToTray);
    lblWiped->setText(log_->TotalsText());
    vx::ui::FitAndCentreInWorkArea(*this, minimumSize());
}

void TfmWipezone::buildTray() {
    tray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveHDIcon), this);
    tray->setToolTip(kBalloonTitle);
    trayMenu_ = new QMenu(this);
    QAction* show = trayMenu_->addAction(QStringLiteral("&Anzeigen"));
    trayMenu_->setDefaultAction(show);
    connect(show, &QAction::triggered, this, &TfmWipezone::ShowFromTray);
    connect(trayMenu_->addAction(QStringLiteral("&Minimieren")), &QAction::triggered, this,
            &TfmWipezone::MinimizeToTray);
    trayMenu_->addSeparator();
    connect(trayMenu_->addAction(QStringLiteral("&Beenden")), &QAction::triggered, this,
            [this] { close(); });
    tray->setContextMenu(trayMenu_);
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick) ShowFromTray();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray->show();
    tmrBalloon = new QTimer(this);
    tmrBalloon->setSingleShot(true);
    tmrBalloon->setInterval(2000);
    connect(tmrBalloon, &QTimer::timeout, this, [this] { tray->setToolTip(kBalloonTitle); });
}

bool TfmWipezone::InitInstanceAndPaths() {
    // 1. A second monitor brings the first to the front and ends.
    FhMutex = platform::NamedMutex::tryAcquire(kWipezoneMutex);
    if (!FhMutex) {
        FSecondInstance = true;
        for (const platform::WindowObject& w : platform::findWindowsByTitle(kWipezoneTitle, true, true))
            if (w.BringToForeground()) break;
        return false;
    }
    // The program socket: others find this window by its title and bring it to the front.
    if (base::ProgramPresence::instance()->Open()) {
        base::ProgramPresence* presence = base::ProgramPresence::instance();
        const quint64 handle = presence->PublishWindowOf(this);
        connect(presence, &base::ProgramPresence::toFrontRequested, this, [this, handle](quint64 h) {
            if (h != handle) return;
            echo(QStringLiteral("tofront"));
            ShowFromTray();
        });
        connect(presence, &base::ProgramPresence::closeRequested, this, [this, handle](quint64 h) {
            if (h == handle) close();
        });
    }
    // 3. - 4.
    const QFileInfo program(FProgramFile);
    FApplicationPath = program.absolutePath() + QLatin1Char('/');
    FbWeAreU3 = IsU3Build(FProgramFile);
    if (!FbWeAreU3)
        FbWeAreUSB = IsUsbBuild(FProgramFile) && CheckAppDrive(FApplicationPath) &&
                     CanWriteAppFolder(FApplicationPath);
    // 5. - 6.
    QString why;
    FUserDataPath = WipezoneDataFolder(FbWeAreU3 || FbWeAreUSB, FProgramFile, &why);
    if (FUserDataPath.isEmpty()) {
        // Ending without a word would look like a monitor that never started.
        message(why, true);
        return false;
    }
    // What killed saves left; the zone file is saved only when the zones change.
    platform::removeSaveLeftoversIn(QFile::encodeName(FUserDataPath).toStdString());
    FZoneFileName = FUserDataPath + QStringLiteral("VXWipezone.ini");
    FShredderIniFileName = FUserDataPath + QStringLiteral("Rirozere.ini");
    FIgnoreFileName = FUserDataPath + QStringLiteral("SecureFileWL.lst");
    FIgnoreAppName = FUserDataPath + QStringLiteral("SecureAppWL.lst");
    // 7. Records reach the log on this thread; the info thread never waits for it, so closing
    // can stop that thread at any moment.
    QPointer<TfmWipezone> self(this);
    service_ = std::make_unique<ZoneQueryService>(
        ZoneQueryService::Files{FZoneFileName, FIgnoreFileName, FIgnoreAppName},
        [self](const ZoneQueryRecord& record) {
            QMetaObject::invokeMethod(qApp, [self, record] {
                if (self) self->ShowLog(record);
            }, Qt::QueuedConnection);
        });
    service_->CreateReloadChannel();
    WriteWipezoneRootDir(FApplicationPath);
    // 8.
    if (!service_->LoadLists()) {
        message(QString::fromUtf8(kNoZonesText));
        return false;
    }
    return true;
}

void TfmWipezone::StartMonitoring() {
    if (FInitializeTimer) FInitializeTimer->stop();
    bool queue = false, injected = false;
    for (int i = 0; i < 3 && !queue; ++i) queue = service_->CreateQueryQueue();
    for (int i = 0; queue && i < 3 && !injected; ++i) injected = SetMonitoringState(true, false, true);
    log_->ResetTotals();
    lblWiped->setText(log_->TotalsText());
    if (!queue) {
        FFailureReason = QStringLiteral("Die Warteschlange \"VellumtrexWipezoneIPC8\" für die "
                                        "Anfragen der Programme ließ sich nicht anlegen.");
        showFailure();
    }
    if (!queue || !injected)
        AddLogEntry({FStatus, FFailureReason}, QStringLiteral("Fehler beim Initialisieren"),
                    zrkStartFailure);
    FControlTimer = new QTimer(this);
    FControlTimer->setSingleShot(true);
    FControlTimer->setInterval(5000);
    connect(FControlTimer, &QTimer::timeout, this, &TfmWipezone::ControlTimerFired);
    if (queue && injected && FMinimizeAfterInitialization) MinimizeToTray();
    service_->StartThreads();
}

bool TfmWipezone::SetMonitoringState(bool Enable, bool DoNotSend, bool UpdateWindow) {
    QString why;
    const int r = SendInjectionRequest(Enable, DoNotSend, kInjectionRequestTimeoutMs, &why);
    FStatus.clear();
    if (!UpdateWindow) return r > 0;
    if (r < 1) {
        if (!why.isEmpty()) FFailureReason = why;
        showFailure();
        return false;
    }
    FStatus = QStringLiteral("Sichere Löschzonen aktiv");
    lblStatus->setText(FStatus);
    lblStatus->setToolTip(QString());
    setActivity(true);
    echo(QStringLiteral("status\t") + FStatus);
    return true;
}

void TfmWipezone::showFailure() {
    FStatus = QStringLiteral("Fehler bei Initialisierung");
    // The status line says what went wrong: the user cannot act on the bare words.
    lblStatus->setText(FFailureReason.isEmpty() ? FStatus
                                                : FStatus + QStringLiteral(": ") + FFailureReason);
    lblStatus->setToolTip(FFailureReason);
    setActivity(false);
    echo(QStringLiteral("status\t") + FStatus);
    if (!FFailureReason.isEmpty()) echo(QStringLiteral("reason\t") + FFailureReason);
}

void TfmWipezone::setActivity(bool running) {
    // A running bar while the monitoring is on.
    acpSecureZoneActivityIndicator->setRange(0, running ? 0 : 1);
    acpSecureZoneActivityIndicator->setValue(0);
    acpSecureZoneActivityIndicator->setToolTip(
        running ? QStringLiteral("Löschzonen-Überwachung ist <b>AN</b>")
                : QStringLiteral("Löschzonen-Überwachung ist <b>AUS</b>"));
}

void TfmWipezone::AddLogEntry(const QStringList& Lines, const QString& Caption, int Kind) {
    lvReport->setUpdatesEnabled(false);
    log_->AddLogEntry(Lines, Caption, Kind);
    lvReport->setUpdatesEnabled(true);
    QCoreApplication::processEvents();
}

void TfmWipezone::ShowLog(const ZoneQueryRecord& Record) {
    const bool deleting = log_->ShowLog(Record);
    lblWipingStatus->setText(log_->WipingStatus);
    lblWiped->setText(log_->TotalsText());
    pbFileDeletion->setMaximum(log_->ProgressMaximum);
    pbFileDeletion->setValue(log_->ProgressPosition);
    if (deleting && !FTrayDeleting) {
        FTrayDeleting = true;
        tray->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
        if (FControlTimer) FControlTimer->start();
    }
}

void TfmWipezone::ControlTimerFired() {
    if (FControlTimerBusy) return;
    FControlTimerBusy = true;
    tray->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    FTrayDeleting = false;
    FControlTimer->stop();
    FControlTimerBusy = false;
}

void TfmWipezone::MinimizeToTray() {
    // Without a notification area a hidden window could not be reached again.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (isMinimized()) showNormal();
        return;
    }
    hide();
    QCoreApplication::processEvents();
    if (FShowBalloon) {
        tray->showMessage(kBalloonTitle, FStatus, QSystemTrayIcon::Information, 500);
        tmrBalloon->start();
    }
}

void TfmWipezone::ShowFromTray() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void TfmWipezone::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !FApplicationIsClosing &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &TfmWipezone::MinimizeToTray);
}

void TfmWipezone::showPanel(bool open) {
    Label1->setText(open ? QStringLiteral("Was soll Protokolliert werden?") : QStringLiteral("Protokoll"));
    switches_->setVisible(open);
}

void TfmWipezone::reportDoubleClick(const QModelIndex& index) {
    const QString path = TWipezoneLog::PathOfLine(log_->ItemText(index.row()));
    if (!path.isEmpty()) ShowPathInFileManager(path);
}

void TfmWipezone::btnPrepareShredderClick() { PrepareZoneEdit(); }

void TfmWipezone::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TfmWipezone::FormClose() {
    if (FApplicationIsClosing || FEnded) return;
    FApplicationIsClosing = true;
    // 1. Later queries are answered "leave alone"; the threads stop.
    if (service_) service_->Close();
    // 2.
    FControlTimerBusy = true;
    if (FControlTimer) FControlTimer->stop();
    if (FInitializeTimer) FInitializeTimer->stop();
    hide();
    tray->hide();
    // 3. The hook goes off for this session.
    QThread::msleep(250);
    SetMonitoringState(false, false, false);
    QThread::msleep(500);
    // 4. - 5.
    ReleaseInstance();
    // 6.
    TWipezoneSettings settings;
    settings.LogMonitoringApp = tsMonitoringApp->isChecked();
    settings.LogDeletionOutOfZone = tsDeletionOutOfZone->isChecked();
    settings.LogPhysicalDeletion = tsPhysicalDeletion->isChecked();
    settings.LogDeletionInZone = tsDeletionInZone->isChecked();
    settings.WriteSwitches(FShredderIniFileName);
    echo(QStringLiteral("closed"));
}

void TfmWipezone::ReleaseInstance() {
    service_.reset();
    FhMutex.reset();
}

void TfmWipezone::message(const QString& text, bool isError) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    echo(QStringLiteral("message\t") + text);
    if (echo_) return;
    ui::TfmYesNoDlg dlg(isVisible() ? this : nullptr);
    dlg.ShowUserMessage(isError ? QStringLiteral("Fehler") : QStringLiteral("Information"),
                        text.toHtmlEscaped(), isError ? ui::tIconName::inError : ui::tIconName::inInfo,
                        ui::dbOK, false);
    dlg.ShowModal();
}

void TfmWipezone::echo(const QString& line) const {
    if (!echo_) return;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace vx::zones
