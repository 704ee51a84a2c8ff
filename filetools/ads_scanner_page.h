#pragma once
// The hidden-data page (page 9): the files below the checked folders are collected on a worker
// thread, filtered on the main thread, and their named streams listed in sgADSFiles; streams are
// viewed, ignored from then on, or wiped.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "frame_api/main_page.h"
#include "filetools/file_pages_frame.h"
#include "filetools/stream_scan.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTreeView;
class QWidget;

namespace vx::filetools {
class TCheckedFolderModel;
}

namespace vx::app {

struct TCancelFlags;

class TADSScannerPage : public TMainPage {
    Q_OBJECT
  public:
    TADSScannerPage(IMainFrame& frame, vx::filetools::IFilePagesFrame& tools, TCancelFlags& flags,
                    QWidget* parent = nullptr);
    ~TADSScannerPage() override;

    void ApplySettings(const TQuillmarkSettings& Settings) override;
    void CollectSettings(TQuillmarkSettings& Settings) const override;

    void Stop();
    bool Scanning() const { return FADSSCanning; }
    void FreeStreamScannerLists() {}
    void SetTreeRoots(const QStringList& Roots);

    // ---- handlers ----
    void btnStartADSScanClick();
    void btnDeleteADSStreamsClick();
    void DeleteADSStreamClick();
    void btnUnselectADSClick();
    void edtNarrowADSFilesChange();
    bool OpenStreamViewer(int Row, bool Modal = true);
    bool AddToADSIgnorePaths(const QString& Path);
    bool AddToADSIgnoreFiles(const QString& FileName);
    bool AddToADSIgnoreStreams(const QString& Name);
    int CountCheckedRows() const;
    // The header's check box: every row takes its new state.
    void sgADSFilesCheckBoxClick(bool Checked);
    // "Einstellungen..." and the settings tab's way back.
    void HTMLabel10AnchorClick();
    void hlblGotoADSStreamAnchorClick();
    // Shows a tab of the settings page; the frame sets it.
    std::function<void(const QString& TabName)> OpenSettingsTab;

    // ---- controls ----
    QTreeView* vetADSScanner = nullptr;
    QWidget* pnlADSSelectPathes = nullptr;
    QPushButton* btnStartADSScan = nullptr;
    QPushButton* btnDeleteADSStreams = nullptr;
    QPushButton* btnUnselectADS = nullptr;
    QLineEdit* edtNarrowADSFiles = nullptr;
    QLabel* lblADSResult = nullptr;
    QTableWidget* sgADSFiles = nullptr;
    QListWidget* lbADSIgnorePath = nullptr;
    QListWidget* lbADSIgnoreFile = nullptr;
    QListWidget* lbADSIgnoreStreamNames = nullptr;
    QLineEdit* edtADSUserDefinedExtensions = nullptr;
    // The masks and ignore lists, shown on the settings tab.
    QWidget* pnlADSSettings = nullptr;
    vx::filetools::TCheckedFolderModel& FolderModel() { return *folders_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildControls();
    void runScan(const vx::filetools::StreamFilter& Filter);
    void addRow(const vx::filetools::StreamRow& Row);
    bool wipeRow(int Row);
    // The frame around a wipe: busy, progress and the logbook's start and end lines.
    void runWipe(const std::function<void()>& Wipe);
    void updateDeleteButton();
    void showHeaderCheck();
    void pump();
    vx::filetools::StreamFilter filter() const;

    vx::filetools::IFilePagesFrame& tools_;
    TCancelFlags& flags_;
    vx::filetools::TCheckedFolderModel* folders_ = nullptr;
    bool treeFilled_ = false;
    bool headerChecked_ = false;
    std::atomic<bool> FADSSCanning{false};
    std::shared_ptr<std::atomic<bool>> stopWorker_;
    std::thread worker_;
};

}  // namespace vx::app
