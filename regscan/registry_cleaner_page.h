#pragma once
// The system-error scanner's page: the category grid with its three levels, the scan with its
// progress view, summary and result grid, the profile buttons, and the settings panel of the
// options tab "Systemfehler" (ignore list and shortcut folders). The run itself is the widget-free
// TScanSession; this page shows it and keeps what outlives a run (levels, statistics, lists).
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

#include "frame_api/main_page.h"
#include "frame_api/scanner_host.h"
#include "regscan/scan_categories.h"
#include "regscan/scan_session.h"
#include "regscan/reg_backup.h"
#include "regscan/repair_run.h"
#include "regscan/restore_point.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;

namespace vx::app {

class TRegQuarantineView;
class TScanResultView;

class TRegistryCleanerPage : public TMainPage, private vx::regscan::IScanDisplay {
    Q_OBJECT
public:
    TRegistryCleanerPage(IMainFrame& frame, IRegScanHost& host, QWidget* parent = nullptr);
    ~TRegistryCleanerPage() override;

    // ---- levels and the category grid ----
    int FRookieBitField = 0;
    int FExperiencedBitField = 0;
    int FExpertBitField = 0;
    int FUserDefinedBitField = -1;
    void SetUserLevelMasks();
    int GetRegScanLevel() const;
    void SetRegScanLevel(int Level);
    void ApplyRegScanMode();
    int GetSelectedCategoryMask() const;
    void SetSelectedCategoryMask(int Mask);
    bool HasCheckedRow() const;
    bool CategoryGridFilled() const;
    void FillCategoryGrid();
    // The category a grid row runs (-1: none).
    int RowCategory(int Row) const;

    bool FAnalyseFinished = false;
    bool FRegScanIgnoreListChanged = false;
    bool FShortCutChanged = false;
    QString FCurrentRegScanProfile;

    // HKEY_CURRENT_USER "\Software\Vellumtrex\Quillmark\General" "Create RP" = 1 or 0: create a
    // restore point before a repair. False when the value could not be written.
    static bool WriteCreateRestorePoint(bool Enabled);

    void LoadLanguageStrings();
    const vx::regscan::TScanTexts& Texts() const { return texts_; }

    // ---- ignore list and shortcut folders (tab "Systemfehler") ----
    void LoadRegScanIgnoreList();
    // False: nothing was saved (no settings file, or it could not be written).
    bool SaveRegScanIgnoreList(bool KeepMemoryList);
    void AddRegScanIgnoreEntry(const QString& KeyPath, const QString& ValueName);
    bool IsInIgnoreListView(const QString& KeyPath, const QString& ValueName) const;
    void LoadShortcutDirList();
    bool SaveShortcutDirList();
    // The active ignore list the scan tests (FIgnoreList).
    const QStringList& IgnoreList() const { return session_->FIgnoreList; }

    // ---- statistics ----
    vx::regscan::TScanStatistics Statistics;
    void LoadStatistics();
    bool SaveStatistics();
    void ShowStatistics();
    void AddSessionCounters(bool Repair);
    // The home page's reset of the statistics.
    void ResetStatistics();

    // ---- the run ----
    void SetApplicationStatus(int Status);
    int ApplicationStatus() const { return FApplicationstatus; }
    void RunRegistryScan(bool AutoRepair, bool FromProfile, const QString& ProfileFile);
    void btnStartScanClick();
    void btnResetClick();
    void LoadRegScanProfile(const QString& FileName);
    void btnLoadRegistryScannerProfilClick();
    void btnSaveRegistryScannerProfilClick();
    int OverallErrors() const { return session_->OverallErrors(); }
    vx::regscan::TScanSession& Session() { return *session_; }
    // The checks a run uses; tests put their own in.
    vx::regscan::TCheckTable Checks = vx::regscan::LandedChecks();
    // The repair of the ticked findings (a task's scan repairs by itself); until the repair
    // comes, it says in the logbook that it is not available.
    std::function<void(bool WithoutQuestion)> RepairSelectedErrors;
    // The file dialogs of the profile buttons; tests answer them.
    std::function<QString(bool Save)> ProfileFileDialog;
    // The folder dialog of "+"; tests answer it.
    std::function<QString()> ShortcutFolderDialog;
    // Shows a tab of the options page, with "Zurück" leading here; the frame sets it.
    std::function<void(const QString& TabName)> OpenSettingsTab;

    // ---- registry backup, repair and quarantine (registry_cleaner_repair_page.cpp) ----
    void LoadRegistryBackup(const QString& UserDataFolder);
    bool SaveRegistryBackup(const QString& UserDataFolder) const;
    // The document's text; empty when no readable backup is kept.
    QByteArray RegistryBackupDocument() const;
    vx::regscan::TRegBackup& RegistryBackup() { return *backup_; }
    void btnRepairClick();
    vx::regscan::TRepairRun& Repairer() { return *repairer_; }
    vx::regscan::TRestorePointMaker& RestorePointMaker() { return *restorePointMaker_; }
    // The panel of the options tab "tsRegScanQuarantine".
    TRegQuarantineView* QuarantineView = nullptr;
    TScanResultView* ResultView = nullptr;

    void ApplySettings(const TQuillmarkSettings& settings) override;
    void CollectSettings(TQuillmarkSettings& settings) const override;

    // ---- controls ----
    QWidget* pnlRegScanToolbar = nullptr;
    QPushButton* btnRegScanRookie = nullptr;
    QPushButton* btnRegScanAdvanced = nullptr;
    QPushButton* btnRegScanExpert = nullptr;
    QPushButton* btnStartScan = nullptr;
    QPushButton* btnLoadRegistryScannerProfil = nullptr;
    QPushButton* btnSaveRegistryScannerProfil = nullptr;
    QStackedWidget* pnlPages = nullptr;
    QWidget* pnlSelectScanSubject = nullptr;
    QLabel* lblSelectScanSubject = nullptr;
    QTableView* gridScanRegItems = nullptr;
    QLabel* imgScanDescription = nullptr;
    QLabel* lblScanDescription = nullptr;
    QLabel* hlblSettingsRegScanner = nullptr;
    QLabel* hlblSettingsQuarantineRegScanner = nullptr;
    QWidget* pnlScanProgressAndSummary = nullptr;
    QLabel* stScanSummary = nullptr;
    QLabel* lblCurrentAktionInfo = nullptr;
    QLabel* lblProblemProgress = nullptr;
    QProgressBar* Progress = nullptr;
    QProgressBar* progressoverall = nullptr;
    QLabel* lblPercentageDone = nullptr;
    QLabel* lblTimeRemaining = nullptr;
    QLabel* lblStopper = nullptr;
    QTableView* gridSummary = nullptr;
    QPushButton* btnShowScanDetails = nullptr;
    QPushButton* btnRepair = nullptr;
    QPushButton* btnReset = nullptr;
    QWidget* pnlScanningResultDetails = nullptr;
    QLabel* lblDetailHeader = nullptr;
    QLabel* lblGridScanResultFiltered = nullptr;
    QTableView* gridScanResult = nullptr;
    QPushButton* btnBackToSummary = nullptr;
    // The panel of the options tab "tsRegScan".
    QWidget* pnlRegScanSettings = nullptr;
    QTreeWidget* lvIgnoreKeys = nullptr;
    QLineEdit* edtRegKey = nullptr;
    QLineEdit* edtRegValue = nullptr;
    QPushButton* btnAddToRegScanIgnoreList = nullptr;
    QListWidget* lvShortcuts = nullptr;
    QPushButton* btnAddShortCutDir = nullptr;
    QPushButton* btnDelShortCutDir = nullptr;

    vx::regscan::TMarkupGridModel* CategoryModel() const { return categoryModel_; }

protected:
    // However the page was reached (also by an elevated restart), it never shows an empty grid.
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void buildSelection();
    void buildProgress();
    void buildDetails();
    void buildSettingsPanel();
    void categoryCheckBoxClicked(int Row);
    void selectCategoryCell(int Row);
    void updateIgnoreAddButton();
    void showScanButtonsAfterRun();
    // btnRepair stands in the summary's row of buttons, or in the details' row while they show.
    void placeRepairButton(bool Details);
    void openSettingsTab(bool Quarantine);
    QHBoxLayout* summaryButtons_ = nullptr;
    QHBoxLayout* detailButtons_ = nullptr;

    // IScanDisplay
    void Log(const QString& Msg, int ImageIndex, const QString& Detail, bool WithDetail,
             bool WithTimestamp, int Kind) override;
    // Lets the window handle its events at most every kPumpIntervalMs: often enough to repaint
    // and take a click on "Abbruch", seldom enough that a run of 30,000 findings is not spent
    // laying the window out.
    void PumpEvents() override;
    static constexpr int kPumpIntervalMs = 20;
    QElapsedTimer pumped_;
    void SetProgressPositions(double Position, double OverallPosition) override;
    double OverallPosition() const override;
    void ShowProgressTexts(const QString& Percentage, const QString& TimeRemaining,
                           const QString& Stopper) override;
    QString RemainingTimeText(double Percent) override;
    void ShowScanInfoTexts(const QString& Summary, const QString& ActionInfo,
                           const QString& Problem) override;
    void OverallErrorsChanged(int Value) override;
    void SelectCategoryRow(int Row) override;

    IRegScanHost& host_;
    vx::regscan::TScanTexts texts_;
    std::unique_ptr<vx::regscan::TScanSession> session_;
    vx::regscan::TMarkupGridModel* categoryModel_ = nullptr;
    int FApplicationstatus = vx::regscan::asStart;
    // Repair, backup and quarantine.
    void setupRepair();
    void runRepair(bool AutoRepair);
    // Writes RegBackup.xml on a worker while the window goes on handling its events: a backup of
    // thousands of findings takes longer to write than the window may stand still.
    bool saveBackupLive();
    std::unique_ptr<vx::regscan::TRegBackup> backup_;
    std::unique_ptr<vx::regscan::TRepairRun> repairer_;
    std::unique_ptr<vx::regscan::TRestorePointMaker> restorePointMaker_;
    QString backupFolder_;
};

}  // namespace vx::app
