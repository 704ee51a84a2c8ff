#include "regscan/registry_quarantine_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "frame_api/cancel_flags.h"
#include "frame_api/main_frame.h"
#include "frame_api/page_table.h"
#include "frame_api/scanner_host.h"
#include "regscan/reg_backup.h"
#include "regscan/registry_quarantine.h"

namespace vx::app {

using namespace vx::regscan;

TRegQuarantineView::TRegQuarantineView(TRegBackup& Backup, IMainFrame& Frame, IRegScanHost& Host, QWidget* parent)
    : QWidget(parent), backup_(Backup), frame_(Frame), host_(Host) {
    setObjectName(QStringLiteral("pnlRegScanQuarantine"));
    hide();  // the options page adopts it onto its tab
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("<b> Quarantäne Systemfehler</b>"), this);
    column->addWidget(heading);
    hlblGotoRegistryScanner = new QLabel(QStringLiteral("<a href=\"scanner\">Zur System-Fehlerbehebung</a>"), this);
    hlblGotoRegistryScanner->setObjectName(QStringLiteral("hlblGotoRegistryScanner"));
    connect(hlblGotoRegistryScanner, &QLabel::linkActivated, this,
            [this] { frame_.GotoPage(pgRegistryCleaner, true, false); });
    column->addWidget(hlblGotoRegistryScanner);
    edtNarrowQUarantineRegScanner = new QLineEdit(this);
    edtNarrowQUarantineRegScanner->setObjectName(QStringLiteral("edtNarrowQUarantineRegScanner"));
    edtNarrowQUarantineRegScanner->setPlaceholderText(QStringLiteral("Suchbegriff (Datum etc.)"));
    connect(edtNarrowQUarantineRegScanner, &QLineEdit::textChanged, this,
            &TRegQuarantineView::edtNarrowQUarantineRegScannerChange);
    column->addWidget(edtNarrowQUarantineRegScanner);
    // The header's check box: every entry takes its state.
    cbQuarantineHeader = new QCheckBox(QStringLiteral("Alle Einträge"), this);
    cbQuarantineHeader->setObjectName(QStringLiteral("cbQuarantineHeader"));
    connect(cbQuarantineHeader, &QCheckBox::clicked, this, [this](bool On) { SetQuarantineChecks(On, false); });
    column->addWidget(cbQuarantineHeader);
    gridQuarantine = new QTableWidget(0, 4, this);
    gridQuarantine->setObjectName(QStringLiteral("gridQuarantine"));
    gridQuarantine->setHorizontalHeaderLabels(
        {QStringLiteral("Kategorie"), QStringLiteral("Problem"), QStringLiteral("Pfad"), QStringLiteral("Zeit")});
    gridQuarantine->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridQuarantine->setSelectionMode(QAbstractItemView::SingleSelection);
    gridQuarantine->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridQuarantine->verticalHeader()->hide();
    gridQuarantine->horizontalHeader()->setStretchLastSection(true);
    connect(gridQuarantine, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == 0) updateRestoreButton();
    });
    connect(gridQuarantine, &QTableWidget::currentCellChanged, this, [this](int row) { showRowKey(row); });
    column->addWidget(gridQuarantine, 1);
    lblQuarantineKey = new QLabel(this);
    lblQuarantineKey->setObjectName(QStringLiteral("lblQuarantineKey"));
    lblQuarantineKey->setTextFormat(Qt::PlainText);
    column->addWidget(lblQuarantineKey);
    pbQuarantine = new QProgressBar(this);
    pbQuarantine->setObjectName(QStringLiteral("pbQuarantine"));
    pbQuarantine->setRange(0, 0);
    pbQuarantine->hide();
    column->addWidget(pbQuarantine);
    auto* buttons = new QHBoxLayout;
    const auto button = [&](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    };
    button(btnSelectAllQuarantine, "btnSelectAllQuarantine", QStringLiteral("Auswahl alle"));
    button(btnDeselectAllQuarantine, "btnDeselectAllQuarantine", QStringLiteral("Auswahl keine"));
    button(btnInvertSelectionQuarantine, "btnInvertSelectionQuarantine", QStringLiteral("Auswahl umkehren"));
    buttons->addStretch(1);
    button(btnRefreshQuarantine, "btnRefreshQuarantine", QStringLiteral("Aktualisieren"));
    button(btnClearQuarantine, "btnClearQuarantine", QStringLiteral("Entfernen"));
    button(btnRestoreQuarantine, "btnRestoreQuarantine", QStringLiteral("Wiederherstellen"));
    btnRestoreQuarantine->setEnabled(false);
    column->addLayout(buttons);
    connect(btnSelectAllQuarantine, &QPushButton::clicked, this, [this] { SetQuarantineChecks(true, false); });
    connect(btnDeselectAllQuarantine, &QPushButton::clicked, this, [this] { SetQuarantineChecks(false, false); });
    connect(btnInvertSelectionQuarantine, &QPushButton::clicked, this, [this] { SetQuarantineChecks(false, true); });
    connect(btnRefreshQuarantine, &QPushButton::clicked, this, &TRegQuarantineView::btnRefreshQuarantineClick);
    connect(btnClearQuarantine, &QPushButton::clicked, this, &TRegQuarantineView::btnClearQuarantineClick);
    connect(btnRestoreQuarantine, &QPushButton::clicked, this, &TRegQuarantineView::btnRestoreQuarantineClick);
}

bool TRegQuarantineView::busy() const { return frame_.IsBusy() || host_.CancelFlags().FbScanning; }

void TRegQuarantineView::setBusy(bool Busy) {
    host_.SetBusy(Busy);
    host_.CancelFlags().FbScanning = Busy;
}

bool TRegQuarantineView::HasCheckedRow() const { return !checkedRows().empty(); }

void TRegQuarantineView::updateRestoreButton() { btnRestoreQuarantine->setEnabled(HasCheckedRow()); }

void TRegQuarantineView::showRowKey(int Row) {
    QTableWidgetItem* item = Row >= 0 ? gridQuarantine->item(Row, 2) : nullptr;
    lblQuarantineKey->setText(item ? item->text() : QString());
    lblQuarantineKey->setToolTip(lblQuarantineKey->text());
}

std::vector<int> TRegQuarantineView::checkedRows() const {
    std::vector<int> rows;
    for (int r = gridQuarantine->rowCount() - 1; r >= 0; --r) {
        const QTableWidgetItem* item = gridQuarantine->item(r, 0);
        if (item && item->checkState() == Qt::Checked && !item->text().isEmpty()) rows.push_back(r);
    }
    return rows;
}

void TRegQuarantineView::btnRefreshQuarantineClick() {
    if (busy()) return;
    setBusy(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    edtNarrowQUarantineRegScanner->blockSignals(true);
    edtNarrowQUarantineRegScanner->clear();
    edtNarrowQUarantineRegScanner->blockSignals(false);
    pbQuarantine->show();
    gridQuarantine->setSortingEnabled(false);
    gridQuarantine->setUpdatesEnabled(false);
    gridQuarantine->blockSignals(true);
    gridQuarantine->setRowCount(0);
    cbQuarantineHeader->setChecked(false);
    elements_.clear();
    for (const TQuarantineEntry& entry : ListQuarantine(backup_)) {
        const int row = gridQuarantine->rowCount();
        gridQuarantine->insertRow(row);
        auto* name = new QTableWidgetItem(entry.Name);
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Unchecked);
        name->setData(Qt::UserRole, int(elements_.size()));
        elements_.push_back(entry.Element);
        gridQuarantine->setItem(row, 0, name);
        gridQuarantine->setItem(row, 1, new QTableWidgetItem(entry.Reason));
        gridQuarantine->setItem(row, 2, new QTableWidgetItem(entry.Type));
        gridQuarantine->setItem(row, 3, new QTableWidgetItem(entry.Time));
        if (row % 256 == 0) {
            lblQuarantineKey->setText(entry.Type);
            QCoreApplication::processEvents();
        }
    }
    gridQuarantine->blockSignals(false);
    gridQuarantine->setUpdatesEnabled(true);
    // Category, reason and path as wide as their texts; the time takes what is left.
    gridQuarantine->resizeColumnsToContents();
    lblQuarantineKey->clear();
    pbQuarantine->hide();
    updateRestoreButton();
    QApplication::restoreOverrideCursor();
    setBusy(false);
}

void TRegQuarantineView::SetQuarantineChecks(bool State, bool Invert) {
    if (busy()) return;
    gridQuarantine->blockSignals(true);
    for (int r = gridQuarantine->rowCount() - 1; r >= 0; --r) {
        QTableWidgetItem* item = gridQuarantine->item(r, 0);
        if (!item) continue;
        const bool on = Invert ? item->checkState() != Qt::Checked : State;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    gridQuarantine->blockSignals(false);
    gridQuarantine->viewport()->update();
    updateRestoreButton();
}

void TRegQuarantineView::edtNarrowQUarantineRegScannerChange() {
    const QString text = edtNarrowQUarantineRegScanner->text();
    int matches = 0;
    gridQuarantine->blockSignals(true);
    for (int r = 0; r < gridQuarantine->rowCount(); ++r) {
        QTableWidgetItem* item = gridQuarantine->item(r, 0);
        if (!item) continue;
        bool hit = false;
        if (!text.isEmpty())
            for (int c : {0, 2, 1, 3})
                if (gridQuarantine->item(r, c) && gridQuarantine->item(r, c)->text().contains(text, Qt::CaseInsensitive)) {
                    hit = true;
                    break;
                }
        item->setCheckState(hit ? Qt::Checked : Qt::Unchecked);
        matches += hit ? 1 : 0;
    }
    gridQuarantine->blockSignals(false);
    gridQuarantine->sortItems(0, Qt::DescendingOrder);
    const char* colour = text.isEmpty() ? "#808080" : matches == 0 ? "#ff0000" : "#008000";
    edtNarrowQUarantineRegScanner->setStyleSheet(QStringLiteral("QLineEdit{color:%1;}").arg(QLatin1String(colour)));
    btnRestoreQuarantine->setEnabled(matches > 0);
}

void TRegQuarantineView::removeGridRow(int Row) { gridQuarantine->removeRow(Row); }

void TRegQuarantineView::saveBackup() {
    if (SaveBackup && !SaveBackup())
        frame_.ShowErrorMessage(QStringLiteral("Die Sicherung RegBackup.xml konnte nicht geschrieben werden."));
}

void TRegQuarantineView::btnRestoreQuarantineClick() {
    if (busy()) return;
    setBusy(true);
    host_.BeginActionProgress(false);
    host_.BeginEndAction(true, true, QStringLiteral("Starte Wiederherstellung aus Quarantäne"));
    host_.ShowProgressPercent(0);
    pbQuarantine->show();
    QStringList errors;
    // In the order the repair backed the entries up: values of one key come back in the order they
    // had, not reversed; rows go afterwards, from the last, so none shifts under another.
    std::vector<std::pair<int, int>> todo;  // entry, row
    for (int row : checkedRows()) {
        const int index = gridQuarantine->item(row, 0)->data(Qt::UserRole).toInt();
        if (index < 0 || size_t(index) >= elements_.size() || elements_[size_t(index)].isNull()) continue;
        todo.emplace_back(index, row);
    }
    std::sort(todo.begin(), todo.end());
    std::vector<int> restored;
    // The window handles its events every 20 ms, not after every key: with tens of thousands of
    // entries, laying it out each time would take longer than the restore.
    QElapsedTimer pumped;
    pumped.start();
    int percent = 0;
    for (size_t i = 0; i < todo.size(); ++i) {
        if (const int now = int(i * 100 / todo.size()); now != percent) host_.ShowProgressPercent(percent = now);
        if (RestoreQuarantineElement(backup_, elements_[size_t(todo[i].first)], errors, [&](const QString& key) {
                if (pumped.elapsed() < 20) return;
                lblQuarantineKey->setText(key);
                QCoreApplication::processEvents();
                pumped.start();
            }))
            restored.push_back(todo[i].second);
    }
    // Neighbouring rows go together: one by one, every removal moves every row below it.
    std::sort(restored.rbegin(), restored.rend());
    for (size_t i = 0; i < restored.size();) {
        size_t j = i + 1;
        while (j < restored.size() && restored[j] == restored[j - 1] - 1) ++j;
        gridQuarantine->model()->removeRows(restored[j - 1], int(j - i));
        i = j;
    }
    saveBackup();
    pbQuarantine->hide();
    lblQuarantineKey->clear();
    setBusy(false);
    if (RepairStatusEnd) RepairStatusEnd();
    host_.EndActionProgress(false);
    host_.BeginEndAction(false, true, QStringLiteral("Beende Systemfehlersuche"));
    updateRestoreButton();
    // What could not go back stays in the list and the backup; the user learns why.
    if (!errors.isEmpty())
        frame_.ShowErrorMessage(QStringLiteral("Nicht alles konnte wiederhergestellt werden:\n") +
                                errors.mid(0, 20).join(QLatin1Char('\n')));
}

void TRegQuarantineView::btnClearQuarantineClick() {
    if (busy()) return;
    const std::vector<int> rows = checkedRows();
    if (rows.empty()) return;
    setBusy(true);
    pbQuarantine->show();
    for (int row : rows) {
        const int index = gridQuarantine->item(row, 0)->data(Qt::UserRole).toInt();
        if (index < 0 || size_t(index) >= elements_.size()) continue;
        backup_.RemoveElement(elements_[size_t(index)]);
        removeGridRow(row);
    }
    saveBackup();
    pbQuarantine->hide();
    setBusy(false);
    btnRestoreQuarantine->setEnabled(false);
}

}  // namespace vx::app
