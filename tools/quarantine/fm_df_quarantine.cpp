#include "tools/quarantine/fm_df_quarantine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/directories.h"
#include "base/paths.h"
#include "base/ui/window_fit.h"

namespace vx::tools {

namespace {

const QString kErrorTitle = QStringLiteral("Vellumtrex Duplikat Finder Quarantäne");

QTableWidget* makeGrid(QWidget* parent, const QStringList& columns) {
    auto* grid = new QTableWidget(0, int(columns.size()), parent);
    grid->setHorizontalHeaderLabels(columns);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

}  // namespace

TfmDFQuarantine::TfmDFQuarantine(QWidget* Parent) : QWidget(Parent) {
    setWindowTitle(QString::fromUtf8(kQuarantineCaption));
    setMinimumSize(800, 600);

    auto* layout = new QVBoxLayout(this);
    splitter = new QSplitter(Qt::Horizontal, this);
    // A narrow stored width leaves the item list and its buttons whole, never cut.
    splitter->setChildrenCollapsible(false);
    gridRestore = makeGrid(splitter, {QStringLiteral("Datum der Sicherung")});
    auto* removeSession = new QAction(QStringLiteral("Entferne aus Quarantäne"), gridRestore);
    gridRestore->addAction(removeSession);
    connect(removeSession, &QAction::triggered, this, &TfmDFQuarantine::EntferneausQuarantne2Click);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    edtSearch = new QLineEdit(right);
    edtSearch->setToolTip(QStringLiteral("Zum Auslösen der Suche Eingabe Taste betätigen"));
    edtSearch->setPlaceholderText(QStringLiteral("Suchbegriff (Dateiname  oder Teile davon)"));
    rightLayout->addWidget(edtSearch);
    gridRestoreItems = makeGrid(right, {QStringLiteral("Dateiname"),
                                        QStringLiteral("Ursprünglicher Speicherort"), QString()});
    gridRestoreItems->setColumnHidden(2, true);
    gridRestoreItems->horizontalHeader()->setStretchLastSection(false);
    gridRestoreItems->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Wide enough that the centred caption clears the header's check box and names show whole.
    gridRestoreItems->setColumnWidth(0, 180);
    // The header cell of the check column carries a check box of its own.
    chkAll = new QCheckBox(gridRestoreItems->horizontalHeader());
    chkAll->move(4, 3);
    auto* removeItem = new QAction(QStringLiteral("Entferne aus Quarantäne"), gridRestoreItems);
    gridRestoreItems->addAction(removeItem);
    connect(removeItem, &QAction::triggered, this, &TfmDFQuarantine::EntferneausQuarantne1Click);
    rightLayout->addWidget(gridRestoreItems, 1);
    auto* buttons = new QHBoxLayout;
    btnRefresh = new QPushButton(QStringLiteral("Ansicht aktualisieren"), right);
    btnReadRestorePoints = new QPushButton(QStringLiteral("Auswahl wieder herstellen"), right);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), right);
    btnAbbruch->hide();
    buttons->addWidget(btnRefresh);
    buttons->addStretch(1);
    buttons->addWidget(btnAbbruch);
    buttons->addWidget(btnReadRestorePoints);
    rightLayout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    lblAction = new QLabel(this);
    lblAction->hide();
    progress = new QProgressBar(this);
    progress->hide();
    layout->addWidget(lblAction);
    layout->addWidget(progress);

    connect(btnRefresh, &QPushButton::clicked, this, &TfmDFQuarantine::btnRefreshClick);
    connect(btnReadRestorePoints, &QPushButton::clicked, this, &TfmDFQuarantine::btnReadRestorePointsClick);
    connect(btnAbbruch, &QPushButton::clicked, this, &TfmDFQuarantine::btnAbbruchClick);
    connect(edtSearch, &QLineEdit::returnPressed, this, &TfmDFQuarantine::edtSearchInvokeSearch);
    connect(gridRestore, &QTableWidget::itemSelectionChanged, this,
            &TfmDFQuarantine::gridRestoreSelectionChanged);
    connect(gridRestoreItems, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0) return;
        auto& items = model_.Items();
        if (item->row() < int(items.size()))
            items[size_t(item->row())].Checked = item->checkState() == Qt::Checked;
    });
    connect(chkAll, &QCheckBox::toggled, this, [this](bool on) {
        for (int row = 0; row < gridRestoreItems->rowCount(); ++row)
            gridRestoreItems->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });

    model_.Changed = [this] { ShowSessions(); };
    model_.SetAction = [this](const QString& text) { lblAction->setText(text); };
    model_.SetProgress = [this](int position, int maximum) {
        if (position < 0) return;
        progress->setMaximum(maximum);
        progress->setValue(position);
    };
    model_.ProcessMessages = [] { QApplication::processEvents(); };
    model_.AskContinue = [this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, kErrorTitle, QStringLiteral("Fehler"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setInformativeText(text);
        QPushButton* ignoreAll = box.addButton(QStringLiteral("Alle Ignorieren"), QMessageBox::AcceptRole);
        box.exec();
        if (box.clickedButton() == ignoreAll) return TErrorAnswer::IgnoreAll;
        return box.clickedButton() == box.button(QMessageBox::Yes) ? TErrorAnswer::Yes : TErrorAnswer::No;
    };
    model_.AskReplace = [this](const QString& target) {
        QMessageBox box(QMessageBox::Question, kErrorTitle,
                        QStringLiteral("Die Datei %1 ist bereits vorhanden.\r\n\r\nErsetzen?").arg(target),
                        QMessageBox::Yes | QMessageBox::No, this);
        QPushButton* all = box.addButton(QStringLiteral("Alle ersetzen"), QMessageBox::AcceptRole);
        box.setDefaultButton(QMessageBox::No);
        box.exec();
        if (box.clickedButton() == all) return TReplaceAnswer::ReplaceAll;
        return box.clickedButton() == box.button(QMessageBox::Yes) ? TReplaceAnswer::Yes : TReplaceAnswer::No;
    };
    model_.ShowError = [this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Vellumtrex Rirozere Quarantäne"), text,
                        QMessageBox::Ok, this);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    };
    FormCreate();
    vx::ui::FitAndCentreInWorkArea(*this, minimumSize());
}

TfmDFQuarantine::~TfmDFQuarantine() { FormDestroy(); }

void TfmDFQuarantine::FormCreate() {
    model_.Settings.FCleanQuarantineOlderThan = 0;
    try {
        LoadSettings(QCoreApplication::applicationFilePath(), model_.Settings);
    } catch (const vx::base::EUserDataFolderError& error) {
        QMessageBox::critical(this, kErrorTitle, error.text());
        return;
    }
    splitter->setSizes({256, model_.Settings.Splitter.value_or(150)});
    model_.RefreshSessions();
    model_.CleanOldSessions();
    started_ = true;
}

void TfmDFQuarantine::FormDestroy() {
    if (started_) SaveLayout(model_.Settings, gridRestoreItems->parentWidget()->width());
}

void TfmDFQuarantine::ShowSessions() {
    filling_ = true;
    gridRestore->setRowCount(0);
    const QStringList& sessions = model_.Sessions();
    gridRestore->setRowCount(int(sessions.size()));
    for (int row = 0; row < sessions.size(); ++row)
        gridRestore->setItem(row, 0, new QTableWidgetItem(TQuarantineModel::ShownName(sessions.at(row))));
    if (model_.SelectedSession() >= 0) gridRestore->selectRow(model_.SelectedSession());
    filling_ = false;
    ShowItems();
}

void TfmDFQuarantine::ShowItems() {
    filling_ = true;
    gridRestoreItems->setRowCount(0);
    const auto& items = model_.Items();
    gridRestoreItems->setRowCount(int(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const int row = int(i);
        auto* name = new QTableWidgetItem(items[i].FileName);
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(items[i].Checked ? Qt::Checked : Qt::Unchecked);
        gridRestoreItems->setItem(row, 0, name);
        gridRestoreItems->setItem(row, 1, new QTableWidgetItem(items[i].Folder));
        gridRestoreItems->setItem(row, 2, new QTableWidgetItem(items[i].CopyPath));
    }
    chkAll->blockSignals(true);
    chkAll->setChecked(false);
    chkAll->blockSignals(false);
    filling_ = false;
}

void TfmDFQuarantine::btnReadRestorePointsClick() {
    if (model_.FbBusy) return;
    if (model_.CountCheckedItems() == 0) return;
    btnAbbruch->show();
    progress->setValue(0);
    progress->show();
    lblAction->clear();
    lblAction->show();
    model_.Restore();
    progress->hide();
    lblAction->hide();
    btnAbbruch->hide();
}

void TfmDFQuarantine::btnAbbruchClick() { model_.FbCancel = true; }

void TfmDFQuarantine::btnRefreshClick() { model_.RefreshSessions(); }

void TfmDFQuarantine::edtSearchInvokeSearch() {
    const QString text = edtSearch->text();
    if (model_.Search(text) < 0) return;
    const int row = model_.FindItem(text);
    if (row >= 0) gridRestoreItems->setCurrentCell(row, 0);
}

void TfmDFQuarantine::gridRestoreSelectionChanged() {
    if (filling_) return;
    const int row = gridRestore->currentRow();
    if (row == model_.SelectedSession()) return;
    model_.SelectSession(row);
}

void TfmDFQuarantine::EntferneausQuarantne1Click() {
    if (model_.FbBusy) return;
    model_.RemoveItem(gridRestoreItems->currentRow());
}

void TfmDFQuarantine::EntferneausQuarantne2Click() {
    if (model_.FbBusy) return;
    model_.RemoveSession(gridRestore->currentRow());
}

}  // namespace vx::tools
