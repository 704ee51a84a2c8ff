// The file-manager page: building the controls and the browsing half (tree, list, path box and
// history, filter, path label, search box, context menus). Collecting into the shredder list and
// shredding it: explorer_collect_page.cpp.
#include "filetools/explorer_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/ui/entry_icons.h"
#include "base/ui/german_file_columns.h"
#include "frame_api/settings_model.h"
#include "filetools/file_scanner.h"
#include "filetools/shredder_list.h"
#include "filetools/shredder_list_view.h"
#include "platform/shell_folders.h"
#include "platform/volumes.h"

namespace vx::app {

using namespace vx::filetools;

namespace {

// Hides what the page never shows: the mount roots of removable, network and optical drives, and
// entries that are neither an existing file nor an existing folder.
class THiddenRootsProxy : public QSortFilterProxyModel {
public:
    THiddenRootsProxy(const TExplorerPage& page, QObject* parent) : QSortFilterProxyModel(parent), page_(page) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        auto* fs = static_cast<QFileSystemModel*>(sourceModel());
        const QModelIndex index = fs->index(row, 0, parent);
        const QString path = fs->filePath(index);
        if (page_.IsHiddenDriveRoot(path)) return false;
        const QFileInfo info(path);
        return info.exists() && (info.isDir() || info.isFile());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant german = vx::ui::GermanFileColumn(*static_cast<QFileSystemModel*>(sourceModel()),
                                                         mapToSource(index), role);
        return german.isValid() ? german : QSortFilterProxyModel::data(index, role);
    }

private:
    const TExplorerPage& page_;
};

QStringList filterMasks(const QString& text) {
    QStringList masks;
    for (const QString& mask : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!mask.trimmed().isEmpty()) masks << mask.trimmed();
    if (masks.isEmpty()) masks << QStringLiteral("*");
    // "*.*" means every file, also one without a dot.
    if (masks.contains(QStringLiteral("*.*"))) masks << QStringLiteral("*");
    return masks;
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

TExplorerPage::TExplorerPage(IMainFrame& frame, IFilePagesFrame& tools, QWidget* parent)
    : TMainPage(frame, pgExplorer, parent), tools_(tools) {
    buildControls();
    buildBrowsing();
    connectHandlers();
    scanner = new TBaseScanner(this);
    scanner->SetFiles(QStringLiteral("*"));
    scanner->SetScanStrategy(ssSpecifiedDir);
    scanner->SetRecursive(true);
    scanner->SetAttributes({tfaAnyFile});
    scanner->SetPriority(QThread::NormalPriority);
    scanner->SetOnFileFound([this](const QString& AName, const QString& APath, int, int64_t, vx::base::TDateTime) {
        scannerFileFound(AName, APath);
    });
}

TExplorerPage::~TExplorerPage() {
    // The models' gathering threads use the icon provider up to their end: they go first.
    delete treeProxy_;
    delete listProxy_;
    delete treeModel_;
    delete listModel_;
}

void TExplorerPage::FirstShown() {
    for (QToolButton* b : {btnHistoryBack, btnHistoryForward, btnHistoryUp, btnHistoryRecent})
        b->setIcon(style()->standardIcon(QStyle::StandardPixmap(b->property("vxStandardIcon").toInt())));
}

void TExplorerPage::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto tool = [this, bar](const char* name, const QString& tip, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        // The first standard icon wakes the icon theme: set when the page is first shown.
        b->setProperty("vxStandardIcon", int(icon));
        bar->addWidget(b);
        return b;
    };
    btnHistoryBack = tool("btnHistoryBack", QStringLiteral("Zurück"), QStyle::SP_ArrowBack);
    btnHistoryForward = tool("btnHistoryForward", QStringLiteral("Vor"), QStyle::SP_ArrowForward);
    btnHistoryUp = tool("btnHistoryUp", QStringLiteral("Nach oben"), QStyle::SP_FileDialogToParent);
    btnHistoryRecent = tool("btnHistoryRecent", QStringLiteral("Zuletzt verwendete Speicherorte"),
                            QStyle::SP_FileDialogDetailedView);
    btnHistoryRecent->setPopupMode(QToolButton::InstantPopup);
    btnHistoryRecent->setMenu(new QMenu(btnHistoryRecent));
    JamShellCombo1 = new QComboBox(this);
    JamShellCombo1->setObjectName(QStringLiteral("JamShellCombo1"));
    JamShellCombo1->setEditable(true);
    JamShellCombo1->setInsertPolicy(QComboBox::NoInsert);
    JamShellCombo1->setContextMenuPolicy(Qt::CustomContextMenu);
    bar->addWidget(JamShellCombo1, 1);
    layout->addLayout(bar);

    auto* split = new QSplitter(this);
    ExplorerTree = new QTreeView(split);
    ExplorerTree->setObjectName(QStringLiteral("ExplorerTree"));
    ExplorerTree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    SearchBox1 = new QLineEdit(right);
    SearchBox1->setObjectName(QStringLiteral("SearchBox1"));
    SearchBox1->setPlaceholderText(QStringLiteral("Bestimmte Datei suchen..."));
    SearchBox1->setToolTip(QStringLiteral(
        "Datei oder Pfadname eingeben.<br> \r\nGefundene <b>Datei</b> kann per Eingabetaste ins Merkfeld "
        "übertragen werden. <br><br>\r\nWird ein passender <b>Pfad</b> gefunden navigiert die Eingabetaste in "
        "das Verzeichnis."));
    rl->addWidget(SearchBox1);
    ExplorerList = new QTreeView(right);
    ExplorerList->setObjectName(QStringLiteral("ExplorerList"));
    ExplorerList->setRootIsDecorated(false);
    ExplorerList->setItemsExpandable(false);
    ExplorerList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExplorerList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExplorerList->setContextMenuPolicy(Qt::CustomContextMenu);
    ExplorerList->setDragEnabled(true);
    rl->addWidget(ExplorerList, 1);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 3);

    lblPath = new QLabel(this);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setCursor(Qt::PointingHandCursor);
    lblPath->setToolTip(QStringLiteral("Linksklick -> Kopiert Name in die Zwischenablage\r\n"
                                       "Rechtsklick -> Kopiert Verzeichnisname in die Zwischenablage\r\n"));
    lblPath->installEventFilter(this);
    layout->addWidget(lblPath);

    auto* grid = new QGridLayout;
    lblFilter = new QLabel(QStringLiteral("Ansicht &filtern (z.B.: *.bmp;*.txt):"), this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    cbFilterText = new QComboBox(this);
    cbFilterText->setObjectName(QStringLiteral("cbFilterText"));
    cbFilterText->setEditable(true);
    cbFilterText->addItems({QStringLiteral("*"), QStringLiteral("*.*")});
    cbFilterText->setCurrentText(QStringLiteral("*"));
    cbFilterText->setToolTip(QStringLiteral("Nur Dateien die dem Filter entsprechen werden berücksichtigt"));
    lblFilter->setBuddy(cbFilterText);
    cbRekursiveAdd = new QCheckBox(QStringLiteral("Unterverzeichnisse einbeziehen"), this);
    cbRekursiveAdd->setObjectName(QStringLiteral("cbRekursiveAdd"));
    btnToShredderList = new QPushButton(QStringLiteral("Zur Merkliste"), this);
    btnToShredderList->setObjectName(QStringLiteral("btnToShredderList"));
    btnToShredderList->setToolTip(QStringLiteral("Kopiert alle Dateien entsprechend der Maske in die Merkliste."));
    grid->addWidget(lblFilter, 0, 0);
    grid->addWidget(cbFilterText, 0, 1);
    grid->addWidget(cbRekursiveAdd, 0, 2);
    grid->addWidget(btnToShredderList, 0, 3);
    layout->addLayout(grid);

    lblA = new QLabel(QStringLiteral("Dateien per Drag && Drop auf das Merkfeld ziehen"), this);
    lblA->setObjectName(QStringLiteral("lblA"));
    layout->addWidget(lblA);
    lbAutoShredder = new TShredderListView(this);
    lblA->setBuddy(lbAutoShredder);  // shows "&&" as one "&"
    layout->addWidget(lbAutoShredder, 2);
    elblPath = new QLabel(this);
    elblPath->setObjectName(QStringLiteral("elblPath"));
    elblPath->setTextFormat(Qt::PlainText);
    layout->addWidget(elblPath);

    auto* buttons = new QHBoxLayout;
    cbAuto = new QCheckBox(this);
    cbAuto->setObjectName(QStringLiteral("cbAuto"));
    cbAuto->setToolTip(QStringLiteral("<b>WARNUNG</b> Dateien werden sofort gelöscht!"));
    lblAuto = new QLabel(QStringLiteral("<u>Direkt</u> beim Einfügen <b>löschen</b>"), this);
    lblAuto->setTextFormat(Qt::RichText);
    lblAuto->setToolTip(cbAuto->toolTip());
    buttons->addWidget(cbAuto);
    buttons->addWidget(lblAuto);
    buttons->addStretch(1);
    btnErase = new QPushButton(QStringLiteral("Einträge Shreddern"), this);
    btnErase->setObjectName(QStringLiteral("btnErase"));
    btnErase->setToolTip(QStringLiteral("Alle im Merkfeld abgelegte Dateien werden sicher gelöscht"));
    btnErhalten = new QPushButton(QStringLiteral("Markierte Dateien doch nicht löschen"), this);
    btnErhalten->setObjectName(QStringLiteral("btnErhalten"));
    btnErhalten->setToolTip(QStringLiteral("Dateien werden aus der Liste zu löschender Dateien entfernt"));
    btnErase->setEnabled(false);
    btnErhalten->setEnabled(false);
    buttons->addWidget(btnErhalten);
    buttons->addWidget(btnErase);
    layout->addLayout(buttons);

    pmExplorerTree = new QMenu(this);
    pmExplorerTree->setObjectName(QStringLiteral("pmExplorerTree"));
    AnalysiereVerzeichnis1 = pmExplorerTree->addAction(QStringLiteral("Analysiere Verzeichnis..."));
    AnalysiereVerzeichnis1->setObjectName(QStringLiteral("AnalysiereVerzeichnis1"));
    SichereLschzone1 = pmExplorerTree->addAction(QStringLiteral("Sichere Löschzone ..."));
    SichereLschzone1->setObjectName(QStringLiteral("SichereLschzone1"));
    pmShellCombo = new QMenu(this);
    pmShellCombo->setObjectName(QStringLiteral("pmShellCombo"));
    MenuItem2 = pmShellCombo->addAction(QStringLiteral("Analysiere Verzeichnis..."));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
}

// Both models ask for icons and types on the GUI thread whenever a watched folder changes: the
// page's provider answers from names and lstat alone, so no entry is ever opened there.
void TExplorerPage::prepareModel(QFileSystemModel& Model) {
    Model.setIconProvider(icons_.get());
    Model.setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
    Model.setResolveSymlinks(false);
}

void TExplorerPage::buildBrowsing() {
    refreshHiddenRoots();
    icons_ = std::make_unique<vx::ui::TEntryIconProvider>(*style());
    treeModel_ = new QFileSystemModel(this);
    prepareModel(*treeModel_);
    treeModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    treeModel_->setRootPath(QStringLiteral("/"));
    treeProxy_ = new THiddenRootsProxy(*this, this);
    treeProxy_->setSourceModel(treeModel_);
    ExplorerTree->setModel(treeProxy_);
    for (int c = 1; c < treeModel_->columnCount(); ++c) ExplorerTree->hideColumn(c);
    ExplorerTree->setHeaderHidden(true);
    ExplorerTree->setRootIndex(treeProxy_->mapFromSource(treeModel_->index(QStringLiteral("/"))));

    listModel_ = new QFileSystemModel(this);
    prepareModel(*listModel_);
    listModel_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    listModel_->setNameFilterDisables(false);
    listProxy_ = new THiddenRootsProxy(*this, this);
    listProxy_->setSourceModel(listModel_);
    ExplorerList->setModel(listProxy_);
    ExplorerList->setSortingEnabled(true);
    ExplorerList->sortByColumn(0, Qt::AscendingOrder);

    QString start = QString::fromStdString(vx::platform::xdgUserDir("DESKTOP"));
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
    OpenFolder(start, false);
}

void TExplorerPage::connectHandlers() {
    connect(cbFilterText, &QComboBox::currentTextChanged, this, [this] { cbFilterTextChange(); });
    connect(JamShellCombo1->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { OpenFolder(JamShellCombo1->currentText()); });
    connect(JamShellCombo1, &QComboBox::activated, this,
            [this](int index) { OpenFolder(JamShellCombo1->itemText(index)); });
    connect(btnHistoryBack, &QToolButton::clicked, this, [this] {
        if (back_.isEmpty()) return;
        forward_.prepend(currentFolder_);
        OpenFolder(back_.takeLast(), false);
    });
    connect(btnHistoryForward, &QToolButton::clicked, this, [this] {
        if (forward_.isEmpty()) return;
        back_ << currentFolder_;
        OpenFolder(forward_.takeFirst(), false);
    });
    connect(btnHistoryUp, &QToolButton::clicked, this, [this] {
        QDir dir(currentFolder_);
        if (dir.cdUp()) OpenFolder(dir.absolutePath());
    });
    connect(ExplorerTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        ExplorerTreeChange();
        const QString folder = SelectedTreeFolder();
        if (!folder.isEmpty() && folder != currentFolder_) OpenFolder(folder);
    });
    connect(ExplorerList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString path = listModel_->filePath(listProxy_->mapToSource(index));
        if (QFileInfo(path).isDir()) OpenFolder(path);
    });
    connect(ExplorerList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ExplorerListSelectItem(); });
    auto popup = [this](QWidget* view, QMenu* menu, bool tree) {
        connect(view, &QWidget::customContextMenuRequested, this, [this, view, menu, tree](const QPoint& pos) {
            pmExplorerTreePopup(tree);
            menu->popup(view->mapToGlobal(pos));
        });
    };
    popup(ExplorerTree, pmExplorerTree, true);
    popup(ExplorerList, pmExplorerTree, false);
    popup(JamShellCombo1, pmShellCombo, true);
    connect(AnalysiereVerzeichnis1, &QAction::triggered, this, [this] { AnalysiereVerzeichnis1Click(); });
    connect(SichereLschzone1, &QAction::triggered, this, [this] { SichereLschzone1Click(); });
    connect(MenuItem2, &QAction::triggered, this, [this] { MenuItem2Click(); });
    connect(SearchBox1, &QLineEdit::textChanged, this, [this] { SearchBox1Change(); });
    connect(SearchBox1, &QLineEdit::returnPressed, this, [this] { SearchBox1InvokeSearch(); });
    connect(lbAutoShredder, &QListView::clicked, this, [this] { lbAutoShredderClick(); });
    connect(lbAutoShredder, &QListView::doubleClicked, this, [this] { lbAutoShredderDblClick(); });
    connect(lbAutoShredder, &TShredderListView::deleteKeyReleased, this, [this] { lbAutoShredderKeyUp(); });
    connect(lbAutoShredder, &TShredderListView::filesDropped, this,
            [this](const QStringList& paths) { DropFileTargetDrop(paths); });
    connect(btnErhalten, &QPushButton::clicked, this, [this] { btnErhaltenClick(); });
    connect(btnErase, &QPushButton::clicked, this, [this] { btnErase_Click(); });
    connect(btnToShredderList, &QPushButton::clicked, this, [this] { btnToShredderListClick(); });
}

void TExplorerPage::InitStartState() { list(); }

void TExplorerPage::ApplySettings(const TQuillmarkSettings& Settings) {
    cbFilterText->setCurrentText(Settings.FilterValue);
}

void TExplorerPage::CollectSettings(TQuillmarkSettings& Settings) const {
    Settings.FilterValue = cbFilterText->currentText();
}

TShredderListModel& TExplorerPage::list() {
    TShredderListModel& model = tools_.ShredderList();
    if (!listBound_) {
        listBound_ = true;
        lbAutoShredder->SetList(&model);
        connect(&model, &TShredderListModel::changed, this, [this] {
            setButtonsEnabled(tools_.ShredderList().ButtonsEnabled());
        });
    }
    return model;
}

void TExplorerPage::setButtonsEnabled(bool Enabled) {
    btnErase->setEnabled(Enabled);
    btnErhalten->setEnabled(Enabled);
}

void TExplorerPage::pump(int Ms) {
    if (Ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// ---------------------------------------------------------------------------------------------
// Browsing

void TExplorerPage::refreshHiddenRoots() {
    hiddenRoots_.clear();
    for (const vx::platform::Volume& v : vx::platform::listVolumes()) {
        using vx::platform::DriveKind;
        if (v.kind != DriveKind::Removable && v.kind != DriveKind::Network && v.kind != DriveKind::Optical)
            continue;
        QString root = QFile::decodeName(v.mountPoint.c_str());
        if (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
        if (root != QLatin1String("/")) hiddenRoots_.insert(root);
    }
}

bool TExplorerPage::IsHiddenDriveRoot(const QString& Path) const {
    QString p = QDir::cleanPath(Path);
    return hiddenRoots_.contains(p);
}

bool TExplorerPage::OpenFolder(const QString& Folder, bool AddToHistory) {
    const QString folder = QDir::cleanPath(Folder.trimmed());
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    if (AddToHistory && !currentFolder_.isEmpty() && currentFolder_ != folder) {
        back_ << currentFolder_;
        forward_.clear();
    }
    currentFolder_ = folder;
    recent_.removeAll(folder);
    recent_.prepend(folder);
    while (recent_.size() > 15) recent_.removeLast();
    refreshHiddenRoots();
    listModel_->setRootPath(folder);
    ExplorerList->setRootIndex(listProxy_->mapFromSource(listModel_->index(folder)));
    const QModelIndex treeIndex = treeProxy_->mapFromSource(treeModel_->index(folder));
    if (treeIndex.isValid()) {
        const QSignalBlocker block(ExplorerTree->selectionModel());
        ExplorerTree->setCurrentIndex(treeIndex);
        ExplorerTree->scrollTo(treeIndex);
    }
    const QSignalBlocker blockCombo(JamShellCombo1);
    if (JamShellCombo1->findText(folder) < 0) JamShellCombo1->insertItem(0, folder);
    JamShellCombo1->setCurrentText(folder);
    refreshHistoryButtons();
    return true;
}

void TExplorerPage::refreshHistoryButtons() {
    btnHistoryBack->setEnabled(!back_.isEmpty());
    btnHistoryForward->setEnabled(!forward_.isEmpty());
    btnHistoryUp->setEnabled(currentFolder_ != QLatin1String("/"));
    QMenu* menu = btnHistoryRecent->menu();
    menu->clear();
    for (const QString& folder : recent_)
        menu->addAction(folder, this, [this, folder] { OpenFolder(folder); });
}

void TExplorerPage::refreshExplorerList() {
    // The model notices deletions by itself; a fresh root read makes it show them at once.
    const QString folder = currentFolder_;
    listModel_->setRootPath(QString());
    listModel_->setRootPath(folder);
    ExplorerList->setRootIndex(listProxy_->mapFromSource(listModel_->index(folder)));
}

QStringList TExplorerPage::ShownItems() const {
    QStringList items;
    if (currentFolder_.isEmpty()) return items;
    QDir dir(currentFolder_);
    const QStringList masks = filterMasks(cbFilterText->currentText());
    const QDir::Filters common = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllDirs | common, QDir::Name))
        if (!IsHiddenDriveRoot(info.filePath())) items << info.filePath();
    dir.setNameFilters(masks);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | common, QDir::Name))
        if (info.exists()) items << info.filePath();
    return items;
}

QString TExplorerPage::SelectedTreeFolder() const {
    const QModelIndex index = ExplorerTree->currentIndex();
    if (!index.isValid()) return QString();
    return treeModel_->filePath(treeProxy_->mapToSource(index));
}

QString TExplorerPage::SelectedListPath() const {
    const QModelIndexList rows = ExplorerList->selectionModel()->selectedRows();
    if (rows.isEmpty()) return QString();
    return listModel_->filePath(listProxy_->mapToSource(rows.first()));
}

QModelIndex TExplorerPage::listIndexOf(const QString& Path) const {
    return listProxy_->mapFromSource(listModel_->index(Path));
}

void TExplorerPage::ShowFolderInExplorer(const QString& Folder, const QString& FileName, bool SwitchPage) {
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) return;
    if (SwitchPage) {
        frame_.GotoPage(pgExplorer, false, false);
        for (int i = 0; i < 3; ++i) pump(100);
    }
    OpenFolder(Folder);
    if (FileName.isEmpty()) return;
    try {
        const QModelIndex index = listIndexOf(QDir(Folder).filePath(FileName));
        if (index.isValid() && index.data().toString() == FileName) {
            ExplorerList->scrollTo(index);
            ExplorerList->selectionModel()->select(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ExplorerList->setCurrentIndex(index);
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// The mechanical handlers

void TExplorerPage::cbFilterTextChange() {
    listModel_->setNameFilters(filterMasks(cbFilterText->currentText()));
}

void TExplorerPage::lblPathClick() { QApplication::clipboard()->setText(lblPath->text()); }

void TExplorerPage::lblPathMouseDown(Qt::MouseButton Button) {
    if (Button == Qt::LeftButton)
        QApplication::clipboard()->setText(lblPath->text());
    else
        QApplication::clipboard()->setText(currentFolder_);
}

void TExplorerPage::ExplorerTreeChange() {
    const QString folder = SelectedTreeFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) lblPath->setText(folder);
}

void TExplorerPage::ExplorerListSelectItem() {
    const QString path = SelectedListPath();
    if (!path.isEmpty() && QFileInfo::exists(path)) lblPath->setText(path);
}

void TExplorerPage::lbAutoShredderClick() {
    const QList<int> rows = lbAutoShredder->SelectedRows();
    if (!rows.isEmpty()) setElidedPath(list().Items().value(rows.first()));
}

void TExplorerPage::setElidedPath(const QString& Path) {
    elidedSource_ = Path;
    elblPath->setToolTip(Path);
    elblPath->setText(elblPath->fontMetrics().elidedText(Path, Qt::ElideMiddle, std::max(elblPath->width(), 40)));
}

void TExplorerPage::resizeEvent(QResizeEvent* event) {
    TMainPage::resizeEvent(event);
    if (!elidedSource_.isEmpty()) setElidedPath(elidedSource_);
}

void TExplorerPage::lbAutoShredderDblClick() { lbAutoShredder->selectAll(); }

void TExplorerPage::lbAutoShredderKeyUp() {
    const QList<int> rows = lbAutoShredder->SelectedRows();
    TShredderListModel& model = list();
    model.BeginUpdate();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) model.RemoveAt(*it);
    model.EndUpdate();
}

void TExplorerPage::btnErhaltenClick() {
    lbAutoShredderKeyUp();
    for (int i = 0; i < 4; ++i) pump(100);
    list().SetButtonsEnabled(list().Count() > 0);
}

void TExplorerPage::pmExplorerTreePopup(bool TreeHasFocus) {
    QString path;
    if (TreeHasFocus) {
        path = SelectedTreeFolder();
        analyseTag_ = 1;
    } else {
        path = SelectedListPath();
        analyseTag_ = 2;
    }
    const bool folder = !path.isEmpty() && QFileInfo(path).isDir();
    AnalysiereVerzeichnis1->setEnabled(folder);
    SichereLschzone1->setEnabled(folder);
}

void TExplorerPage::AnalysiereVerzeichnis1Click() {
    const QString path = analyseTag_ == 2 ? SelectedListPath() : SelectedTreeFolder();
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    tools_.AnalyseFolder(path);
}

void TExplorerPage::MenuItem2Click() {
    const QString path = SelectedTreeFolder();
    if (!path.isEmpty() && QFileInfo(path).isDir()) tools_.AnalyseFolder(path);
}

void TExplorerPage::SichereLschzone1Click() {
    const QString path = SelectedTreeFolder();
    if (!path.isEmpty() && QFileInfo(path).isDir()) tools_.AddSecureZoneDialog(withSlash(path));
}

bool TExplorerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblPath && event->type() == QEvent::MouseButtonPress) {
        lblPathMouseDown(static_cast<QMouseEvent*>(event)->button());
        return true;
    }
    return TMainPage::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Search box

void TExplorerPage::SearchBox1Change() {
    const QString text = SearchBox1->text();
    const QModelIndex root = ExplorerList->rootIndex();
    const int count = listProxy_->rowCount(root);
    const QModelIndexList selected = ExplorerList->selectionModel()->selectedRows();
    if (!selected.isEmpty() && selected.first().data().toString().startsWith(text, Qt::CaseInsensitive))
        return;
    const int start = selected.isEmpty() ? 0 : selected.first().row();
    ExplorerList->selectionModel()->clearSelection();
    QPalette pal = SearchBox1->palette();
    for (int step = 1; step <= count; ++step) {
        const QModelIndex index = listProxy_->index((start + step) % count, 0, root);
        if (index.data().toString().startsWith(text, Qt::CaseInsensitive)) {
            ExplorerList->scrollTo(index);
            ExplorerList->selectionModel()->select(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            searchState_ = 1;
            pal.setColor(QPalette::Text, Qt::darkGreen);
            SearchBox1->setPalette(pal);
            return;
        }
    }
    searchState_ = 2;
    pal.setColor(QPalette::Text, Qt::red);
    SearchBox1->setPalette(pal);
}

void TExplorerPage::SearchBox1InvokeSearch() {
    const QModelIndexList selected = ExplorerList->selectionModel()->selectedRows();
    const QString text = SearchBox1->text();
    if (!selected.isEmpty() && searchState_ == 1 &&
        selected.first().data().toString().contains(text, Qt::CaseInsensitive)) {
        const QString path = listModel_->filePath(listProxy_->mapToSource(selected.first()));
        const QFileInfo info(path);
        if (info.isDir())
            OpenFolder(path);
        else if (info.isFile())
            addPath(path);
    }
    SearchBox1->clear();
}

}  // namespace vx::app
