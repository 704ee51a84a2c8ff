#include "filetools/treesize_page.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>

#include "filetools/drive_usage_walk.h"
#include "filetools/size_text.h"
#include "filetools/treesize_chart_view.h"
#include "filetools/treesize_top100_view.h"

namespace vx::app {

using vx::filetools::fikFiles;
using vx::filetools::TFolderInfo;

namespace {

constexpr int NodeRole = Qt::UserRole;

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// Enter on the root field and its entry.
class RootFieldFilter : public QObject {
public:
    RootFieldFilter(TTreesizePage& Page) : QObject(&Page), page_(Page) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::FocusIn) page_.ledRootfolderEnter();
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !page_.ledRootfolder->text().isEmpty()) {
                page_.btnAnalyze->click();
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    TTreesizePage& page_;
};

}  // namespace

TTreesizePage::TTreesizePage(IMainFrame& frame, vx::filetools::IFilePagesFrame& tools,
                             vx::filetools::ITreesizeFrame& usage, QWidget* parent)
    : TMainPage(frame, pgTreesize, parent), tools_(tools), usage_(usage) {
    ChooseFolder = [this](const QString& Start) {
        QFileDialog dlg(this, QStringLiteral("Verzeichnis Auswahl"), Start);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Startverzeichnis für Analyse"));
        dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Analysieren"));
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                  : QString();
    };
    AskProtectedFile = [this](const vx::filetools::TProtectedFileQuestion& Q) {
        return vx::filetools::AskProtectedFileDialog(this, Q);
    };
    buildControls();
}

void TTreesizePage::FirstShown() {
    ledRootfolderButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
}

TTreesizePage::~TTreesizePage() {
    // View items point at the model: they go first.
    if (tvTSTree) tvTSTree->clear();
    items_.clear();
}

void TTreesizePage::buildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("pnlToolbarTreesize"));
    auto* tb = new QHBoxLayout(toolbar);
    tb->addWidget(new QLabel(QStringLiteral("Startverzeichnis für Analyse"), toolbar));
    ledRootfolder = new QLineEdit(toolbar);
    ledRootfolder->setObjectName(QStringLiteral("ledRootfolder"));
    ledRootfolder->setPlaceholderText(QStringLiteral("Startverzeichnis für Analyse"));
    ledRootfolder->setToolTip(QStringLiteral("Legen Sie das Startverzeichnis für die Analyse fest"));
    ledRootfolder->installEventFilter(new RootFieldFilter(*this));
    tb->addWidget(ledRootfolder, 1);
    ledRootfolderButton = new QToolButton(toolbar);
    // Its icon comes with the page's first show: the first standard icon wakes the icon theme.
    connect(ledRootfolderButton, &QToolButton::clicked, this, [this] { ledRootfolderRightButtonClick(); });
    tb->addWidget(ledRootfolderButton);
    btnAnalyze = new QPushButton(QStringLiteral("Analyse starten"), toolbar);
    btnAnalyze->setObjectName(QStringLiteral("btnAnalyze"));
    btnAnalyze->setToolTip(QStringLiteral("Analysiert ausgehend vom ausgewählten Verzeichnis die Platzbelegung"));
    connect(btnAnalyze, &QPushButton::clicked, this, [this] { btnAnalyzeClick(); });
    tb->addWidget(btnAnalyze);
    Label4 = new QLabel(QStringLiteral("<a href=\"explorer\">zum Dateimanager...</a>"), toolbar);
    Label4->setObjectName(QStringLiteral("Label4"));
    connect(Label4, &QLabel::linkActivated, this, [this] { Label4AnchorClick(); });
    tb->addWidget(Label4);
    layout->addWidget(toolbar);

    auto* split = new QSplitter(this);
    pnlTree = new QWidget(split);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    auto* tl = new QVBoxLayout(pnlTree);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new QLabel(QStringLiteral("Verzeichnisse:"), pnlTree));
    tvTSTree = new QTreeWidget(pnlTree);
    tvTSTree->setObjectName(QStringLiteral("tvTSTree"));
    tvTSTree->setHeaderHidden(true);
    tvTSTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTSTree->setContextMenuPolicy(Qt::CustomContextMenu);
    tl->addWidget(tvTSTree);
    connect(tvTSTree, &QTreeWidget::currentItemChanged, this, [this] { tvTSTreeChange(); });
    connect(tvTSTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        if (NodeOf(it) && NodeOf(it)->InfoKind() != fikFiles) it->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
    connect(tvTSTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
        if (NodeOf(it) && NodeOf(it)->InfoKind() != fikFiles) it->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    });
    pmFolderSize = new QMenu(this);
    pmFolderSize->setObjectName(QStringLiteral("pmFolderSize"));
    connect(pmFolderSize->addAction(QStringLiteral("Zeige im Dateimanager ...")), &QAction::triggered, this,
            [this] { ZeigeinDateimanager1Click(); });
    connect(tvTSTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmFolderSize->popup(tvTSTree->viewport()->mapToGlobal(p)); });

    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Ausgewähltes Verzeichniss:"), right));
    lblSelectedFolder = new QLabel(QStringLiteral("Keine"), right);
    lblSelectedFolder->setObjectName(QStringLiteral("lblSelectedFolder"));
    head->addWidget(lblSelectedFolder, 1);
    rl->addLayout(head);
    FspcDiagramm = new QTabWidget(right);
    FspcDiagramm->setObjectName(QStringLiteral("FspcDiagramm"));
    tsFSDiagramm = new QWidget(FspcDiagramm);
    tsFSDiagramm->setObjectName(QStringLiteral("tsFSDiagramm"));
    auto* dl = new QVBoxLayout(tsFSDiagramm);
    const auto figure = [&](const QString& Caption, const QString& Name) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(Caption, tsFSDiagramm));
        auto* value = new QLabel(QStringLiteral("0"), tsFSDiagramm);
        value->setObjectName(Name);
        row->addWidget(value, 1);
        dl->addLayout(row);
        return value;
    };
    stSizeBytes = figure(QStringLiteral("Platzbedarf der Daten:"), QStringLiteral("stSizeBytes"));
    FSstFile = figure(QStringLiteral("Anzahl Dateien (gesamt):"), QStringLiteral("FSstFile"));
    FSstFolders = figure(QStringLiteral("Anzahl Verzeichnisse (gesamt):"), QStringLiteral("FSstFolders"));
    Chart = new TTreesizeChartView(tsFSDiagramm);
    dl->addWidget(Chart, 1);
    connect(Chart, &TTreesizeChartView::EntryClicked, this, [this](int i) { ChartClickEntry(i); });
    connect(Chart, &TTreesizeChartView::BackgroundRightClicked, this, [this] { ChartClickBackground(); });
    connect(Chart, &TTreesizeChartView::LegendMenuRequested, this, [this](int i, const QPoint& at) {
        if (PrepareChartMenu(i, true)) pmChart->popup(at);
    });
    connect(Chart, &TTreesizeChartView::EntryMenuRequested, this, [this](int i, const QPoint& at) {
        if (PrepareChartMenu(i, false)) pmChart->popup(at);
    });
    pmChart = new QMenu(this);
    pmChart->setObjectName(QStringLiteral("pmChart"));
    acChartDelete = pmChart->addAction(QStringLiteral("Löschen"));
    connect(acChartDelete, &QAction::triggered, this, [this] { Lschen2Click(); });
    acChartShow = pmChart->addAction(QStringLiteral("Zeige im Dateimanager ..."));
    connect(acChartShow, &QAction::triggered, this, [this] { ZeigeimDateimanager1Click(); });
    FspcDiagramm->addTab(tsFSDiagramm, QStringLiteral("Diagramm"));

    tsFSTop100 = new QWidget(FspcDiagramm);
    tsFSTop100->setObjectName(QStringLiteral("tsFSTop100"));
    auto* t100 = new QVBoxLayout(tsFSTop100);
    btnFSDeleteSelectedTop100 = new QPushButton(QStringLiteral("Shreddern"), tsFSTop100);
    btnFSDeleteSelectedTop100->setObjectName(QStringLiteral("btnFSDeleteSelectedTop100"));
    connect(btnFSDeleteSelectedTop100, &QPushButton::clicked, this, [this] { btnFSDeleteSelectedTop100Click(); });
    t100->addWidget(btnFSDeleteSelectedTop100, 0, Qt::AlignLeft);
    sgTop100 = new TTop100Grid(tsFSTop100);
    sgTop100->setContextMenuPolicy(Qt::CustomContextMenu);
    t100->addWidget(sgTop100, 1);
    pmTop100 = new QMenu(this);
    pmTop100->setObjectName(QStringLiteral("pmTop100"));
    connect(pmTop100->addAction(QStringLiteral("Aus Liste entfernen")), &QAction::triggered, this,
            [this] { AusListeentfernen1Click(); });
    connect(pmTop100->addAction(QStringLiteral("Liste leeren")), &QAction::triggered, this,
            [this] { Listeleeren2Click(); });
    connect(pmTop100->addAction(QStringLiteral("Zeige im Dateimanager ...")), &QAction::triggered, this,
            [this] { ImDateimanagerzeigen1Click(); });
    connect(sgTop100, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmTop100->popup(sgTop100->viewport()->mapToGlobal(p)); });
    FspcDiagramm->addTab(tsFSTop100, QStringLiteral("Top 100"));
    rl->addWidget(FspcDiagramm, 1);
    split->addWidget(pnlTree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
}

void TTreesizePage::InitDriveUsageChart() {
    QChart* c = Chart->chart();
    c->setTitle(QStringLiteral("Platzbedarf durch Unterordner..."));
    c->legend()->setToolTip(QStringLiteral("Inhalt"));
}

void TTreesizePage::MoveTreeSelection(int Delta) {
    QTreeWidgetItem* it = tvTSTree->currentItem();
    if (!it) return;
    for (int i = 0; i < std::abs(Delta) && it; ++i) {
        QTreeWidgetItem* next = Delta > 0 ? tvTSTree->itemBelow(it) : tvTSTree->itemAbove(it);
        if (!next) break;
        it = next;
    }
    tvTSTree->setCurrentItem(it);
}

void TTreesizePage::SetRootFolder(const QString& Folder) {
    FRootFolder = Folder;
    ledRootfolder->setText(Folder);
}

TFolderInfo* TTreesizePage::NodeOf(const QTreeWidgetItem* Item) const {
    return Item ? reinterpret_cast<TFolderInfo*>(Item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TTreesizePage::ItemOf(const TFolderInfo* Node) const {
    const auto it = items_.find(Node);
    return it == items_.end() ? nullptr : it->second;
}

void TTreesizePage::clearTree() {
    tvTSTree->clear();
    items_.clear();
    root_.reset();
    FChartCurrentSelected = nullptr;
    ChartMenuEntry = {};
}

void TTreesizePage::fillTree() {
    if (!root_) return;
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon files = style()->standardIcon(QStyle::SP_FileIcon);
    const auto make = [&](TFolderInfo* Node) {
        auto* item = new QTreeWidgetItem(QStringList{Node->Caption()});
        item->setData(0, NodeRole, QVariant::fromValue(quintptr(Node)));
        item->setIcon(0, Node->InfoKind() == fikFiles ? files : folder);
        items_[Node] = item;
        return item;
    };
    QTreeWidgetItem* top = make(root_.get());
    std::vector<std::pair<TFolderInfo*, QTreeWidgetItem*>> stack{{root_.get(), top}};
    while (!stack.empty()) {
        auto [node, item] = stack.back();
        stack.pop_back();
        QList<QTreeWidgetItem*> children;
        for (const auto& c : node->Children()) {
            children << make(c.get());
            stack.push_back({c.get(), children.last()});
        }
        item->addChildren(children);
    }
    tvTSTree->addTopLevelItem(top);
}

void TTreesizePage::dropItem(TFolderInfo* Node) {
    const auto it = items_.find(Node);
    if (it == items_.end()) return;
    QTreeWidgetItem* item = it->second;
    items_.erase(it);
    if (FChartCurrentSelected == Node) FChartCurrentSelected = nullptr;
    if (ChartMenuEntry.Node == Node) ChartMenuEntry = {};
    // Children were dropped before (the model reports them first).
    delete item;
}

void TTreesizePage::btnAnalyzeClick() {
    if (frame_.IsBusy()) return;
    std::atomic<bool>& cancel = usage_.AnalyseCancelFlag();
    tools_.SetBusy(true);
    cancel = false;
    tools_.BeginActionProgress(false);
    treeWidth_ = pnlTree->width() < 80 ? 220 : pnlTree->width();
    pnlTree->setMaximumWidth(1);
    tools_.ShowProgress(true, 100, 100, 0, 0, true);
    QCoreApplication::processEvents();
    FspcDiagramm->setCurrentWidget(tsFSDiagramm);
    FspcDiagramm->setEnabled(false);
    tvTSTree->setUpdatesEnabled(false);
    tvTSTree->hide();

    const QString root = ledRootfolder->text().trimmed();
    vx::filetools::TDriveUsageWalk walk;
    const bool isFolder = !root.isEmpty() && QFileInfo(root).isDir();
    if (isFolder) {
        FTop100.clear();
        SetRootFolder(root);
        clearTree();
        ShowNodeChart(nullptr);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        tools_.ShowCurrentActionInfo(QStringLiteral("Phase 1: Ermittle zu untersuchende Pfade. Bitte warten..."));
    }
    if (!isFolder || !walk.Start(root, &cancel)) {
        if (isFolder) QApplication::restoreOverrideCursor();
        frame_.ShowInfoMessage(QStringLiteral("Bitte legen Sie ein gültiges Verzeichnis fest"));
    } else {
        int highest = 0;
        QString shown;
        while (!walk.Finished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QString current = walk.CurrentFolder();
            if (!current.isEmpty() && current != shown) {
                shown = current;
                tools_.ShowCurrentActionInfo(QStringLiteral("Phase 2: Untersuche Pfad %1").arg(current));
            }
            const int percent = walk.Percent();
            if (percent > highest) {
                highest = percent;
                tools_.ShowProgress(false, 100, 100, percent, percent, true);
            }
            if (!walk.Finished()) QThread::msleep(15);
        }
        vx::filetools::TDriveUsageResult result = walk.TakeResult();
        if (!result.Cancelled && result.Root) {
            root_ = std::move(result.Root);
            tools_.ShowCurrentActionInfo(QStringLiteral("Phase 3: Erstelle Top 100 Liste"));
            lblSelectedFolder->setText(QStringLiteral("Wählen Sie ein Verzeichnis aus..."));
            fillTree();
            FTop100 = result.Top100.Paths();
            tvTSTree->collapseAll();
            if (QTreeWidgetItem* first = tvTSTree->topLevelItem(0)) {
                first->setExpanded(true);
                tvTSTree->setUpdatesEnabled(true);
                tvTSTree->show();
                tvTSTree->setCurrentItem(first);
                QCoreApplication::processEvents();
                fillTop100(FTop100);
            }
        }
        QApplication::restoreOverrideCursor();
    }

    tvTSTree->setUpdatesEnabled(true);
    tvTSTree->show();
    tools_.SetBusy(false);
    frame_.ResetProgressControls();
    FspcDiagramm->setEnabled(true);
    if (cancel) {
        clearTree();
        ShowNodeChart(nullptr);
        FTop100.clear();
    }
    pnlTree->setMaximumWidth(QWIDGETSIZE_MAX);
    pnlTree->resize(treeWidth_, pnlTree->height());
    QCoreApplication::processEvents();
    tools_.EndActionProgress(false);
}

void TTreesizePage::fillTop100(const QStringList& Paths) {
    if (!root_) return;
    QList<int64_t> sizes;
    for (const QString& p : Paths) {
        // Read afresh from the entry, never through a link.
        const QFileInfo info(p);
        sizes << (info.isFile() && !info.isSymLink() ? info.size() : 0);
    }
    sgTop100->Fill(Paths, sizes, root_->Size());
}

void TTreesizePage::tvTSTreeChange() { showFigures(NodeOf(tvTSTree->currentItem())); }

void TTreesizePage::showFigures(const TFolderInfo* Node) {
    if (!Node) {
        lblSelectedFolder->setText(QStringLiteral("Keine"));
        FSstFile->setText(QStringLiteral("0"));
        stSizeBytes->setText(QStringLiteral("%1 (%2 Byte)").arg(vx::filetools::FormatSizeText(0, false)).arg(0));
        FSstFolders->setText(QStringLiteral("0"));
        ShowNodeChart(nullptr);
        return;
    }
    lblSelectedFolder->setText(Node->InfoKind() == fikFiles ? QStringLiteral("Dateien") : Node->FullName());
    FSstFile->setText(QString::number(Node->FileCount()));
    stSizeBytes->setText(
        QStringLiteral("%1 (%2 Byte)").arg(vx::filetools::FormatSizeText(Node->Size(), false)).arg(Node->Size()));
    FSstFolders->setText(QString::number(Node->FolderCount()));
    ShowNodeChart(const_cast<TFolderInfo*>(Node));
}

void TTreesizePage::ShowNodeChart(TFolderInfo* Node) {
    FChartCurrentSelected = Node;
    if (!Node) {
        Chart->ClearEntries(QStringLiteral("Der ausgewählte Ordner hat keine Unterordner!"));
        lblSelectedFolder->setText(QStringLiteral("Keine"));
        FSstFile->setText(QStringLiteral("0"));
        FSstFolders->setText(QStringLiteral("0"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tools_.ShowCurrentActionInfo(QStringLiteral("Ermittle Platzverteilung"));
    const TFolderInfo* folder = Node->Folder();
    Chart->ShowEntries(folder ? folder->FullName() : QString(), vx::filetools::ChartEntriesOf(Node));
    tools_.ShowCurrentActionInfo(QString());
    QApplication::restoreOverrideCursor();
}

void TTreesizePage::ChartClickEntry(int Index) {
    const auto& entries = Chart->Entries();
    if (Index < 0 || size_t(Index) >= entries.size()) return;
    const vx::filetools::TChartEntry& e = entries[size_t(Index)];
    if (e.IsFile()) return;  // a file has nothing below it
    if (QTreeWidgetItem* item = ItemOf(e.Node)) tvTSTree->setCurrentItem(item);
}

void TTreesizePage::ChartClickBackground() {
    if (!FChartCurrentSelected || !FChartCurrentSelected->ParentFolderInfo()) return;
    if (QTreeWidgetItem* item = ItemOf(FChartCurrentSelected->ParentFolderInfo())) tvTSTree->setCurrentItem(item);
}

bool TTreesizePage::PrepareChartMenu(int Index, bool FromLegend) {
    const auto& entries = Chart->Entries();
    if (Index < 0 || size_t(Index) >= entries.size()) return false;
    ChartMenuEntry = entries[size_t(Index)];
    const QString name = ChartMenuEntry.IsFile()                             ? ChartMenuEntry.FileName
                         : ChartMenuEntry.Node->InfoKind() == fikFiles ? vx::filetools::FilesNodeCaption
                                                                       : ChartMenuEntry.Node->Name();
    acChartDelete->setText(QStringLiteral("Lösche: %1").arg(FromLegend ? name : ChartMenuEntry.Label));
    acChartShow->setToolTip(name);
    acChartShow->setStatusTip(name);
    return true;
}

void TTreesizePage::ledRootfolderEnter() {
    if (ledRootfolder->text().isEmpty()) ledRootfolder->setText(documentsFolder());
}

void TTreesizePage::ledRootfolderRightButtonClick() {
    const QString chosen = ChooseFolder ? ChooseFolder(documentsFolder()) : QString();
    if (chosen.isEmpty()) return;
    if (!QFileInfo(chosen).isDir()) {
        ledRootfolder->clear();
        return;
    }
    ledRootfolder->setText(chosen);
    btnAnalyze->click();
}

void TTreesizePage::Label4AnchorClick() { frame_.GotoPage(pgExplorer, true, false); }

}  // namespace vx::app
