// The status panel around a long action: opening the bars, growing the panel for the current
// item, the percent of the whole action with its estimate and duration.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

#include "app/fm_main.h"
#include "app/frame/progress_area.h"
#include "app/frame/shredding.h"

namespace vx::app {

void TfmMain::ShowProgress(bool WaitAnimation, int ActionMax, int OverallMax, int ActionPos,
                           int OverallPos, bool ShowCancel) {
    TProgressArea* area = FProgressArea;
    area->show();
    area->pbWii->setVisible(WaitAnimation);
    area->pbWii->setEnabled(WaitAnimation);
    area->Progress->setMaximum(ActionMax);
    area->Progress->setValue(ActionPos);
    area->progressoverall->setMaximum(OverallMax);
    area->progressoverall->setValue(OverallPos);
    area->Progress->show();
    area->progressoverall->show();
    area->lblAktionProgressHeader->show();
    area->lblOverallProgressHeader->show();
    area->btnAbbruch->setVisible(ShowCancel);
    area->btnAbbruch->setEnabled(ShowCancel);
    for (QLabel* label : {area->lblPercentageDone, area->lblTimeRemaining, area->lblStopper})
        label->clear();
}

void TfmMain::BeginActionProgress(bool ShowProblemLabel) {
    FShredding->lblProblemProgress->setVisible(ShowProblemLabel);
    FProgressArea->lblCurrentAktionInfo->show();
    FProgressArea->show();
    FShredding->Taskbar().SetValue(0);
    FShredding->Taskbar().SetState(vx::filetools::ITaskbarProgress::tbsNormal);
}

void TfmMain::EndActionProgress(bool ShowProblemLabel) {
    FShredding->lblProblemProgress->setVisible(ShowProblemLabel);
    FProgressArea->lblCurrentAktionInfo->clear();
    FProgressArea->lblCurrentAktionInfo->hide();
    // Only the status line stays.
    FProgressArea->hide();
    FShredding->Taskbar().SetState(vx::filetools::ITaskbarProgress::tbsNone);
    FShredding->Taskbar().SetValue(0);
}

void TfmMain::ShowProgressPercent(uint32_t Percent) {
    TProgressArea* area = FProgressArea;
    if (Percent > 100) {
        area->lblStopper->setText(QStringLiteral("Dauer: %1").arg(QStringLiteral("Bitte warten...")));
        return;
    }
    area->lblPercentageDone->setText(QString::number(Percent) + QLatin1Char('%'));
    area->lblTimeRemaining->setText(
        QStringLiteral("Zeitabschätzung: noch ~ %1").arg(area->GetRemainingTimeText(Percent)));
    SetProgressPositions(-1, Percent);
    area->lblStopper->setText(QStringLiteral("Dauer: %1").arg(area->GetRemainingTimeText(100)));
}

void TfmMain::SetProgressPositions(double Position, double OverallPosition) {
    TProgressArea* area = FProgressArea;
    if (area->Progress->isHidden()) return;
    auto set = [](QProgressBar* bar, double value) {
        if (value < 0) return;
        const int v = std::clamp(int(std::lround(value)), bar->minimum(), bar->maximum());
        if (bar->value() != v) bar->setValue(v);
    };
    set(area->Progress, Position);
    set(area->progressoverall, OverallPosition);
}

}  // namespace vx::app
