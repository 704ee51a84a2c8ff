#pragma once
// The drives page (page 5): wipes of the free space, cluster tips and deleted names of the ticked
// drives or of whole partitions with a format afterwards, DBAN boot media, delete at restart for
// stubborn files, and the SSD tab (TRIM switch, RETRIM). The work itself is in drive_actions.h.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

#include "frame_api/main_page.h"
#include "filetools/drive_list.h"
#include "filetools/drives_page_host.h"
#include "filetools/trim_state.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vx::app {

class TDiskAndPartitionPage : public TMainPage {
    Q_OBJECT
public:
    TDiskAndPartitionPage(IMainFrame& frame, vx::filetools::IDrivesPageHost& host,
                          QWidget* parent = nullptr);

    void ApplySettings(const TQuillmarkSettings& s) override;
    void CollectSettings(TQuillmarkSettings& s) const override;

    // ---- the page's operations ----
    void RefreshDriveList(int Flag = 0);
    void UpdateDriveButtons();
    void UpdateVolumePageOptions();
    vx::filetools::TDriveRunResult RunDriveActions(bool WholePartition);
    // The ticked drive roots in list order.
    QStringList CheckedDrives() const;
    // Ticks the row of a drive root; false when the list has none.
    bool SetDriveChecked(const QString& Root, bool Checked);
    vx::filetools::TDriveTab ActiveDriveTab() const;
    QString ActiveTabName() const;
    void SelectTab(const QString& Name);

    // ---- handlers ----
    void btnFreispeicherClick();
    void btnPartitionClick();
    void cbFreespaceClick();
    void DriveListCheckStateChanged();
    void pcVolumesChange();
    void btnDBANBootCDClick();
    void btnDBANBootDiskClick();
    void btnSpecialFileClick();
    void hlblInfoDeletionMethodFreespaceClick();
    void hlblSeeAlsoPageFileAnchorClick(const QString& Anchor);
    void HTMLabelAnchorClick(const QString& Anchor);  // HTMLabel6, 7, 8
    void btnAnalyseSSDClick();
    void btnDeActivateTrimClick();
    void btnRetrimClick();

    // Stubborn files: the files chosen (tests replace the open dialog).
    std::function<QStringList()> ChooseStubbornFiles;
    // DBAN: the target folder (tests replace the folder chooser).
    std::function<QString()> ChooseDbanFolder;

    // ---- controls ----
    QTabWidget* pcVolumes = nullptr;
    QWidget *tsVolStructures = nullptr, *tsSSDFunktionen = nullptr, *tsVolDataPartitions = nullptr,
            *tsVolBootCD = nullptr, *tsVolFiles = nullptr;
    QCheckBox *cbFreespace = nullptr, *cbClustertips = nullptr, *cbDateinamen = nullptr;
    QCheckBox *cbRetrimSSD = nullptr, *cbShutDownSystem = nullptr;
    QPushButton *btnFreispeicher = nullptr, *btnPartition = nullptr, *btnDBANBootDisk = nullptr,
                *btnDBANBootCD = nullptr, *btnSpecialFile = nullptr;
    QPushButton *btnAnalyseSSD = nullptr, *btnDeActivateTrim = nullptr, *btnRetrim = nullptr;
    QLabel *hlblInfoDeletionMethodFreespace = nullptr, *hlblSeeAlsoPageFile = nullptr,
           *hlblMethodPartition = nullptr, *HTMLabel6 = nullptr, *HTMLabel7 = nullptr,
           *HTMLabel8 = nullptr;
    QLabel *Label5 = nullptr, *Label7 = nullptr, *Label16 = nullptr, *Label17 = nullptr,
           *Label18 = nullptr;
    QFrame *pnlRetrim = nullptr, *pnlClearPartition = nullptr;
    QGroupBox* pnlVolumeSelection = nullptr;
    QTreeWidget* DriveList = nullptr;
    QLabel* lblSpezialfunktionenHint = nullptr;

    static const QString RestingHintText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStructuresTab();
    void buildSsdTab();
    void buildPartitionsTab();
    void buildBootTab();
    void buildFilesTab();
    void buildHints();
    bool selectionComplete() const;
    // The TRIM state as the last analysis left it (the buttons' Tag values).
    void showTrimState(vx::filetools::TTrimState State);
    void runTrimTool(QPushButton* Clicked, const QStringList& Argv, QString* Output);

    vx::filetools::IDrivesPageHost& host_;
    std::map<QObject*, QString> hints_;
    bool filling_ = false;
};

}  // namespace vx::app
