#pragma once
// The file-manager page (page 1): a folder tree and a file list over the file system, a path box
// with its history, and the shredder list that files reach by drop, by "Zur Merkliste" and by the
// search box, shredded in one run.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include "frame_api/main_page.h"
#include "filetools/file_pages_frame.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QToolButton;
class QTreeView;
class QAction;
class QModelIndex;

namespace vx::filetools {
class TBaseScanner;
class TShredderListModel;
class TShredderListView;
}  // namespace vx::filetools

namespace vx::ui {
class TEntryIconProvider;
}

namespace vx::app {

class TExplorerPage : public TMainPage {
    Q_OBJECT
public:
    TExplorerPage(IMainFrame& frame, vx::filetools::IFilePagesFrame& tools, QWidget* parent = nullptr);
    ~TExplorerPage() override;

    void InitStartState() override;
    void ApplySettings(const TQuillmarkSettings& Settings) override;
    void CollectSettings(TQuillmarkSettings& Settings) const override;

    // ---- the folder shown by tree, list and path box ----
    QString CurrentFolder() const { return currentFolder_; }
    // False when Folder is no existing folder.
    bool OpenFolder(const QString& Folder, bool AddToHistory = true);
    // The items ExplorerList shows, in list order: folders first, then files, by name.
    QStringList ShownItems() const;
    // Folder and file name shown; Part of the frame's services (nothing for a missing folder).
    void ShowFolderInExplorer(const QString& Folder, const QString& FileName, bool SwitchPage);
    // Mount roots of removable, network and optical drives are never shown.
    bool IsHiddenDriveRoot(const QString& Path) const;

    // ---- handlers ----
    void cbFilterTextChange();
    void lblPathClick();
    void lblPathMouseDown(Qt::MouseButton Button);
    void ExplorerTreeChange();
    void ExplorerListSelectItem();
    void lbAutoShredderClick();
    void lbAutoShredderDblClick();
    void lbAutoShredderKeyUp();
    void btnErhaltenClick();
    void pmExplorerTreePopup(bool TreeHasFocus);
    void AnalysiereVerzeichnis1Click();
    void MenuItem2Click();
    void SichereLschzone1Click();
    void DropFileTargetDrop(const QStringList& Paths);
    void btnToShredderListClick();
    void btnErase_Click();
    void SearchBox1Change();
    void SearchBox1InvokeSearch();

    // ---- controls ----
    QComboBox* JamShellCombo1 = nullptr;
    QToolButton* btnHistoryBack = nullptr;
    QToolButton* btnHistoryForward = nullptr;
    QToolButton* btnHistoryUp = nullptr;
    QToolButton* btnHistoryRecent = nullptr;  // "Zuletzt verwendete Speicherorte"
    QTreeView* ExplorerTree = nullptr;
    QTreeView* ExplorerList = nullptr;
    QLineEdit* SearchBox1 = nullptr;
    QLabel* lblPath = nullptr;
    QLabel* lblFilter = nullptr;
    QComboBox* cbFilterText = nullptr;
    QCheckBox* cbRekursiveAdd = nullptr;
    QPushButton* btnToShredderList = nullptr;
    QPushButton* btnErase = nullptr;
    QPushButton* btnErhalten = nullptr;
    QLabel* lblA = nullptr;
    QCheckBox* cbAuto = nullptr;
    QLabel* lblAuto = nullptr;  // the check box's caption (rich text)
    vx::filetools::TShredderListView* lbAutoShredder = nullptr;
    QLabel* elblPath = nullptr;
    QMenu* pmExplorerTree = nullptr;
    QAction* AnalysiereVerzeichnis1 = nullptr;
    QAction* SichereLschzone1 = nullptr;
    QMenu* pmShellCombo = nullptr;
    QAction* MenuItem2 = nullptr;
    vx::filetools::TBaseScanner* scanner = nullptr;

    // The path the context menus act on (the tree's selected folder or the list's selected item).
    QString SelectedTreeFolder() const;
    QString SelectedListPath() const;
    // Search box colour: 0 normal, 1 green (found), 2 red (not found).
    int SearchState() const { return searchState_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void FirstShown() override;

private:
    void buildControls();
    void buildBrowsing();
    void prepareModel(QFileSystemModel& Model);
    void connectHandlers();
    vx::filetools::TShredderListModel& list();
    void addPath(const QString& Path);
    void setButtonsEnabled(bool Enabled);
    void refreshHiddenRoots();
    void refreshHistoryButtons();
    void refreshExplorerList();
    void setElidedPath(const QString& Path);
    void pump(int Ms = 0);
    // The access step of "Zur Merkliste": File joins the list; without administrator rights a
    // file that fails the access test is collected as well.
    void accessStep(const QString& File, QStringList& NoAccess);
    // Logs the files without access and asks whether the rest stays; true for Yes.
    bool askAboutNoAccess(const QStringList& NoAccess);
    bool confirmAutoShred();
    // The dropped folders whose scan completed and left no file in the list: asked, then each
    // removed where it is empty, bottom up; what stays is logged.
    void offerEmptyFolderRemoval(const QStringList& Folders);
    QModelIndex listIndexOf(const QString& Path) const;
    void scannerFileFound(const QString& Name, const QString& Folder);

    vx::filetools::IFilePagesFrame& tools_;
    std::unique_ptr<vx::ui::TEntryIconProvider> icons_;
    QFileSystemModel* treeModel_ = nullptr;
    QFileSystemModel* listModel_ = nullptr;
    QSortFilterProxyModel* treeProxy_ = nullptr;
    QSortFilterProxyModel* listProxy_ = nullptr;
    QString currentFolder_;
    QStringList back_, forward_, recent_;
    QSet<QString> hiddenRoots_;
    QString elidedSource_;
    bool listBound_ = false;
    int analyseTag_ = 0;  // 1 tree, 2 list
    int searchState_ = 0;
};

}  // namespace vx::app
