#include "app/frame/regscan_frame.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>

#include <cmath>

#include "app/fm_main.h"
#include "app/frame/office_pager.h"
#include "app/frame/progress_area.h"
#include "app/pages/home_page.h"
#include "app/pages/logbook_page.h"
#include "app/pages/settings_page.h"
#include "frame_api/cancel_flags.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/registry_quarantine_view.h"

namespace vx::app {

TFrameRegScanHost::TFrameRegScanHost(TfmMain& Frame) : QObject(&Frame), f_(Frame) {
    setObjectName(QStringLiteral("RegScanHost"));
}

TFrameRegScanHost& RegScanHost(TfmMain& Frame) {
    auto* host = Frame.findChild<TFrameRegScanHost*>(QString(), Qt::FindDirectChildrenOnly);
    return host ? *host : *new TFrameRegScanHost(Frame);
}

void TFrameRegScanHost::BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) {
    f_.BeginEndAction(Starting, UseLogbook, ActionName);
}

void TFrameRegScanHost::BeginActionProgress(bool ShowProblemLabel) { f_.BeginActionProgress(ShowProblemLabel); }
void TFrameRegScanHost::EndActionProgress(bool ShowProblemLabel) { f_.EndActionProgress(ShowProblemLabel); }

void TFrameRegScanHost::SetGlobalProgress(bool On) {
    if (TProgressArea* area = f_.ProgressArea()) area->DoGlobalProgress = On;
}

void TFrameRegScanHost::ShowProgressPercent(int Percent) { f_.ShowProgressPercent(uint32_t(std::max(0, Percent))); }
void TFrameRegScanHost::SetBusy(bool Busy) { f_.FbIsBusy = Busy; }
TCancelFlags& TFrameRegScanHost::CancelFlags() { return f_.Flags; }

void TFrameRegScanHost::SetPageBadge(const QString& Badge) {
    QTabBar* bar = f_.aopMain_noTheming ? f_.aopMain_noTheming->tabBar() : nullptr;
    if (!bar) return;
    if (Badge.isEmpty()) {
        if (badge_) {
            bar->setTabButton(pgRegistryCleaner, QTabBar::RightSide, nullptr);
            badge_->deleteLater();
            badge_ = nullptr;
        }
        return;
    }
    if (!badge_) {
        badge_ = new QLabel(bar);
        badge_->setObjectName(QStringLiteral("lblRegistryCleanerBadge"));
        badge_->setAlignment(Qt::AlignCenter);
        badge_->setStyleSheet(QStringLiteral(
            "QLabel{background:#af312e;color:white;border-radius:7px;font-weight:bold;padding:0 4px;}"));
    }
    const QSize before = bar->tabButton(pgRegistryCleaner, QTabBar::RightSide) == badge_ ? badge_->size() : QSize();
    badge_->setText(Badge);
    badge_->adjustSize();
    badge_->setMinimumWidth(badge_->height());
    // The tab takes its width from the button when the button is set: set again, the tab grows
    // with the text instead of the badge covering the caption. Only then: every set lays the
    // whole bar out, and a repair counts down once a finding.
    if (badge_->size() == before) return;
    bar->setTabButton(pgRegistryCleaner, QTabBar::RightSide, nullptr);
    bar->setTabButton(pgRegistryCleaner, QTabBar::RightSide, badge_);
}

void TFrameRegScanHost::StatisticsChanged() {
    if (!f_.aopHome || !f_.aopRegistryCleaner) return;
    const vx::regscan::TScanStatistics& s = f_.aopRegistryCleaner->Statistics;
    THomePage::TStatistics& home = f_.aopHome->FStatistics;
    for (int i = 0; i < 3; ++i) {
        home.Found[i] = int(s.FErrorCounterArray[i]);
        home.Fixed[i] = int(s.FRepairCounterArray[i]);
    }
    home.Analyses = s.FAnalyseCounter;
    home.Repairs = s.FRepairCounter;
    home.LastAnalysis = s.FLastAnalysed;
    home.LastRepair = s.FLastRepaired;
    f_.aopHome->RefreshStatistics();
}

void TFrameRegScanHost::RoomMakerBar(int& Maximum, int& Position) {
    if (!f_.aopHome) return;
    Maximum = f_.aopHome->pbRoomMaker->maximum();
    Position = f_.aopHome->pbRoomMaker->value();
}

void TFrameRegScanHost::SetRoomMakerBar(int Maximum, int Position) {
    if (!f_.aopHome) return;
    f_.aopHome->pbRoomMaker->setMaximum(Maximum);
    f_.aopHome->pbRoomMaker->setValue(Position);
}

void ConnectRegistryScanner(TfmMain& Frame) {
    TRegistryCleanerPage* page = Frame.aopRegistryCleaner;
    Frame.aopSettings->AdoptTab(QStringLiteral("tsRegScan"), page->pnlRegScanSettings);
    // The registry quarantine lists the backup again whenever its tab is shown.
    Frame.aopSettings->AdoptTab(QStringLiteral("tsRegScanQuarantine"), page->QuarantineView);
    Frame.aopSettings->Hooks.ShowQuarantineView = [page] { page->QuarantineView->btnRefreshQuarantineClick(); };
    // The page's links to its two tabs; "Zurück" leads to the page again.
    page->OpenSettingsTab = [&Frame](const QString& Tab) {
        Frame.aopSettings->SelectTab(Tab);
        Frame.GotoPage(pgSettings, false, false);
        Frame.FGoto = pgRegistryCleaner;
        Frame.aopLogbook->lblGoto->show();
    };
    // The home page's reset button resets its own copy first; the scanner's follows.
    QObject::connect(Frame.aopHome->btnResetStatistik, &QPushButton::clicked, page,
                     &TRegistryCleanerPage::ResetStatistics);
}

}  // namespace vx::app
