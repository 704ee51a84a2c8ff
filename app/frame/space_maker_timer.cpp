// The space maker's timer, switches and home-panel display around its widget-free run.
#include "app/frame/space_maker_timer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cstring>

#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "app/frame/space_maker_plugins.h"
#include "app/frame/space_maker_recycler.h"
#include "app/frame/space_maker_tab.h"
#include "app/pages/settings_page.h"
#include "app/pages/activity_indicator.h"
#include "app/pages/home_page.h"
#include "base/text_utils.h"
#include "cleaning/plugins_page.h"
#include "filetools/wipe_method.h"
#include "platform/files.h"

namespace vx::app {

namespace vf = vx::filetools;

namespace {
const QString kHintOn = QStringLiteral(
    "Platzschaffer ist <b>AN</b><br><hr><b>Linksklick</b> de-/aktiviert<br><b>Rechtsklick</b> "
    "ruft Einstellungen auf");
const QString kHintOff = QStringLiteral(
    "Platzschaffer ist <b>AUS</b><br><hr><b>Linksklick</b> de-/aktiviert<br><b>Rechtsklick</b> "
    "ruft Einstellungen auf");
constexpr int kImage = 22;
}  // namespace

TRoomMakerFrame::TRoomMakerFrame(TfmMain& Form) : f_(Form) {
    tmrRoommaker.setObjectName(QStringLiteral("tmrRoommaker"));
    tmrRoommaker.setInterval(5000);
    connect(&tmrRoommaker, &QTimer::timeout, this, [this] { tmrRoommakerTimer(); });
    f_.Flags.TimerStops.push_back([this] { tmrRoommaker.stop(); });

    vf::TRoomMakerRunEvents events;
    events.OnMain = [this](const std::function<void()>& call) {
        QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
    };
    events.Terminating = [] { return QCoreApplication::closingDown(); };
    events.Log = [this](const QString& text) {
        log(text, text.startsWith(QLatin1String("Platzschaffer")) ? kImage : -1);
    };
    events.Caption = [this](const QString& text) { SetRoomMakerFileCaption(text); };
    events.Collected = [this](int n, int64_t size) { afterCollected(n, size); };
    events.Ended = [this](int64_t freed) { ended(freed); };
    run_ = std::make_unique<vf::TRoomMakerRunner>(
        vf::TRoomMakerRunFlags{&f_.Flags.FbCancelCollector, &f_.Flags.FRoomMakerBusy,
                               &f_.Flags.FCollectionThreadFinished, &f_.Flags.FCleanerThreadFinished},
        std::move(events));

    if (f_.aopSettings) {
        tab_ = new TRoomMakerTab(*this, f_);
        f_.aopSettings->AdoptTab(QStringLiteral("tsRoomMaker"), tab_);
    }
    if (THomePage* home = f_.aopHome) {
        for (QPushButton* b : {home->btnRoomOn, home->btnRoomOff})
            connect(b, &QPushButton::toggled, this, [this, home](bool) {
                SetRoomMakerActive(home->btnRoomOn->isChecked());
            });
        // The home page opens the settings page; the space maker's own tab is the one meant.
        const auto showTab = [this] {
            if (!f_.IsBusy() && f_.aopSettings) f_.aopSettings->SelectTab(QStringLiteral("tsRoomMaker"));
        };
        connect(home->btnRoomMakerSettings, &QPushButton::clicked, this, showTab);
        connect(home->acpRoomMakerActivity_notheming, &TActivityIndicator::clicked, this,
                [showTab](Qt::MouseButton button) {
                    if (button != Qt::LeftButton) showTab();
                });
        if (QLabel* label = home->findChild<QLabel*>(QStringLiteral("lblRoomMakerStatus")))
            label->installEventFilter(this);
    }
}

bool TRoomMakerFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // The status label "Platzschaffer" leads to the space maker's own tab; the home page itself
    // opens the settings page after this.
    if (Event->type() == QEvent::MouseButtonRelease && !f_.IsBusy() && f_.aopSettings &&
        Watched->objectName() == QLatin1String("lblRoomMakerStatus"))
        f_.aopSettings->SelectTab(QStringLiteral("tsRoomMaker"));
    return QObject::eventFilter(Watched, Event);
}

// The frame's end has normally waited for both passes already; a pass still reporting waits for
// a blocking call on this thread, so events are handled until it has ended.
TRoomMakerFrame::~TRoomMakerFrame() {
    tmrRoommaker.stop();
    f_.Flags.FbCancelCollector = true;
    while (!run_->PassesEnded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TRoomMakerFrame::log(const QString& Text, int Image) {
    f_.AddLogEntryEx(Text, Image, QString(), false, false, lkPlain);
}

void TRoomMakerFrame::InitRoomMakerList(bool SkipFile) {
    vf::InitRoomMakerRows(rows_, f_.FRoomMakerFile, SkipFile);
    if (tab_) tab_->Refresh();
}

bool TRoomMakerFrame::AddRoomMakerFolder(const QString& Folder, const QString& ModeText) {
    return vf::AddRoomMakerFolder(rows_, Folder, ModeText);
}

void TRoomMakerFrame::SaveRoomMakerList() {
    if (vf::SaveRoomMakerList(f_.FRoomMakerFile, rows_)) return;
    // The rows changed since the start would be lost unseen otherwise.
    const QString reason = QString::fromStdString(vx::platform::errorText(errno));
    log(QStringLiteral("Die Verzeichnisliste des Platzschaffers konnte nicht gespeichert werden: %1 (%2)")
            .arg(f_.FRoomMakerFile, reason),
        -1);
}

int TRoomMakerFrame::GetRoomMakerMode() const {
    const THomePage* home = f_.aopHome;
    if (!home || home->btnRoomModerat->isChecked()) return vf::rmModerat;
    return home->btnRoomNormal->isChecked() ? vf::rmNormal : vf::rmAggressiv;
}

void TRoomMakerFrame::SetRoomMakerMode(int Mode) {
    THomePage* home = f_.aopHome;
    if (!home) return;
    (Mode == 0 ? home->btnRoomModerat : Mode == 1 ? home->btnRoomNormal : home->btnRoomAggressiv)
        ->setChecked(true);
}

void TRoomMakerFrame::SetRoomMakerInterval(int Minutes) { tmrRoommaker.setInterval(Minutes * 60000); }

void TRoomMakerFrame::SetRoomMakerActive(bool Active) {
    THomePage* home = f_.aopHome;
    if (Active) {
        tmrRoommaker.start();
        f_.Flags.FbCancelCollector = false;
        f_.Flags.FRoomMakerBusy = false;
    } else {
        f_.Flags.FbCancelCollector = true;
        tmrRoommaker.stop();
    }
    if (!home) return;
    if (home->btnRoomOn->isChecked() != Active) (Active ? home->btnRoomOn : home->btnRoomOff)->setChecked(true);
    if (!Active) {
        home->lblRoomMakerFiles->clear();
        if (home->lblRoomMakerSize) home->lblRoomMakerSize->clear();
    }
    home->pnlRoommakersetting->setEnabled(Active);
    home->acpRoomMakerActivity_notheming->SetBusy(Active);
    home->acpRoomMakerActivity_notheming->setToolTip(Active ? kHintOn : kHintOff);
}

void TRoomMakerFrame::ApplySettings(const TQuillmarkSettings& Settings) {
    if (tab_) tab_->Refresh();
    SetRoomMakerInterval(Settings.RoomMakerInterval);
    SetRoomMakerMode(Settings.RoomMakerMode);
    SetRoomMakerActive(Settings.RoomMaker);
}

void TRoomMakerFrame::CollectSettings(TQuillmarkSettings& Settings) const {
    Settings.RoomMakerMode = GetRoomMakerMode();
    if (f_.aopHome) Settings.RoomMaker = f_.aopHome->btnRoomOn->isChecked();
}

void TRoomMakerFrame::tmrRoommakerTimer() {
    if (f_.IsBusy() || f_.Flags.FbCancelCollector || f_.Flags.FRoomMakerBusy ||
        QCoreApplication::closingDown())
        return;
    // A cancelled run still winding down keeps the timer on until its passes have ended.
    if (!run_->PassesEnded()) return;
    const TQuillmarkSettings& s = f_.Settings();
    vf::TRoomMakerSnapshot snapshot;
    snapshot.Rows = rows_;
    snapshot.Mode = GetRoomMakerMode();
    snapshot.DaysTillDelete = s.RoomMakerDaysTillDelete;
    snapshot.CollectRecycler = s.RoomMakerCleansRecycler;
    if (snapshot.Mode == vf::rmAggressiv && snapshot.CollectRecycler) {
        // The bin goes as a ticked recycle-bin node's does, wiped with the method for files.
        const QString drive = TRoomMakerRecycler::TrashDrive(Hooks.TrashPath);
        const vf::TWipeChoice choice = f_.SelectWipeMethod(vf::TWipePurpose::File, drive);
        snapshot.Recycler = std::make_shared<TRoomMakerRecycler>(
            drive, choice.Method, choice.Rounds, [this](const QString& text, int image, int kind) {
                QMetaObject::invokeMethod(
                    this, [&] { f_.AddLogEntryEx(text, image, QString(), false, false, kind); },
                    Qt::BlockingQueuedConnection);
            });
    }
    snapshot.DoPlugins = !s.RoomMakerNoPlugins;
    // Copied here, on the main thread: the passes never see the tree or the main engine.
    if (snapshot.DoPlugins && f_.aopPlugins) {
        // The tree is read from its files when the page is first shown; a run before that would
        // find no plug-in at all.
        f_.aopPlugins->EnsurePluginsLoaded();
        snapshot.Plugins = std::make_shared<TRoomMakerPlugins>(
            f_.aopPlugins->Tree(), s.RoomMakerAllSelectedPlugins, f_.MagicCleaner);
    }
    log(QStringLiteral("Platzschaffer Analyse: Start"), kImage);
    tmrRoommaker.stop();
    if (!run_->Start(std::move(snapshot), Hooks)) rearm();
}

void TRoomMakerFrame::SetRoomMakerFileCaption(const QString& Text) {
    if (f_.Flags.FbCancelCollector || QCoreApplication::closingDown() || !f_.aopHome) return;
    f_.aopHome->lblRoomMakerFiles->setText(Text);
}

void TRoomMakerFrame::afterCollected(int, int64_t nFilesSize) {
    THomePage* home = f_.aopHome;
    if (!home) return;
    home->lblRoomMakerFiles->clear();
    if (home->lblRoomMakerSize)
        home->lblRoomMakerSize->setText(QStringLiteral("Demnächst: ") +
                                        vx::base::FormatByteSize(nFilesSize, true));
    const int64_t raised = int64_t(home->pbRoomMaker->maximum()) + nFilesSize / 1048576;
    if (raised > INT32_MAX) {
        home->pbRoomMaker->setMaximum(int(std::min<int64_t>(nFilesSize / 1048576, INT32_MAX)));
        home->pbRoomMaker->setValue(0);
    } else {
        home->pbRoomMaker->setMaximum(int(raised));
    }
}

void TRoomMakerFrame::ended(int64_t Freed) {
    if (THomePage* home = f_.aopHome) {
        home->lblRoomMakerFiles->clear();
        const int64_t position = int64_t(home->pbRoomMaker->value()) + Freed / 1048576;
        if (position > home->pbRoomMaker->maximum()) {
            const int mb = int(std::min<int64_t>(Freed / 1048576, INT32_MAX));
            home->pbRoomMaker->setMaximum(mb);
            home->pbRoomMaker->setValue(mb);
        } else {
            home->pbRoomMaker->setValue(int(position));
        }
    }
    rearm();
}

void TRoomMakerFrame::rearm() {
    const bool on = f_.aopHome && f_.aopHome->btnRoomOn->isChecked();
    if (on && !QCoreApplication::closingDown()) tmrRoommaker.start();
    else tmrRoommaker.stop();
}

}  // namespace vx::app
