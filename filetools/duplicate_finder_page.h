#pragma once
// The duplicate finder (page 7): the checked folders of tvDuplicateFinder are walked on a worker
// thread, filtered by the file types and ignore lists, and compared on worker threads while the
// page keeps the window answering; the groups of identical files fill ogDFSearchResult and
// lblDFResult shows what removing the copies would free.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "frame_api/main_page.h"
#include "filetools/file_pages_frame.h"
#include "filetools/scan_masks.h"

class QCheckBox;
class QLabel;
class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QTreeWidgetItem;
class QPushButton;
class QSplitter;
class QTreeView;
class QWidget;

namespace vx::filetools {
class TCheckedFolderModel;
class TDuplicateResultView;
}  // namespace vx::filetools

namespace vx::app {

struct TCancelFlags;

class TDuplicateFinderPage : public TMainPage {
    Q_OBJECT
  public:
    TDuplicateFinderPage(IMainFrame& frame, vx::filetools::IFilePagesFrame& tools,
                         TCancelFlags& flags, QWidget* parent = nullptr);
    ~TDuplicateFinderPage() override;

    void ApplySettings(const TQuillmarkSettings& Settings) override;
    void CollectSettings(TQuillmarkSettings& Settings) const override;

    // ---- services of the frame ----
    // The file types from "dupfinderextensions.bin" in the program folder (or Folder).
    void LoadDuplicateFinderGroups(const QString& Folder = QString());
    // Asks a running comparison to stop (program end); the analysis ends at its next poll.
    void Stop();
    bool Comparing() const { return FDFComparing; }
    void FreeDuplicateFinderLists();
    // lblCurrentAktionInfo.
    void SetCurrentActionInfo(const QString& Text) { tools_.ShowCurrentActionInfo(Text); }
    // The analysis mode (0 to 3); mode 3 adds the own masks of edtUserDefinedExtensions.
    int GetDupFinderMode() const { return FDupFinderMode; }
    QString FDupUserDefinedSelection;
    // The folder tree's roots; by default the home folder and the file system's root.
    void SetTreeRoots(const QStringList& Roots);

    // ---- handlers ----
    void btnDFExecuteClick();
    void tvDuplicatefinderGetSelectedIndex();
    // Mode, file types and labels (duplicate_finder_commands_page.cpp).
    void ApplyDupFinderLevel(int Level);
    // Presses the mode's button and applies the mode; a mode outside 0..3 changes nothing.
    void SetDupFinderMode(int Mode);
    // The settings load's name for it.
    void SetDupFinderLevelButton(int Level) { SetDupFinderMode(Level); }
    void StoreUserDefinedExtensionSelection();
    void SetAllExtensionChecks(int How);  // 0 none, 1 all, 2 invert; mode 3 only
    void btnInteligentSelectionClick();
    void btnDFDeselectallClick();
    void btnDFDeleteSelectedClick();
    void ogDFSearchResultCheckBoxClick(QTreeWidgetItem* Item);
    void ZeigeDateiimDateimanagerClick();
    // The folder tree's menu: "Zeige Verzeichnis ..." is enabled exactly when the tree's selected
    // folder exists; it opens that folder in the file manager's folder tree.
    void pmDuplicatFinderTreePopup();
    void miShowDirectoryClick();
    void IgnoriereknftigDateiClick();
    void IgnoriereknftigPfadClick();
    bool AddToDupIgnoreFiles(const QString& FileName);
    bool AddToDupIgnorePaths(const QString& Path);
    void paramDaysQuarantineEditDone();
    bool IsQuarantineViewerRunning() const;
    void HTMLabel5AnchorClick();
    // "Einstellungen..." and the settings tab's way back.
    void HTMLabel9AnchorClick();
    void hlblGotoDupFinderAnchorClick();
    // Shows a tab of the settings page; the frame sets it.
    std::function<void(const QString& TabName)> OpenSettingsTab;
    // Whether a file may be picked by the intelligent selection; by default ClassifyProtectedFile
    // gives no kind and the frame does not place it in an important folder.
    std::function<bool(const QString& Path)> OrdinaryFile;
    // The folder of the quarantine viewer program; by default the program folder.
    QString ProgramFolder;

    // ---- state ----
    int64_t FBytesToSave = 0;
    int64_t FCurrentBytesSaved = 0;
    int FOldDFSelectPathPanelWidth = 0;
    QString FDuplicateFinderLevelString;
    int FDupFinderMode = 0;
    // Worker threads of the comparison (0: one per processor); after each run of equal sizes the
    // hook runs on the worker that compared it.
    int CompareThreads = 0;
    std::function<void(int64_t Size)> OnCompareRunDone;

    // ---- controls ----
    QSplitter* splDuplicateFinder = nullptr;
    QWidget* pnlDFSelectPathes = nullptr;
    QTreeView* tvDuplicateFinder = nullptr;
    QPushButton* btnDFExecute = nullptr;
    vx::filetools::TDuplicateResultView* ogDFSearchResult = nullptr;
    QLabel* lblDFResult = nullptr;
    QLabel* lblDFCurrentBytesSaved = nullptr;
    QPushButton* btnInteligentSelection = nullptr;
    QPushButton* btnDFDeselectall = nullptr;
    QPushButton* btnDFDeleteSelected = nullptr;
    QListWidget* clbDuplikatFinderExtensions = nullptr;
    QLineEdit* edtUserDefinedExtensions = nullptr;
    QCheckBox* cbDFIdenticalName = nullptr;
    QListWidget* lbDFIgnorePath = nullptr;
    QListWidget* lbDFIgnoreFile = nullptr;
    QPushButton* btnDubFinderSimple = nullptr;
    QPushButton* btnDupFinderNormal = nullptr;
    QPushButton* btnDupFinderAdvanced_ = nullptr;
    QPushButton* btnDupFinderUserDefined = nullptr;
    QCheckBox* cbDFQuarantaeneActive = nullptr;
    QLineEdit* edtDFQuarantaeneActive = nullptr;
    QCheckBox* cbDFSecureDeleteDuplicats = nullptr;
    QLineEdit* paramDaysQuarantine = nullptr;
    QLabel* lblDFModus = nullptr;
    QLabel* lblDFQuarantine = nullptr;
    QLabel* lblDFDeletionMethod = nullptr;
    QMenu* pmDFErgebnisliste = nullptr;
    QMenu* pmDuplicatFinderTree = nullptr;
    QAction* miShowDirectory = nullptr;  // "Zeige Verzeichnis ..."

    // The quarantine options and ignore lists, shown on the settings tab.
    QWidget* pnlDFSettings = nullptr;
    vx::filetools::TCheckedFolderModel& FolderModel() { return *folders_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void buildCommandControls(QWidget* Left, QWidget* Right);
    void showSavings();
    void showRemovalLabels();
    QTreeWidgetItem* firstSelectedItem() const;
    // The full path of the tree's selected folder; empty without one.
    QString selectedTreeFolder() const;
    QString maskText() const;
    // Collection, filtering and comparison; returns early after a cancel or an empty walk.
    void runAnalysis(const vx::filetools::TMultiMasks& Masks);
    void pump();
    void endAnalysis();
    void collapseFolderPanel();
    void restoreFolderPanel();
    void setExtensionChecks(int Level);
    bool compareStopRequested() const;

    vx::filetools::IFilePagesFrame& tools_;
    TCancelFlags& flags_;
    vx::filetools::TCheckedFolderModel* folders_ = nullptr;
    bool treeFilled_ = false;
    bool stopped_ = false;
    std::atomic<bool> FDFComparing{false};
    // What the workers test: set by "Abbruch", Stop() or the end of the program.
    // Shared with the stop registered among the frame's scanner stops, which may outlive the page.
    std::shared_ptr<std::atomic<bool>> stopWorkers_;
    std::thread worker_;
};

}  // namespace vx::app
