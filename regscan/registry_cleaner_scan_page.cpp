// The scanner page's run, profiles and statistics.
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QStackedWidget>

#include "base/date_time.h"
#include "base/language.h"
#include "base/profile_ini_file.h"
#include "frame_api/cancel_flags.h"
#include "regscan/registry_cleaner_page.h"
#include "regscan/scan_config.h"
#include "regscan/scan_result_view.h"

namespace vx::app {

using namespace vx::regscan;

void TRegistryCleanerPage::LoadLanguageStrings() {
    texts_.LoadLanguageStrings(host_.LanguageDocument());
    session_->gridScanResult.SetHeaders({texts_["lvScanResultColumn0"], texts_["lvScanResultColumn1"],
                                         texts_["lvScanResultColumn2"], texts_["lvScanResultColumn3"]});
    session_->gridSummary.SetHeaders({texts_["gridSummary0"], texts_["gridSummary1"], texts_["gridSummary2"]});
    categoryModel_->SetHeaders({texts_["lvScanRegItemsColumn0"], texts_["lvScanRegItemsColumn1"]});
}

// ---------------------------------------------------------------------------------------------
// The run

void TRegistryCleanerPage::RunRegistryScan(bool AutoRepair, bool FromProfile, const QString& ProfileFile) {
    if (!FromProfile) {
        if (frame_.IsBusy()) return;
        host_.SetBusy(true);
    }
    struct BusyGuard {
        IRegScanHost& host;
        bool active;
        ~BusyGuard() {
            if (active) host.SetBusy(false);
        }
    } busy{host_, !FromProfile};

    try {
        if (FShortCutChanged) SaveShortcutDirList();
        if (FRegScanIgnoreListChanged) SaveRegScanIgnoreList(false);
    } catch (const std::exception&) {
    }

    bool restoreSelection = false;
    int oldMask = 0, oldLevel = 0;
    if (FromProfile && !ProfileFile.isEmpty()) {
        if (!QFileInfo(ProfileFile).isFile()) {
            frame_.AddLogEntryEx(QStringLiteral("System-Fehlerbehebung: Fehler - Fehlende Profildatei"), 12,
                                 QStringLiteral("Die Profil-Datei %1 ist nicht vorhanden").arg(ProfileFile), true,
                                 true, 2);
            return;
        }
        oldMask = GetSelectedCategoryMask();
        oldLevel = GetRegScanLevel();
        restoreSelection = true;
        try {
            if (categoryModel_->RowCount() < 3) FillCategoryGrid();
        } catch (const std::exception&) {
        }
        LoadRegScanProfile(ProfileFile);
    }

    TCancelFlags& flags = host_.CancelFlags();
    pnlRegScanToolbar->hide();
    host_.SetGlobalProgress(true);
    host_.BeginActionProgress(true);
    host_.BeginEndAction(true, true, QStringLiteral("Starte Systemfehlersuche"));
    SetApplicationStatus(asScanProgress);
    if (restoreSelection)
        frame_.AddLogEntryEx(QStringLiteral("Nutze Profildatei \"%1\"").arg(QFileInfo(ProfileFile).fileName()), -1,
                             QString(), false, false, 0);
    else
        frame_.AddLogEntryEx(QStringLiteral("Nutze aktuelle Auswahl der System-Fehlerbehebung"), -1, QString(),
                             false, false, 0);
    frame_.AddLogEntryEx(QStringLiteral("Starte System-Fehlerbehebung"), 36, QString(), false, false, 0);
    Statistics.FLastAnalysed = vx::base::Now();
    ++Statistics.FAnalyseCounter;
    flags.FbScanning = true;
    flags.FbScannerTerminated = false;

    try {
        QVector<TScanSession::TCategoryRow> rows;
        for (int r = 1; r < categoryModel_->RowCount(); ++r)
            rows.append({RowCategory(r), categoryModel_->HasCheckBox(r), categoryModel_->Checked(r)});
        session_->FiniFile = frame_.SettingsFile();
        if (ResultView) ResultView->SetFollowing(false);
        session_->RunCategories(rows, Checks);
        if (!AutoRepair && !FromProfile && !flags.FbScannerTerminated)
            frame_.ShowInfoMessage(
                QStringLiteral("<b>Die Analyse ist beendet!</b><br><br>Betätigen Sie die Schaltfläche <b>%1</b> um "
                               "die Fehler zu beseitigen. <br><br>Oder sehen Sie sich die Details an, indem Sie "
                               "die Schaltfläche <b>%2</b> betätigen")
                    .arg(btnRepair->text(), btnShowScanDetails->text()));
        btnShowScanDetails->setEnabled(session_->OverallErrors() > 0);
        btnRepair->setEnabled(session_->OverallErrors() > 0);
        btnReset->setEnabled(true);
        // Asked of the findings, not of the button: the window is disabled while the action runs,
        // and with it every button on it.
        if ((AutoRepair || FromProfile) && !flags.FbScannerTerminated && session_->OverallErrors() > 0 &&
            RepairSelectedErrors)
            RepairSelectedErrors(true);
        // Before the end of the action: its end goes back to this page, which shows the summary
        // exactly when this is set.
        FAnalyseFinished = session_->OverallErrors() > 0;
    } catch (const std::exception& error) {
        frame_.AddLogEntryEx(QStringLiteral("System-Fehlerbehebung: Fehler"), -1, QString::fromLocal8Bit(error.what()),
                             true, true, 2);
        pnlPages->setCurrentWidget(pnlSelectScanSubject);
        btnResetClick();
    } catch (...) {
        frame_.AddLogEntryEx(QStringLiteral("System-Fehlerbehebung: Fehler"), -1, QString(), false, true, 2);
        pnlPages->setCurrentWidget(pnlSelectScanSubject);
        btnResetClick();
    }

    if (ResultView) ResultView->SetFollowing(true);
    flags.FbScanning = false;
    pnlRegScanToolbar->show();
    host_.EndActionProgress(false);
    host_.BeginEndAction(false, true, QStringLiteral("Beende Systemfehlersuche"));
    if (session_->OverallErrors() > 0) AddSessionCounters(false);
    else ShowStatistics();
    if (restoreSelection) {
        SetSelectedCategoryMask(oldMask);
        SetRegScanLevel(oldLevel);
    }
}

void TRegistryCleanerPage::btnStartScanClick() {
    if (session_->OverallErrors() > 0 &&
        frame_.AskQuestion(vx::base::DecodeLangLineBreaks(texts_["strScanResultsWillBeLost"])) != vx::ui::mrYes)
        return;
    RunRegistryScan(false, false, QString());
    FAnalyseFinished = session_->OverallErrors() > 0;
}

void TRegistryCleanerPage::btnResetClick() {
    FAnalyseFinished = false;
    session_->SetOverallErrors(0);
    session_->gridScanResult.ClearToOneRow();
    session_->ShowScanInfo({}, {}, {}, {}, QStringLiteral("Fehler insgesamt: 0"), false, false);
    SetApplicationStatus(asScanRegistry);
}

// ---------------------------------------------------------------------------------------------
// Profiles

void TRegistryCleanerPage::LoadRegScanProfile(const QString& FileName) {
    int mask = 0;
    if (!ReadRegScanProfile(FileName, mask)) return;
    SetRegScanLevel(2);
    SetSelectedCategoryMask(mask);
    SetApplicationStatus(asScanRegistry);
}

void TRegistryCleanerPage::btnLoadRegistryScannerProfilClick() {
    const QString file = ProfileFileDialog
                             ? ProfileFileDialog(false)
                             : QFileDialog::getOpenFileName(this, QStringLiteral("Systemfehler-Profil laden"), QString(),
                                                            QStringLiteral("Systemfehler-Profil *.rpr (*.rpr);;Alle Dateien (*.*)"));
    if (file.isEmpty()) return;
    int mask = 0;
    // A file that is no profile changes nothing; the user learns why.
    if (!ReadRegScanProfile(file, mask)) {
        frame_.ShowErrorMessage(QStringLiteral("Die Datei %1 ist kein Systemfehler-Profil.").arg(file));
        return;
    }
    FCurrentRegScanProfile = file;
    LoadRegScanProfile(file);
}

void TRegistryCleanerPage::btnSaveRegistryScannerProfilClick() {
    QString file = ProfileFileDialog
                       ? ProfileFileDialog(true)
                       : QFileDialog::getSaveFileName(this, QStringLiteral("Systemfehler-Profil speichern"), QString(),
                                                      QStringLiteral("Systemfehler-Profil *.rpr (*.rpr);;Alle Dateien (*.*)"));
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".rpr");
    FCurrentRegScanProfile = file;
    QString error;
    if (!WriteRegScanProfile(file, GetSelectedCategoryMask(), &error))
        frame_.ShowErrorMessage(QStringLiteral("Das Profil %1 konnte nicht gespeichert werden: %2").arg(file, error));
}

// ---------------------------------------------------------------------------------------------
// Statistics

void TRegistryCleanerPage::LoadStatistics() {
    if (vx::base::TProfileIniFile* ini = frame_.SettingsFile()) {
        try {
            vx::regscan::LoadStatistics(*ini, Statistics);
        } catch (const std::exception&) {
        }
    }
    host_.SetRoomMakerBar(Statistics.RoommakerAll, Statistics.RoommakerDone);
    ShowStatistics();
}

bool TRegistryCleanerPage::SaveStatistics() {
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return false;
    host_.RoomMakerBar(Statistics.RoommakerAll, Statistics.RoommakerDone);
    try {
        vx::regscan::SaveStatistics(*ini, Statistics);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TRegistryCleanerPage::ShowStatistics() {
    if (Statistics.FAnalyseCounter > 100000 || Statistics.FRepairCounter > 100000)
        Statistics.FAnalyseCounter = Statistics.FRepairCounter = 0;
    host_.StatisticsChanged();
}

void TRegistryCleanerPage::AddSessionCounters(bool Repair) {
    for (int i = 0; i < 3; ++i) {
        if (Repair)
            Statistics.FRepairCounterArray[i] += session_->FSessionRepairCounterArray[i];
        else
            Statistics.FErrorCounterArray[i] += session_->FSessionErrorCounterArray[i];
    }
    session_->ClearSessionCounters(Repair);
    ShowStatistics();
}

void TRegistryCleanerPage::ResetStatistics() {
    const int all = Statistics.RoommakerAll, done = Statistics.RoommakerDone;
    Statistics = TScanStatistics{};
    Statistics.RoommakerAll = all;
    Statistics.RoommakerDone = done;
    ShowStatistics();
}

}  // namespace vx::app
