#include "regscan/scan_grid_model.h"

#include <QRegularExpression>

#include <algorithm>

#include "base/language.h"

namespace vx::regscan {

TMarkupGridModel::TMarkupGridModel(int Columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(Columns), emptyCells_(Columns, 1), freeFrom_(Columns, 1) {
    rows_.append(emptyRow());
}

TMarkupGridModel::Row TMarkupGridModel::emptyRow() const {
    Row r;
    r.cells = QStringList(QVector<QString>(columns_));
    r.objects = QVector<QVariant>(columns_);
    return r;
}

TMarkupGridModel::Row* TMarkupGridModel::row(int gridRow) {
    return gridRow >= 1 && gridRow <= rows_.size() ? &rows_[gridRow - 1] : nullptr;
}

const TMarkupGridModel::Row* TMarkupGridModel::row(int gridRow) const {
    return gridRow >= 1 && gridRow <= rows_.size() ? &rows_[gridRow - 1] : nullptr;
}

void TMarkupGridModel::countEmptyCells(const Row& r, int Sign) {
    for (int c = 0; c < columns_; ++c)
        if (r.cells[c].isEmpty()) emptyCells_[c] += Sign;
}

void TMarkupGridModel::rowRemoved(int gridRow) {
    // The rows below moved up by one; those above kept their places and their cells.
    for (int c = 0; c < columns_; ++c)
        if (freeFrom_[c] > gridRow) --freeFrom_[c];
}

void TMarkupGridModel::cellChanged(int Column, int gridRow) {
    const QModelIndex at = index(gridRow - 1, Column);
    emit dataChanged(at, at);
}

QString TMarkupGridModel::Cell(int Column, int gridRow) const {
    if (gridRow == 0) return headers_.value(Column);
    const Row* r = row(gridRow);
    return r && Column >= 0 && Column < columns_ ? r->cells[Column] : QString();
}

void TMarkupGridModel::SetCell(int Column, int gridRow, const QString& Text) {
    if (gridRow == 0) {
        if (Column >= 0 && Column < columns_) {
            while (headers_.size() < columns_) headers_ << QString();
            headers_[Column] = Text;
            emit headerDataChanged(Qt::Horizontal, Column, Column);
        }
        return;
    }
    Row* r = row(gridRow);
    if (!r || Column < 0 || Column >= columns_) return;
    const bool wasEmpty = r->cells[Column].isEmpty();
    r->cells[Column] = Text;
    if (wasEmpty != Text.isEmpty()) emptyCells_[Column] += wasEmpty ? -1 : 1;
    if (Text.isEmpty()) freeFrom_[Column] = std::min(freeFrom_[Column], gridRow);
    cellChanged(Column, gridRow);
}

QVariant TMarkupGridModel::Object(int Column, int gridRow) const {
    const Row* r = row(gridRow);
    return r && Column >= 0 && Column < columns_ ? r->objects[Column] : QVariant();
}

void TMarkupGridModel::SetObject(int Column, int gridRow, const QVariant& Value) {
    if (Row* r = row(gridRow); r && Column >= 0 && Column < columns_) r->objects[Column] = Value;
}

TScannedItemData* TMarkupGridModel::Item(int gridRow) const {
    const Row* r = row(gridRow);
    return r ? r->item.get() : nullptr;
}

void TMarkupGridModel::SetItem(int gridRow, std::unique_ptr<TScannedItemData> Item) {
    if (Row* r = row(gridRow)) r->item = std::move(Item);
}

bool TMarkupGridModel::HasCheckBox(int gridRow) const {
    const Row* r = row(gridRow);
    return gridRow == 0 || (r && r->hasCheckBox);
}

bool TMarkupGridModel::Checked(int gridRow) const {
    if (gridRow == 0) return headerChecked_;
    const Row* r = row(gridRow);
    return r && r->hasCheckBox && r->checked;
}

void TMarkupGridModel::SetCheckBox(int gridRow, bool Has, bool Checked) {
    Row* r = row(gridRow);
    if (!r) return;
    r->hasCheckBox = Has;
    r->checked = Checked;
    cellChanged(0, gridRow);
}

void TMarkupGridModel::SetChecked(int gridRow, bool Checked) {
    if (gridRow == 0) {
        headerChecked_ = Checked;
        emit headerDataChanged(Qt::Horizontal, 0, 0);
        return;
    }
    Row* r = row(gridRow);
    if (!r || !r->hasCheckBox) return;
    r->checked = Checked;
    cellChanged(0, gridRow);
}

void TMarkupGridModel::SetHeaders(const QStringList& Titles) {
    headers_ = Titles;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void TMarkupGridModel::ClearToOneRow() {
    beginResetModel();
    rows_.clear();
    rows_.append(emptyRow());
    emptyCells_.fill(1);
    freeFrom_.fill(1);
    endResetModel();
}

int TMarkupGridModel::AppendRow() {
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
    rows_.append(emptyRow());
    countEmptyCells(rows_.back(), 1);
    endInsertRows();
    return int(rows_.size());
}

void TMarkupGridModel::RemoveRow(int gridRow) {
    if (!row(gridRow)) return;
    if (rows_.size() <= 1) {
        ClearRow(gridRow);
        return;
    }
    beginRemoveRows(QModelIndex(), gridRow - 1, gridRow - 1);
    countEmptyCells(rows_[gridRow - 1], -1);
    rows_.removeAt(gridRow - 1);
    rowRemoved(gridRow);
    endRemoveRows();
}

void TMarkupGridModel::ClearRow(int gridRow) {
    Row* r = row(gridRow);
    if (!r) return;
    countEmptyCells(*r, -1);
    *r = emptyRow();
    countEmptyCells(*r, 1);
    for (int c = 0; c < columns_; ++c) freeFrom_[c] = std::min(freeFrom_[c], gridRow);
    emit dataChanged(index(gridRow - 1, 0), index(gridRow - 1, columns_ - 1));
}

int TMarkupGridModel::GetFreeGridRow(int Column) {
    // The search starts below the rows known to be filled and is skipped when the column has no
    // empty cell at all, which is the case for every finding after the first.
    if (Column >= 0 && Column < columns_ && emptyCells_[Column] > 0) {
        const QVector<Row>& rows = rows_;
        for (int r = std::max(1, freeFrom_[Column]); r <= rows.size(); ++r)
            if (rows[r - 1].cells[Column].isEmpty()) {
                freeFrom_[Column] = r;
                return r;
            }
    }
    beginInsertRows(QModelIndex(), 0, 0);
    rows_.insert(0, emptyRow());
    countEmptyCells(rows_.front(), 1);
    // The new row is empty in every column, so it is each column's first free row.
    freeFrom_.fill(1);
    endInsertRows();
    return 1;
}

int TMarkupGridModel::CountCheckedRows() const {
    int count = 0;
    for (const Row& r : rows_) count += r.hasCheckBox && r.checked ? 1 : 0;
    return count;
}

int TMarkupGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TMarkupGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TMarkupGridModel::data(const QModelIndex& index, int role) const {
    const Row* r = row(index.row() + 1);
    if (!r || index.column() >= columns_) return {};
    switch (role) {
    case Qt::DisplayRole:
        return r->cells[index.column()];
    case Qt::ToolTipRole:
        return StripMarkup(r->cells[index.column()]);
    case Qt::CheckStateRole:
        if (index.column() == 0 && r->hasCheckBox) return r->checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return CellData ? CellData(index.column(), index.row() + 1, role) : QVariant();
    }
}

bool TMarkupGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Row* r = row(index.row() + 1);
    if (!r || role != Qt::CheckStateRole || index.column() != 0 || !r->hasCheckBox) return false;
    r->checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index);
    emit checkBoxClicked(index.row() + 1);
    return true;
}

QVariant TMarkupGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return StripMarkup(headers_.value(section));
    if (orientation == Qt::Horizontal && role == Qt::CheckStateRole && section == 0)
        return headerChecked_ ? Qt::Checked : Qt::Unchecked;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TMarkupGridModel::flags(const QModelIndex& index) const {
    const Row* r = row(index.row() + 1);
    if (!r) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && r->hasCheckBox &&
        (!CanClickCell || CanClickCell(index.column(), index.row() + 1)))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QString StripMarkup(const QString& Markup) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = Markup;
    text.remove(tags);
    return vx::base::DecodeHtmlEntities(text).trimmed();
}

}  // namespace vx::regscan
