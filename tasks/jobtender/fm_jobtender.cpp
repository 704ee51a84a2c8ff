#include "tasks/jobtender/fm_jobtender.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include "base/date_time.h"
#include "base/ipc_qt.h"
#include "base/paths.h"
#include "base/ui/tray_presence.h"
#include "tasks/jobtender/analog_clock.h"
#include "tasks/jobtender/planner_start.h"
#include "base/ui/window_fit.h"

namespace vx::tasks {

using vx::base::ProgramPresence;

namespace {

const QString kTrayHint = QStringLiteral("Vellumtrex Rirozere  - Aufgabenstarter");
const QString kActivated = QStringLiteral("Aufgabenstarter aktiviert");

}  // namespace

TfmJobtender::TfmJobtender(TJobtenderSeams Seams, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      seams_(std::move(Seams)) {
    setObjectName(QStringLiteral("fmJobtender"));
    setWindowTitle(QString::fromUtf8(kStarterCaption));

    Label1 = new QLabel(QStringLiteral("Systemzeit:"), this);
    lblTime = new QLabel(this);
    btnTaskPlaner = new QCommandLinkButton(QStringLiteral("Neue Aufgabe planen"), this);
    btnTaskPlaner->setObjectName(QStringLiteral("btnTaskPlaner"));
    scGPClock1 = new TAnalogClock(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: white; }"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(lblTime, 0, 1);
    grid->addWidget(btnTaskPlaner, 1, 0, 1, 2);
    grid->addWidget(scGPClock1, 0, 2, 2, 1);
    grid->addWidget(Memo1, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    resize(440, 320);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfmJobtender::Timer1Timer);
    Timer1Timer();
    Timer1->start();

    PopupMenu1 = new QMenu(this);
    miAktiv = PopupMenu1->addAction(QStringLiteral("Aktiv"));
    miAktiv->setCheckable(true);
    miAktiv->setChecked(true);
    TaskPlaner = PopupMenu1->addAction(QStringLiteral("Aufgaben-Planer"));
    miBeenden = PopupMenu1->addAction(QStringLiteral("Beenden"));
    connect(miAktiv, &QAction::triggered, this, &TfmJobtender::miAktivClick);
    connect(TaskPlaner, &QAction::triggered, this, &TfmJobtender::TaskPlanerClick);
    connect(miBeenden, &QAction::triggered, this, &TfmJobtender::miBeendenClick);
    connect(btnTaskPlaner, &QCommandLinkButton::clicked, this, &TfmJobtender::TaskPlanerClick);

    Tray = new QSystemTrayIcon(this);
    Tray->setToolTip(kTrayHint);
    Tray->setContextMenu(PopupMenu1);
    connect(Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick) RestoreFromTray();
    });
    trayPresence_ = new vx::ui::TTrayPresence(this);
    connect(trayPresence_, &vx::ui::TTrayPresence::Changed, this, &TfmJobtender::trayChanged);
    offerMenuOnWindow(!trayPresence_->LastSeen());
    SetTrayIcon(1);

    vx::ui::FitAndCentreInWorkArea(*this, size());
}

TfmJobtender::~TfmJobtender() {
    if (tasks_) tasks_->Alarmgeber().SetActive(false);
    if (instance_) instance_->CloseIniFile();
}

bool TfmJobtender::FormCreate() {
    FbCanClose = true;
    const QString programFile =
        seams_.ProgramFile.isEmpty() ? QCoreApplication::applicationFilePath() : seams_.ProgramFile;
    instance_ = std::make_unique<TStarterInstance>(programFile);
    instance_->OnLog = [this](const QString& line) { AddLog(line); };
    try {
        if (!instance_->InitStarterInstance()) return false;
    } catch (const vx::base::EUserDataFolderError& error) {
        QMessageBox::critical(this, QString::fromUtf8(kStarterCaption), error.text());
        return false;
    }
    ConnectProgramSocket();

    tasks_ = std::make_unique<TJobtenderTasks>(instance_->FScheduleFileName, seams_.Clock);
    if (seams_.HandOver) tasks_->HandOver = seams_.HandOver;
    tasks_->WatchFileName = instance_->FIniName;
    tasks_->OnLog = [this](const QString& line) { AddLog(line); };
    // Whatever switched the alarms on or off, the menu and the icon say so.
    tasks_->OnActiveChanged = [this](bool on) {
        miAktiv->setChecked(on);
        SetTrayIcon(on ? 1 : 0);
    };
    tasks_->StartUp();

    AddLog(kActivated);
    // Shown also without a notification area: one that appears later takes the icon.
    Tray->show();
    if (trayPresence_->LastSeen()) {
        Tray->showMessage(QStringLiteral("Vellumtrex Rirozere 8"), kActivated,
                          StarterTrayIcon(1), 2000);
    } else {
        show();
        shownForMissingTray_ = true;
    }
    FbCanClose = false;
    return true;
}

void TfmJobtender::ConnectProgramSocket() {
    ProgramPresence* presence = ProgramPresence::instance();
    if (!presence->Open()) return;
    presence->PublishWindowOf(this);
    presence->Listen(QString::fromUtf8(kSchedulerChangedMessage));
    connect(presence, &ProgramPresence::registeredMessage, this,
            [this](const QString& name, qint64, qint64) { SchedulerChangedHook(name); });
    connect(presence, &ProgramPresence::toFrontRequested, this, [this](quint64 handle) {
        if (handle == quint64(reinterpret_cast<quintptr>(this))) RestoreFromTray();
    });
    // Another program asking the starter to close (the main program stopping it) ends it in
    // order; only the user's own close keeps it in the tray.
    connect(presence, &ProgramPresence::closeRequested, this, [this](quint64 handle) {
        if (handle == quint64(reinterpret_cast<quintptr>(this))) miBeendenClick();
    });
}

void TfmJobtender::AddLog(const QString& Line) { Memo1->appendPlainText(Line); }

void TfmJobtender::SetTrayIcon(int Index) {
    trayIndex_ = Index;
    Tray->setIcon(StarterTrayIcon(Index));
    setWindowIcon(StarterTrayIcon(Index));
}

void TfmJobtender::Timer1Timer() {
    lblTime->setText(vx::base::TimeToStr(vx::base::Time()));
    scGPClock1->SetTime(QTime::currentTime());
    if (tasks_) tasks_->NoteAlive();
}

void TfmJobtender::SchedulerChangedHook(const QString& Message) {
    if (Message != QLatin1String(kSchedulerChangedMessage) || !tasks_) return;
    tasks_->Reload();
}

void TfmJobtender::miAktivClick(bool Checked) {
    if (!tasks_) return;
    if (Checked) {
        tasks_->Reload();
        AddLog(kActivated);
    } else {
        AddLog(QStringLiteral("Aufgabenstarter deaktiviert"));
        AddLog(QStringLiteral("Geplante Aufgaben werden nicht gestartet!"));
        tasks_->Deactivate();
    }
}

void TfmJobtender::TaskPlanerClick() { StartOrShowPlanner(); }

void TfmJobtender::miBeendenClick() {
    FbCanClose = true;
    close();
    if (instance_) instance_->CloseIniFile();
    QCoreApplication::quit();
}

void TfmJobtender::WMQueryEndSession() {
    if (instance_) instance_->CloseIniFile();
    FbCanClose = true;
    FShutDown = true;
}

void TfmJobtender::closeEvent(QCloseEvent* Event) {
    if (FbCanClose) {
        Event->accept();
        return;
    }
    Event->ignore();
    HideToTray();
}

void TfmJobtender::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
        vx::ui::TTrayPresence::Available())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible()) HideToTray();
        });
}

void TfmJobtender::HideToTray() {
    if (vx::ui::TTrayPresence::Available()) {
        // The minimised state stays: clearing it on the hidden window would map it again, an
        // empty frame on the screen (RestoreFromTray shows it normal).
        hide();
        Tray->show();
        shownForMissingTray_ = false;
    } else {
        // Hidden without a tray, nothing could bring the window back.
        showMinimized();
    }
}

void TfmJobtender::RestoreFromTray() {
    if (vx::ui::TTrayPresence::Available()) Tray->hide();
    shownForMissingTray_ = false;
    showNormal();
    raise();
    activateWindow();
}

void TfmJobtender::trayChanged(bool Available) {
    offerMenuOnWindow(!Available);
    if (!instance_ || FbCanClose) return;  // not started, or ending
    if (Available) {
        Tray->show();
        if (shownForMissingTray_ || (isVisible() && isMinimized())) HideToTray();
    } else if (!isVisible()) {
        // No icon would bring it back. (Mapped anew as a minimised one, X window managers race its
        // state and show it anyway.)
        showNormal();
        shownForMissingTray_ = true;
    }
}

void TfmJobtender::offerMenuOnWindow(bool Offer) {
    if (Offer) {
        addActions(PopupMenu1->actions());
        setContextMenuPolicy(Qt::ActionsContextMenu);
    } else {
        for (QAction* action : PopupMenu1->actions()) removeAction(action);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }
}

}  // namespace vx::tasks
