#pragma once
// The directories page (page 6): folder entries with masks kept as "*.fld" profiles, the files of
// the ticked entries (or of the temporary folder) in a grid with check boxes, narrowing of the
// ticks by a search text, and the shredding of the ticked rows.
#include <QString>
#include <QStringList>

#include <functional>

#include "frame_api/main_page.h"
#include "filetools/file_pages_frame.h"
#include "filetools/folder_list.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTableView;

namespace vx::filetools {
class TFileGridModel;
}

namespace vx::app {

class TDirectoriesPage : public TMainPage {
    Q_OBJECT
public:
    TDirectoriesPage(IMainFrame& frame, vx::filetools::IFilePagesFrame& tools, QWidget* parent = nullptr);
    ~TDirectoriesPage() override;

    void ApplySettings(const TQuillmarkSettings& Settings) override;
    void CollectSettings(TQuillmarkSettings& Settings) const override;

    // ---- services of the frame ----
    // False when the file does not exist; raises (vx::filetools::EFolderListError, ...) when it
    // cannot be read whole, with the entries read so far in the list.
    bool LoadFolderList(const QString& FileName);
    void SaveFolderList(const QString& FileName);
    QStringList GetCheckedDirectoryList() const;
    void FillFileGrid(const QStringList& Files);
    qint64 GetCheckedDirSearchSize() const;
    QString FLastPathList;

    // The folder list as entries (text and tick).
    vx::filetools::TFolderEntries Entries() const;
    void SetEntries(const vx::filetools::TFolderEntries& List);
    vx::filetools::TFileGridModel& Grid() { return *grid_; }

    // ---- dialogs; tests replace them ----
    // Folder chooser: the chosen folder, empty when cancelled.
    std::function<QString(const QString& Start, const QString& Title, const QString& Label)> ChooseFolder;
    // Mask dialog: false when not confirmed with OK.
    std::function<bool(QString& Masks)> AskMasks;
    // Subfolder question: true for Yes.
    std::function<bool()> AskSubfolders;
    // File dialogs: the file, empty when cancelled.
    std::function<QString()> ChooseOpenFile;
    std::function<QString()> ChooseSaveFile;

    // ---- handlers ----
    void btnAddClick();
    void btnEditFilterClick();
    void btnDeleteClick();
    void btnCheckClick();
    void btnUncheckClick();
    void btnLoadClick();
    void btnSaveClick();
    void btnToListClick();
    void btnTo1AnchorClick();
    void btnTempFilesClick();
    void btnShredderListeClick();
    void clbFoldersMouseMove(QListWidgetItem* Item);
    void MenuItem1Click() { btnDeleteClick(); }
    void sgDIRSearchResultCheckBoxChange();
    void sgDIRSearchResultCheckBoxClick(bool Checked);
    void edtNarrowDirSearchChange();
    void pmPathFilesPopup();
    void AusListeentfernenClick();
    void Listeleeren1Click();
    void ZeigeimDateimanager2Click();
    // Step 13: the size label and the shred button after a change.
    void UpdateListedSize(bool EmptyGridClearsLabel);

    // ---- controls ----
    QListWidget* clbFolders = nullptr;
    QLabel* lblPathInfo = nullptr;
    QPushButton* btnCheck = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnUncheck = nullptr;
    QPushButton* btnEditFilter = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnToList = nullptr;
    QMenu* pmPathList = nullptr;
    QAction* MenuItem1 = nullptr;
    QTableView* sgDIRSearchResult = nullptr;
    QMenu* pmPathFiles = nullptr;
    QAction* AusListeentfernen = nullptr;
    QAction* Listeleeren1 = nullptr;
    QAction* ZeigeimDateimanager2 = nullptr;
    QPushButton* btnShredderListe = nullptr;
    QPushButton* btnTempFiles = nullptr;
    QLabel* btnTo1 = nullptr;
    QLineEdit* edtNarrowDirSearch = nullptr;
    QLabel* lblListedSize = nullptr;
    // Search box colour: 0 grey (empty), 1 green, 2 red.
    int NarrowState() const { return narrowState_; }

private:
    void buildControls();
    void appendEntry(const QString& Text, bool Checked);
    // Mask dialog and subfolder question after a folder was chosen; empty when cancelled.
    QString askEntry(const QString& Folder, const QString& Masks);
    void setListedSizeText(qint64 Size, bool ShortUnits);

    vx::filetools::IFilePagesFrame& tools_;
    vx::filetools::TFileGridModel* grid_ = nullptr;
    bool headerChecked_ = true;
    int narrowState_ = 0;
};

}  // namespace vx::app
