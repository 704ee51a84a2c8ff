#pragma once
// The drive-usage page (page 8): a root folder is analysed off the main thread into a folder tree
// whose nodes carry the files, sub-folders and bytes below them; a bar chart of the selected
// node's space; the 100 largest files; shredding from the chart and from the Top-100 list.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>

#include "frame_api/main_page.h"
#include "filetools/file_pages_frame.h"
#include "filetools/folder_info.h"
#include "filetools/protected_file_dialog.h"
#include "filetools/treesize_frame.h"
#include "filetools/usage_chart_entries.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::app {

class TTreesizeChartView;
class TTop100Grid;

class TTreesizePage : public TMainPage {
    Q_OBJECT
public:
    TTreesizePage(IMainFrame& frame, vx::filetools::IFilePagesFrame& tools, vx::filetools::ITreesizeFrame& usage,
                  QWidget* parent = nullptr);
    ~TTreesizePage() override;

    // Title line and legend of the chart, given at start-up.
    void InitDriveUsageChart();
    // Moves the selection of the drive-usage tree by Delta nodes (mouse back and forward).
    void MoveTreeSelection(int Delta);

    // ---- controls ----
    QLineEdit* ledRootfolder = nullptr;
    QToolButton* ledRootfolderButton = nullptr;
    QPushButton* btnAnalyze = nullptr;
    QLabel* Label4 = nullptr;
    QWidget* pnlTree = nullptr;
    QTreeWidget* tvTSTree = nullptr;
    QLabel* lblSelectedFolder = nullptr;
    QTabWidget* FspcDiagramm = nullptr;
    QWidget* tsFSDiagramm = nullptr;
    QWidget* tsFSTop100 = nullptr;
    QLabel* stSizeBytes = nullptr;
    QLabel* FSstFile = nullptr;
    QLabel* FSstFolders = nullptr;
    TTreesizeChartView* Chart = nullptr;
    QMenu* pmChart = nullptr;
    QAction* acChartDelete = nullptr;  // "Löschen"
    QAction* acChartShow = nullptr;    // "Zeige im Dateimanager ..."
    QMenu* pmFolderSize = nullptr;
    QPushButton* btnFSDeleteSelectedTop100 = nullptr;
    TTop100Grid* sgTop100 = nullptr;
    QMenu* pmTop100 = nullptr;

    // ---- state ----
    QString FRootFolder;
    // After an analysis: the bare full paths of the largest files, smallest first.
    QStringList FTop100;
    vx::filetools::TFolderInfo* RootInfo() const { return root_.get(); }
    vx::filetools::TFolderInfo* FChartCurrentSelected = nullptr;
    vx::filetools::TFolderInfo* NodeOf(const QTreeWidgetItem* Item) const;
    QTreeWidgetItem* ItemOf(const vx::filetools::TFolderInfo* Node) const;
    // The chart entry the chart menu was opened for.
    vx::filetools::TChartEntry ChartMenuEntry;

    // ---- dialogs; tests replace them ----
    std::function<QString(const QString& Start)> ChooseFolder;
    std::function<int(const vx::filetools::TProtectedFileQuestion&)> AskProtectedFile;

public slots:
    void SetRootFolder(const QString& Folder);
    void btnAnalyzeClick();

public:
    // ---- handlers ----
    void ledRootfolderEnter();
    void ledRootfolderRightButtonClick();
    void Label4AnchorClick();
    void tvTSTreeChange();
    void ShowNodeChart(vx::filetools::TFolderInfo* Node);
    void ChartClickEntry(int Index);
    void ChartClickBackground();
    // Prepares pmChart for entry Index; false (no menu) when there is none.
    bool PrepareChartMenu(int Index, bool FromLegend);
    void Lschen2Click();
    void ZeigeimDateimanager1Click();
    void ZeigeinDateimanager1Click();
    void btnFSDeleteSelectedTop100Click();
    void AusListeentfernen1Click();
    void Listeleeren2Click();
    void ImDateimanagerzeigen1Click();

protected:
    void FirstShown() override;

private:
    void buildControls();
    void showFigures(const vx::filetools::TFolderInfo* Node);
    void clearTree();
    void fillTree();
    void fillTop100(const QStringList& Paths);
    void dropItem(vx::filetools::TFolderInfo* Node);
    void logFrame(const QString& Text);
    // The action frame of the two shredding commands around Body.
    void runShredAction(const std::function<void()>& Body);

    vx::filetools::IFilePagesFrame& tools_;
    vx::filetools::ITreesizeFrame& usage_;
    std::unique_ptr<vx::filetools::TFolderInfo> root_;
    std::unordered_map<const vx::filetools::TFolderInfo*, QTreeWidgetItem*> items_;
    int treeWidth_ = 220;
};

}  // namespace vx::app
