// The scanner page's repair: the repair button, the run with its restore point and backup, and
// the registry backup the program keeps from start to end.
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>

#include <chrono>
#include <future>

#include "base/date_time.h"
#include "base/language.h"
#include "frame_api/cancel_flags.h"
#include "regscan/reg_backup.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/registry_quarantine_view.h"
#include "regscan/repair_run.h"
#include "regscan/restore_point.h"
#include "regscan/scan_result_view.h"

namespace vx::app {

using namespace vx::regscan;

namespace {
const QString kBackupName = QStringLiteral("RegBackup.xml");
}

void TRegistryCleanerPage::setupRepair() {
    backup_ = std::make_unique<TRegBackup>();
    // Rpmaker is looked up beside the program when a point is made: the page is built before the
    // frame knows its folder.
    restorePointMaker_ = std::make_unique<TRestorePointMaker>(QString());
    TRepairHooks hooks;
    // A question the user switched off lets the repair go on: it was the user who said so.
    hooks.AskQuestionOnce = [this](const QString& Text, int MessageID) {
        return frame_.AskQuestionOnce(vx::base::DecodeLangLineBreaks(Text), MessageID, vx::ui::mrYes, true, 20,
                                      vx::ui::mrNo);
    };
    hooks.StartRestorePointMaker = [this] {
        // Asked anew each time: a frame that has not found its folder yet gives none, and then
        // nothing is started (never a bare name from the working folder).
        const QString folder = frame_.Folders().ProgramFolder;
        restorePointMaker_->ProgramFile = folder.isEmpty() ? QString() : folder + QStringLiteral("Rpmaker");
        const int status = restorePointMaker_->StartRestorePointMaker();
        if (status != 0)
            frame_.AddLogEntryEx(QStringLiteral("System-Fehlerbehebung: Kein Wiederherstellungspunkt"), -1,
                                 restorePointMaker_->Reason, true, true, 1);
        return status;
    };
    hooks.Log = [this](const QString& Msg, int Image, const QString& Detail, int Kind) {
        frame_.AddLogEntryEx(Msg, Image, Detail, !Detail.isEmpty(), Kind != 0, Kind);
    };
    hooks.PumpEvents = [this] { PumpEvents(); };
    hooks.AllFindingsGone = [this] {
        btnShowScanDetails->setEnabled(false);
        btnRepair->setEnabled(false);
        btnReset->setEnabled(false);
        pnlPages->setCurrentWidget(pnlSelectScanSubject);
    };
    hooks.LoopStarting = [this] {
        if (ResultView) ResultView->SetFollowing(false);
        for (QPushButton* b : {btnStartScan, btnSaveRegistryScannerProfil, btnLoadRegistryScannerProfil, btnRepair,
                               btnReset})
            b->setEnabled(false);
        ++Statistics.FRepairCounter;
        Statistics.FLastRepaired = vx::base::Now();
    };
    hooks.SaveBackup = [this] { return saveBackupLive(); };
    repairer_ = std::make_unique<TRepairRun>(*session_, *backup_, hooks);
    RepairSelectedErrors = [this](bool AutoRepair) { runRepair(AutoRepair); };
    // The button asks and brackets the run; a task's scan calls the run itself.
    QObject::disconnect(btnRepair, &QPushButton::clicked, this, nullptr);
    connect(btnRepair, &QPushButton::clicked, this, &TRegistryCleanerPage::btnRepairClick);

    ResultView = new TScanResultView(*this, frame_, host_);
    QuarantineView = new TRegQuarantineView(*backup_, frame_, host_, this);
    QuarantineView->SaveBackup = [this] { return backupFolder_.isEmpty() || SaveRegistryBackup(backupFolder_); };
    QuarantineView->RepairStatusEnd = [this] { SetApplicationStatus(asRepairProgressEnd); };
}

bool TRegistryCleanerPage::saveBackupLive() {
    if (backupFolder_.isEmpty()) return true;
    // Nothing on the main thread touches the backup meanwhile: the repair waits here, and the
    // window is locked for the action.
    const TRegBackup& backup = *backup_;
    const QString file = backupFolder_ + kBackupName;
    std::future<bool> saved = std::async(std::launch::async, [&backup, file] { return backup.Save(file); });
    while (saved.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) PumpEvents();
    return saved.get();
}

void TRegistryCleanerPage::runRepair(bool AutoRepair) {
    const bool ran = repairer_->RepairSelectedErrors(AutoRepair);
    if (ResultView) ResultView->SetFollowing(true);
    if (!ran) return;
    if (ResultView) ResultView->RepairFinished();
    btnStartScan->setEnabled(HasCheckedRow());
    btnSaveRegistryScannerProfil->setEnabled(btnStartScan->isEnabled());
    btnLoadRegistryScannerProfil->setEnabled(true);
    btnReset->setEnabled(true);
    btnRepair->setEnabled(session_->OverallErrors() > 0);
    AddSessionCounters(true);
}

void TRegistryCleanerPage::btnRepairClick() {
    if (frame_.IsBusy()) return;
    if (session_->gridScanResult.CountCheckedRows() == 0) {
        const QString text = texts_["strYouMustSelectEntries2"];
        frame_.ShowWarningMessage(text.isEmpty() ? QStringLiteral("Bitte wählen Sie zuerst die Fehler aus, die "
                                                                  "behoben werden sollen.")
                                                 : vx::base::DecodeLangLineBreaks(text));
        return;
    }
    TCancelFlags& flags = host_.CancelFlags();
    host_.SetBusy(true);
    host_.BeginActionProgress(false);
    host_.BeginEndAction(true, true, QStringLiteral("Starte Fehlerreparatur"));
    host_.ShowProgressPercent(0);
    SetApplicationStatus(asRepairProgressStart);
    btnShowScanDetails->setEnabled(false);
    flags.FbScanning = true;
    flags.FbScannerTerminated = false;
    RepairSelectedErrors(false);
    FAnalyseFinished = session_->OverallErrors() > 0;
    SetApplicationStatus(asRepairProgressEnd);
    host_.SetBusy(false);
    flags.FbScanning = false;
    host_.EndActionProgress(false);
    host_.BeginEndAction(false, true, QStringLiteral("Beende Fehlerreparatur"));
    if (session_->OverallErrors() > 0 && session_->gridScanResult.Item(1)) {
        SetApplicationStatus(asScanSummary);
    } else if (session_->OverallErrors() > 0 && ResultView && ResultView->FilterActive()) {
        if (FApplicationstatus == asRepairProgressEnd) ResultView->ResetScanResultFilter();
        btnRepair->setEnabled(session_->gridScanResult.CountCheckedRows() > 0);
    } else {
        btnRepair->setEnabled(false);
    }
}

void TRegistryCleanerPage::LoadRegistryBackup(const QString& UserDataFolder) {
    backupFolder_ = UserDataFolder;
    backup_->Load(UserDataFolder + kBackupName);
    // A backup this run cannot read stays as it is: nothing is appended, nothing written over it.
    if (!backup_->IsLoaded())
        frame_.AddLogEntryEx(QStringLiteral("System-Fehlerbehebung: Die Sicherung %1 ist nicht lesbar").arg(kBackupName),
                             -1, backup_->LoadError(), true, true, 2);
}

bool TRegistryCleanerPage::SaveRegistryBackup(const QString& UserDataFolder) const {
    return backup_->Save(UserDataFolder + kBackupName);
}

QByteArray TRegistryCleanerPage::RegistryBackupDocument() const { return backup_->ToXml(); }

}  // namespace vx::app
