// The directories page: the folder list and its profiles, the result grid and its shredding.
#include "filetools/directories_page.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "frame_api/settings_model.h"
#include "base/known_folders.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/ui/task_dialog.h"
#include "filetools/checked_grid.h"
#include "filetools/dropped_folders.h"
#include "filetools/file_grid_model.h"
#include "filetools/path_expansion.h"
#include "filetools/temp_files.h"
#include "platform/shell_folders.h"

namespace vx::app {

using namespace vx::filetools;

namespace {

const QString kStars = QString(39, QLatin1Char('*'));
const QString kCaption = QStringLiteral("Vellumtrex Rirozere");
const QString kSizeText = QStringLiteral("Durch Löschen werden %1 frei.");

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void colourText(QLineEdit* edit, const QColor& colour) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, colour);
    edit->setPalette(pal);
}

}  // namespace

TDirectoriesPage::TDirectoriesPage(IMainFrame& frame, IFilePagesFrame& tools, QWidget* parent)
    : TMainPage(frame, pgDirectories, parent), tools_(tools) {
    buildControls();
    ChooseFolder = [this](const QString& start, const QString& title, const QString&) {
        return QFileDialog::getExistingDirectory(this, title, start);
    };
    AskMasks = [this](QString& masks) {
        vx::ui::TTaskDialogTexts texts;
        texts.Title = QStringLiteral("Vellumtrex Rirozere Verzeichnisse");
        texts.Instruction = QStringLiteral("Dateimaske eingeben");
        texts.Content = QStringLiteral("Zu suchende Dateimaske");
        texts.ExpandedText = QStringLiteral(
            "Trennen Sie mehrere Dateimasken mit einem Strichpunkt (z.B. *.doc;*.xls)");
        texts.Footer = kCaption;
        vx::ui::TTaskDialog querydlg(this, texts, vx::ui::tIconName::inQuestion,
                                     vx::ui::dbOK | vx::ui::dbCancel, true);
        querydlg.setObjectName(QStringLiteral("querydlg"));
        querydlg.SetEditText(masks);
        if (querydlg.ShowModal() != vx::ui::mrOk) return false;
        masks = querydlg.EditText();
        return true;
    };
    AskSubfolders = [this] {
        vx::ui::TTaskDialogTexts texts;
        texts.Title = kCaption;
        texts.Instruction = QStringLiteral("Unterverzeichnisse");
        texts.Content = QStringLiteral("Sollen Unterverzeichnisse berücksichtigt werden?");
        texts.ExpandedText = QStringLiteral(
            "Falls Ja, sucht Vellumtrex Rirozere auch in Unterverzeichnissen nach Dateien.");
        vx::ui::TTaskDialog AskDialog(this, texts, vx::ui::tIconName::inQuestion,
                                      vx::ui::dbYes | vx::ui::dbNo);
        AskDialog.setObjectName(QStringLiteral("AskDialog"));
        return AskDialog.ShowModal() == vx::ui::mrYes;
    };
    const QString filter = QStringLiteral("Pfaddatei(*.fld);;Alle Dateien (*.*)");
    ChooseOpenFile = [this, filter] {
        QFileDialog dlg(this, QStringLiteral("Öffnen einer Verzeichnisliste"), QString(), filter);
        dlg.setDefaultSuffix(QStringLiteral("fld"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
    };
    ChooseSaveFile = [this] {
        QFileDialog dlg(this, QStringLiteral("Speichern einer Verzeichnisliste"), QString(),
                        QStringLiteral("Verzeichnisliste (*.fld);;Alle Dateien (*.*)"));
        dlg.setDefaultSuffix(QStringLiteral("fld"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
    };
}

TDirectoriesPage::~TDirectoriesPage() = default;

void TDirectoriesPage::buildControls() {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    clbFolders = new QListWidget(this);
    clbFolders->setObjectName(QStringLiteral("clbFolders"));
    clbFolders->setSelectionMode(QAbstractItemView::SingleSelection);
    clbFolders->setMouseTracking(true);
    clbFolders->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(clbFolders, 1);
    lblPathInfo = new QLabel(this);
    lblPathInfo->setObjectName(QStringLiteral("lblPathInfo"));
    left->addWidget(lblPathInfo);
    auto* note = new QLabel(QStringLiteral("Speichern Sie die Liste als Profil, damit sie beim nächsten Start und "
                                           "im Aufgabenplaner zur Verfügung steht."),
                            this);
    note->setWordWrap(true);
    left->addWidget(note);
    auto* buttons = new QGridLayout;
    auto button = [this, buttons](const char* name, const QString& text, int row, int col) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(text);
        buttons->addWidget(b, row, col);
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("Eintrag hinzufügen"), 0, 0);
    btnEditFilter = button("btnEditFilter", QStringLiteral("Eintrag bearbeiten"), 0, 1);
    btnDelete = button("btnDelete", QStringLiteral("Eintrag entfernen"), 0, 2);
    btnCheck = button("btnCheck", QStringLiteral("Alle markieren"), 1, 0);
    btnUncheck = button("btnUncheck", QStringLiteral("Markierung aufheben"), 1, 1);
    btnLoad = button("btnLoad", QStringLiteral("Verzeichnisliste laden"), 2, 0);
    btnSave = button("btnSave", QStringLiteral("Verzeichnisliste speichern"), 2, 1);
    btnToList = button("btnToList", QStringLiteral("Dateien aus Verzeichnissen im Profil in die Tabelle übertragen"),
                       3, 0);
    buttons->addWidget(btnToList, 3, 0, 1, 3);
    left->addLayout(buttons);
    layout->addLayout(left, 2);

    pmPathList = new QMenu(this);
    MenuItem1 = pmPathList->addAction(QStringLiteral("Aus Liste entfernen"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));

    auto* right = new QVBoxLayout;
    auto* bar = new QHBoxLayout;
    btnShredderListe = new QPushButton(QStringLiteral("Shreddern"), this);
    btnShredderListe->setObjectName(QStringLiteral("btnShredderListe"));
    btnShredderListe->setToolTip(QStringLiteral("Löscht die ausgewählten Einträge"));
    btnShredderListe->setEnabled(false);
    btnTempFiles = new QPushButton(QStringLiteral("Temporäre Dateien"), this);
    btnTempFiles->setObjectName(QStringLiteral("btnTempFiles"));
    btnTempFiles->setToolTip(QStringLiteral("Listet Dateien aus dem temporären Verzeichnis auf"));
    btnTo1 = new QLabel(QStringLiteral("<a href=\"temp\">Temporäres Verzeichnis</a>"), this);
    btnTo1->setObjectName(QStringLiteral("btnTo1"));
    btnTo1->setToolTip(QStringLiteral("Zur Verzeichnisliste"));
    edtNarrowDirSearch = new QLineEdit(this);
    edtNarrowDirSearch->setObjectName(QStringLiteral("edtNarrowDirSearch"));
    edtNarrowDirSearch->setPlaceholderText(QStringLiteral("Suchbegriff (Dateiname oder Teil des Namens)"));
    bar->addWidget(btnShredderListe);
    bar->addWidget(btnTempFiles);
    bar->addWidget(btnTo1);
    bar->addWidget(edtNarrowDirSearch, 1);
    right->addLayout(bar);
    grid_ = new TFileGridModel(this);
    sgDIRSearchResult = new QTableView(this);
    sgDIRSearchResult->setObjectName(QStringLiteral("sgDIRSearchResult"));
    sgDIRSearchResult->setModel(grid_);
    sgDIRSearchResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgDIRSearchResult->setContextMenuPolicy(Qt::CustomContextMenu);
    sgDIRSearchResult->verticalHeader()->hide();
    sgDIRSearchResult->setColumnWidth(0, 25);
    sgDIRSearchResult->setColumnWidth(1, 150);
    sgDIRSearchResult->setColumnWidth(2, 100);
    sgDIRSearchResult->setColumnWidth(3, 80);
    sgDIRSearchResult->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    sgDIRSearchResult->horizontalHeader()->setSectionsClickable(true);
    right->addWidget(sgDIRSearchResult, 1);
    lblListedSize = new QLabel(this);
    lblListedSize->setObjectName(QStringLiteral("lblListedSize"));
    right->addWidget(lblListedSize);
    layout->addLayout(right, 3);
    pmPathFiles = new QMenu(this);
    AusListeentfernen = pmPathFiles->addAction(QStringLiteral("Aus Liste entfernen"));
    Listeleeren1 = pmPathFiles->addAction(QStringLiteral("Liste leeren"));
    ZeigeimDateimanager2 = pmPathFiles->addAction(QStringLiteral("Zeige im Dateimanager ..."));

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEditFilter, &QPushButton::clicked, this, [this] { btnEditFilterClick(); });
    connect(clbFolders, &QListWidget::itemDoubleClicked, this, [this] { btnEditFilterClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    connect(btnCheck, &QPushButton::clicked, this, [this] { btnCheckClick(); });
    connect(btnUncheck, &QPushButton::clicked, this, [this] { btnUncheckClick(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnToList, &QPushButton::clicked, this, [this] { btnToListClick(); });
    connect(btnTo1, &QLabel::linkActivated, this, [this] { btnTo1AnchorClick(); });
    connect(btnTempFiles, &QPushButton::clicked, this, [this] { btnTempFilesClick(); });
    connect(btnShredderListe, &QPushButton::clicked, this, [this] { btnShredderListeClick(); });
    connect(clbFolders, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) { clbFoldersMouseMove(item); });
    connect(clbFolders, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmPathList->popup(clbFolders->viewport()->mapToGlobal(pos)); });
    connect(grid_, &TFileGridModel::checkChanged, this, [this] { sgDIRSearchResultCheckBoxChange(); });
    connect(sgDIRSearchResult->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == TFileGridModel::colCheck) {
            headerChecked_ = !headerChecked_;
            sgDIRSearchResultCheckBoxClick(headerChecked_);
        } else {
            grid_->sort(section, sgDIRSearchResult->horizontalHeader()->sortIndicatorOrder());
        }
    });
    connect(edtNarrowDirSearch, &QLineEdit::textChanged, this, [this] { edtNarrowDirSearchChange(); });
    connect(sgDIRSearchResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pmPathFilesPopup();
        pmPathFiles->popup(sgDIRSearchResult->viewport()->mapToGlobal(pos));
    });
    connect(AusListeentfernen, &QAction::triggered, this, [this] { AusListeentfernenClick(); });
    connect(Listeleeren1, &QAction::triggered, this, [this] { Listeleeren1Click(); });
    connect(ZeigeimDateimanager2, &QAction::triggered, this, [this] { ZeigeimDateimanager2Click(); });
}

void TDirectoriesPage::ApplySettings(const TQuillmarkSettings& Settings) {
    FLastPathList.clear();
    if (Settings.LastPathList.isEmpty()) return;
    try {
        if (LoadFolderList(Settings.LastPathList)) FLastPathList = Settings.LastPathList;
    } catch (const std::exception&) {
        // A profile that cannot be read is forgotten; what was read of it stays in the list.
    }
}

void TDirectoriesPage::CollectSettings(TQuillmarkSettings& Settings) const {
    Settings.LastPathList = FLastPathList;
}

// ---------------------------------------------------------------------------------------------
// Folder list

TFolderEntries TDirectoriesPage::Entries() const {
    TFolderEntries list;
    for (int i = 0; i < clbFolders->count(); ++i) {
        const QListWidgetItem* item = clbFolders->item(i);
        list.push_back({item->text(), item->checkState() == Qt::Checked});
    }
    return list;
}

void TDirectoriesPage::SetEntries(const TFolderEntries& List) {
    clbFolders->clear();
    for (const TFolderEntry& e : List) appendEntry(e.Text, e.Checked);
}

void TDirectoriesPage::appendEntry(const QString& Text, bool Checked) {
    auto* item = new QListWidgetItem(Text, clbFolders);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

bool TDirectoriesPage::LoadFolderList(const QString& FileName) {
    TFolderEntries list = Entries();
    struct Show {
        TDirectoriesPage& page;
        TFolderEntries& list;
        ~Show() { page.SetEntries(list); }
    } show{*this, list};
    return LoadFolderListFile(FileName, list);
}

void TDirectoriesPage::SaveFolderList(const QString& FileName) { SaveFolderListFile(FileName, Entries()); }

QStringList TDirectoriesPage::GetCheckedDirectoryList() const { return CheckedDirectoryList(Entries()); }

QString TDirectoriesPage::askEntry(const QString& Folder, const QString& Masks) {
    QString masks = Masks;
    if (!AskMasks(masks)) return QString();
    return MakeFolderEntry(Folder, masks, AskSubfolders());
}

void TDirectoriesPage::btnAddClick() {
    const QString start = QString::fromStdString(vx::platform::xdgUserDir("DOCUMENTS"));
    const QString folder =
        ChooseFolder(start.isEmpty() ? QDir::homePath() : start, QStringLiteral("Verzeichnis Auswahl"),
                     QStringLiteral("Verzeichnis für Profil"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    const QString entry = askEntry(folder, DefaultFolderMasks);
    if (entry.isEmpty()) return;
    if (!FolderListHolds(Entries(), entry)) appendEntry(entry, true);
}

void TDirectoriesPage::btnEditFilterClick() {
    QListWidgetItem* item = clbFolders->currentItem();
    if (!item || !item->isSelected()) return;
    const QStringList parts = SplitFolderEntry(item->text());
    const QString old = parts.value(0);
    const QString start = (!old.isEmpty() && QFileInfo(old).isDir()) ? old : vx::base::GetTempDir();
    const QString folder =
        ChooseFolder(start, QStringLiteral("Verzeichnis auswählen"), QStringLiteral("Verzeichnis auswählen"));
    if (folder.isEmpty()) return;
    const QString entry = askEntry(folder, EntryMasksForEdit(item->text()));
    if (entry.isEmpty()) return;
    item->setText(entry);
    item->setCheckState(Qt::Checked);
}

void TDirectoriesPage::btnDeleteClick() {
    for (int i = clbFolders->count() - 1; i >= 0; --i)
        if (clbFolders->item(i)->isSelected()) delete clbFolders->takeItem(i);
}

void TDirectoriesPage::btnCheckClick() {
    for (int i = 0; i < clbFolders->count(); ++i) clbFolders->item(i)->setCheckState(Qt::Checked);
}

void TDirectoriesPage::btnUncheckClick() {
    for (int i = 0; i < clbFolders->count(); ++i) clbFolders->item(i)->setCheckState(Qt::Unchecked);
}

void TDirectoriesPage::clbFoldersMouseMove(QListWidgetItem* Item) {
    const QString text = Item ? Item->text() : QString();
    clbFolders->setToolTip(text);
    lblPathInfo->setText(text);
}

void TDirectoriesPage::btnTo1AnchorClick() {
    const QString temp = vx::base::GetTempDir();
    if (!QFileInfo(temp).isDir()) return;
    const QString entry = withSlash(temp) + QStringLiteral(" |*;|REC");
    if (!FolderListHolds(Entries(), entry)) appendEntry(entry, true);
}

void TDirectoriesPage::btnLoadClick() {
    const QString file = ChooseOpenFile();
    if (file.isEmpty()) return;
    try {
        if (LoadFolderList(file)) FLastPathList = file;
    } catch (const std::exception& e) {
        frame_.ShowErrorMessage(QString::fromStdString(e.what()));
    }
}

void TDirectoriesPage::btnSaveClick() {
    const QString file = ChooseSaveFile();
    if (file.isEmpty()) return;
    try {
        SaveFolderList(file);
        FLastPathList = file;
    } catch (const std::exception& e) {
        frame_.ShowErrorMessage(QString::fromStdString(e.what()));
    }
}

// ---------------------------------------------------------------------------------------------
// Result grid

void TDirectoriesPage::setListedSizeText(qint64 Size, bool ShortUnits) {
    lblListedSize->setText(Size > 0 ? kSizeText.arg(vx::base::SizeToText(Size, 0, ShortUnits)) : QString());
}

void TDirectoriesPage::FillFileGrid(const QStringList& Files) {
    const qint64 total = grid_->Fill(Files);
    setListedSizeText(total, true);
    if (grid_->rowCount() > 0) btnShredderListe->setEnabled(true);
}

qint64 TDirectoriesPage::GetCheckedDirSearchSize() const { return grid_->CheckedSize(); }

void TDirectoriesPage::UpdateListedSize(bool EmptyGridClearsLabel) {
    const qint64 size = GetCheckedDirSearchSize();
    if (size <= 0) {
        lblListedSize->clear();
        btnShredderListe->setEnabled(false);
    } else {
        setListedSizeText(size, false);
        btnShredderListe->setEnabled(true);
    }
    if (EmptyGridClearsLabel && grid_->rowCount() == 0) lblListedSize->clear();
}

void TDirectoriesPage::sgDIRSearchResultCheckBoxChange() { UpdateListedSize(true); }

void TDirectoriesPage::sgDIRSearchResultCheckBoxClick(bool Checked) {
    if (grid_->rowCount() == 0) return;
    grid_->SetAllChecked(Checked);
    sgDIRSearchResultCheckBoxChange();
}

void TDirectoriesPage::edtNarrowDirSearchChange() {
    const QString text = edtNarrowDirSearch->text();
    sgDIRSearchResult->setUpdatesEnabled(false);
    const int matched = grid_->Narrow(text);
    sgDIRSearchResult->setUpdatesEnabled(true);
    narrowState_ = text.isEmpty() ? 0 : (matched == 0 ? 2 : 1);
    colourText(edtNarrowDirSearch, narrowState_ == 0 ? Qt::gray : (narrowState_ == 2 ? Qt::red : Qt::darkGreen));
    UpdateListedSize(false);
}

void TDirectoriesPage::pmPathFilesPopup() { AusListeentfernen->setVisible(HasCheckedRow(*grid_, 0)); }

void TDirectoriesPage::AusListeentfernenClick() {
    grid_->RemoveChecked();
    UpdateListedSize(true);
}

void TDirectoriesPage::Listeleeren1Click() {
    grid_->Clear();
    lblListedSize->clear();
}

void TDirectoriesPage::ZeigeimDateimanager2Click() {
    const QModelIndex current = sgDIRSearchResult->currentIndex();
    if (!current.isValid() || current.row() >= grid_->rowCount()) return;
    const QFileInfo info(grid_->Rows()[size_t(current.row())].Path);
    try {
        tools_.ShowFolderInExplorer(info.absolutePath(), info.fileName(), true);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Collecting and shredding

void TDirectoriesPage::btnToListClick() {
    if (clbFolders->count() == 0) {
        frame_.ShowWarningMessage(QStringLiteral(
            "Im aktuellen Profil sind keine Verzeichnisse enthalten, deren Inhalt in die Tabelle übertragen werden "
            "könnte!<br><br>Legen Sie bitte zunächst mindestens ein Verzeichnis und eine Dateimaske fest!"));
        return;
    }
    if (frame_.IsBusy()) return;
    const TBusyAction busy(tools_, QStringLiteral("Sammle Dateien aus Verzeichnissen"), true);
    edtNarrowDirSearch->clear();
    const QStringList entries = GetCheckedDirectoryList();
    if (entries.isEmpty()) return;
    FillFileGrid(ExpandPathList(entries, false, &tools_.CancelFlag(), [] { QCoreApplication::processEvents(); }));
}

void TDirectoriesPage::btnTempFilesClick() {
    if (frame_.IsBusy()) return;
    const TBusyAction busy(tools_, QStringLiteral("Einträge sammeln"), false);
    edtNarrowDirSearch->clear();
    frame_.AddLogEntry(kStars);
    frame_.AddLogEntry(QStringLiteral("Liste temporäre Dateien auf"), QString(), false, true);
    frame_.AddLogEntry(kStars);
    lblListedSize->clear();
    const QString systemTemp = vx::base::GetTempDir();
    const QString tableTemp = vx::base::TTavoDirectories().GetTempPath();
    if (!systemTemp.trimmed().isEmpty() && systemTemp == tableTemp) {
        const QStringList files = ListTemporaryFiles(systemTemp, [this](const QString& folder) {
            frame_.AddLogEntry(QStringLiteral("Suche in ") + folder);
            QCoreApplication::processEvents();
        });
        FillFileGrid(files);
        frame_.AddLogEntry(kStars);
        frame_.AddLogEntry(QStringLiteral("Ende Auflistung temporäre Dateien"), QString(), false, true);
        frame_.AddLogEntry(kStars);
    } else {
        frame_.AddLogEntry(QStringLiteral("Fehlerhafte Systemkonfiguration - TMPDIR %1 vs. %2").arg(systemTemp, tableTemp),
                           QStringLiteral("Korrigieren Sie TMPDIR in Ihrer Sitzung"), true, true, 1);
    }
}

void TDirectoriesPage::btnShredderListeClick() {
    if (frame_.IsBusy()) return;
    tools_.SetBusy(true);
    frame_.AddLogEntry(kStars);
    frame_.AddLogEntry(QStringLiteral("Starte Aktion Lösche Dateiauswahl"), QString(), false, true);
    frame_.AddLogEntry(kStars);
    tools_.BeginActionProgress(false);
    const QString action = QStringLiteral("Dateiauswahl");
    tools_.BeginEndAction(true, true, action);
    struct End {
        TDirectoriesPage& page;
        QString action;
        ~End() {
            page.tools_.SetBusy(false);
            page.tools_.BeginEndAction(false, true, action);
            page.tools_.EndActionProgress(false);
        }
    } end{*this, action};
    qint64 total = 0;
    sgDIRSearchResult->setUpdatesEnabled(false);
    QStringList files = grid_->TakeCheckedForShredding(total);
    sgDIRSearchResult->setUpdatesEnabled(true);
    const QStringList shredded = files;
    tools_.ShredFileList(files, false, total);
    // Folders of uninstall backups in the system folder go only where the run emptied them.
    const QString windows = vx::base::TTavoDirectories().WindowsDirectory();
    if (!windows.isEmpty()) {
        const QString pattern = withSlash(windows) + QStringLiteral("$NT*$/*");
        QStringList folders;
        for (const QString& path : shredded) {
            if (!vx::base::WildcardMatchText(pattern, path, 0)) continue;
            const QString rest = path.mid(withSlash(windows).size());
            const QString name = rest.section(QLatin1Char('/'), 0, 0);
            if (!vx::base::WildcardMatchText(QStringLiteral("$NT*$"), name, 0)) continue;
            const QString folder = withSlash(windows) + name;
            if (!folders.contains(folder)) folders << folder;
        }
        if (!folders.isEmpty()) RemoveEmptiedFolders(folders);
    }
    lblListedSize->clear();
    frame_.AddLogEntry(kStars);
    frame_.AddLogEntry(QStringLiteral("Beende Aktion Lösche Dateiauswahl"), QString(), false, true);
    frame_.AddLogEntry(kStars);
    UpdateListedSize(false);
}

}  // namespace vx::app
