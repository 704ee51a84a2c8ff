#include "filetools/treesize_top100_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vx::app {

namespace {

constexpr int RangeRole = Qt::UserRole + 1;

// Column 2: a bar of the file's KB against the root's KB, with the text "%d KB".
class SizeBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        const QVariant value = Index.data(Qt::UserRole);
        if (!value.isValid()) return QStyledItemDelegate::paint(Painter, Option, Index);
        QStyleOptionProgressBar bar;
        bar.rect = Option.rect.adjusted(1, 1, -1, -1);
        bar.minimum = 0;
        const qint64 range = Index.data(RangeRole).toLongLong();
        const qint64 kb = value.toLongLong();
        // Progress bars count in int: scale both alike when the root is very large.
        const qint64 scale = range > INT_MAX ? range / INT_MAX + 1 : 1;
        bar.maximum = int(std::max<qint64>(1, range / scale));
        bar.progress = int(std::min<qint64>(kb / scale, bar.maximum));
        bar.text = Index.data(Qt::DisplayRole).toString();
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        bar.state = Option.state | QStyle::State_Horizontal;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, Painter);
    }
};

QTableWidgetItem* cell(const QString& Text) {
    auto* it = new QTableWidgetItem(Text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

}  // namespace

TTop100Grid::TTop100Grid(QWidget* Parent) : QTableWidget(DataRows, 5, Parent) {
    setObjectName(QStringLiteral("sgTop100"));
    setHorizontalHeaderLabels({QStringLiteral("Platz"), QStringLiteral("Name"), QStringLiteral("Platzbedarf"),
                               QStringLiteral("Pfad"), QString()});
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(colPath, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Interactive);
    setColumnWidth(colName, 220);
    setColumnWidth(colSize, 140);
    setItemDelegateForColumn(colSize, new SizeBarDelegate(this));
    setColumnHidden(colBytes, true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int Section) {
        if (Section == colName) sgTop100CheckBoxClick(!headerChecked_);
    });
    ClearAll();
}

void TTop100Grid::setRowEmpty(int Row) {
    for (int c = 0; c < columnCount(); ++c) setItem(Row, c, cell(QString()));
}

void TTop100Grid::updateHeader() {
    horizontalHeaderItem(colName)->setText((headerChecked_ ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) +
                                           QStringLiteral("Name"));
}

void TTop100Grid::ClearAll() {
    setUpdatesEnabled(false);
    setRowCount(0);
    setRowCount(DataRows);
    for (int r = 0; r < DataRows; ++r) setRowEmpty(r);
    headerChecked_ = false;
    updateHeader();
    Normalise();
    setUpdatesEnabled(true);
}

void TTop100Grid::Fill(const QStringList& Paths, const QList<int64_t>& Sizes, int64_t RootBytes) {
    setUpdatesEnabled(false);
    setRowCount(0);
    setRowCount(DataRows);
    for (int r = 0; r < DataRows; ++r) setRowEmpty(r);
    const qint64 rangeKB = RootBytes / 1024;
    for (qsizetype i = 0; i < Paths.size() && i < DataRows; ++i) {
        const QString& path = Paths[i];
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const int64_t bytes = i < Sizes.size() ? Sizes[i] : 0;
        auto* name = cell(path.mid(slash + 1));
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Unchecked);
        setItem(int(i), colName, name);
        auto* bar = cell(QStringLiteral("%1 KB").arg(bytes / 1024));
        bar->setData(Qt::UserRole, qint64(bytes / 1024));
        bar->setData(RangeRole, rangeKB);
        setItem(int(i), colSize, bar);
        setItem(int(i), colPath, cell(path.left(slash + 1)));
        setItem(int(i), colBytes, cell(QString::number(bytes)));
    }
    headerChecked_ = false;
    updateHeader();
    Normalise();
    setUpdatesEnabled(true);
}

bool TTop100Grid::IsDataRow(int Row) const {
    const QTableWidgetItem* it = item(Row, colName);
    return it && (it->flags() & Qt::ItemIsUserCheckable);
}

bool TTop100Grid::IsChecked(int Row) const { return IsDataRow(Row) && item(Row, colName)->checkState() == Qt::Checked; }

void TTop100Grid::SetChecked(int Row, bool Checked) {
    if (IsDataRow(Row)) item(Row, colName)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

QString TTop100Grid::PathOf(int Row) const {
    if (!IsDataRow(Row)) return QString();
    return item(Row, colPath)->text() + item(Row, colName)->text();
}

int64_t TTop100Grid::BytesOf(int Row) const {
    const QTableWidgetItem* it = item(Row, colBytes);
    bool ok = false;
    const qint64 v = it ? it->text().trimmed().toLongLong(&ok) : 0;
    return ok ? v : 0;
}

void TTop100Grid::RemoveRows(QList<int> Rows) {
    std::sort(Rows.begin(), Rows.end(), std::greater<int>());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    setUpdatesEnabled(false);
    for (int r : Rows) removeRow(r);
    Normalise();
    setUpdatesEnabled(true);
}

void TTop100Grid::Normalise() {
    while (rowCount() < DataRows) {
        insertRow(rowCount());
        setRowEmpty(rowCount() - 1);
    }
    // Largest first; empty rows last. Taken out and put back, so nothing is re-sorted underneath.
    struct Row {
        QList<QTableWidgetItem*> Items;
        int64_t Bytes;
        bool Data;
    };
    std::vector<Row> rows;
    for (int r = 0; r < rowCount(); ++r) {
        Row row{{}, BytesOf(r), IsDataRow(r)};
        for (int c = 0; c < columnCount(); ++c) row.Items << takeItem(r, c);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.Data != b.Data) return a.Data;
        return a.Bytes > b.Bytes;
    });
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < columnCount(); ++c) setItem(r, c, rows[size_t(r)].Items[c]);
        item(r, colPlatz)->setText(QString::number(r + 1));
    }
}

void TTop100Grid::sgTop100CheckBoxClick(bool Checked) {
    headerChecked_ = Checked;
    updateHeader();
    for (int r = 0; r < rowCount(); ++r) SetChecked(r, Checked);
}

}  // namespace vx::app
