#include "filetools/file_grid_model.h"

#include <QFileInfo>

#include <algorithm>

#include "base/paths.h"
#include "filetools/checked_grid.h"

namespace vx::filetools {

qint64 SizeOfText(const QString& Text) {
    bool ok = false;
    const qint64 value = Text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

int TFileGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TFileGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TFileGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const TFileGridRow& row = rows_[size_t(index.row())];
    if (index.column() == colCheck && role == Qt::CheckStateRole)
        return row.Checked ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    switch (index.column()) {
        case colName: return row.Path;
        case colSize: return row.SizeText;
        case colType: return row.Type;
        default: return {};
    }
}

bool TFileGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != colCheck || role != Qt::CheckStateRole) return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    emit checkChanged();
    return true;
}

QVariant TFileGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case colCheck: return QStringLiteral(" ");
        case colName: return QStringLiteral("Name");
        case colSize: return QStringLiteral("Größe (Byte)");
        case colType: return QStringLiteral("Typ");
        default: return {};
    }
}

Qt::ItemFlags TFileGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == colCheck) f |= Qt::ItemIsUserCheckable;
    return f;
}

void TFileGridModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged();
    auto key_less = [column](const TFileGridRow& a, const TFileGridRow& b) {
        switch (column) {
            case colCheck: return int(a.Checked) < int(b.Checked);
            case colSize: return sgDIRSearchResultCustomCompare(a.SizeText, b.SizeText) < 0;
            case colType: return a.Type.compare(b.Type, Qt::CaseInsensitive) < 0;
            default: return a.Path.compare(b.Path, Qt::CaseInsensitive) < 0;
        }
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), key_less);
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](const TFileGridRow& a, const TFileGridRow& b) { return key_less(b, a); });
    emit layoutChanged();
}

qint64 TFileGridModel::Fill(const QStringList& Files) {
    beginResetModel();
    rows_.clear();
    qint64 total = 0;
    for (const QString& path : Files) {
        const qint64 size = std::max<qint64>(vx::base::GetFileSizeByName(path, false), 0);
        total += size;
        const QString suffix = QFileInfo(path).suffix();
        rows_.push_back({true, path, QString::number(size),
                         suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix});
    }
    endResetModel();
    return total;
}

void TFileGridModel::AddRow(const TFileGridRow& Row) {
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    rows_.push_back(Row);
    endInsertRows();
}

void TFileGridModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void TFileGridModel::SetAllChecked(bool Checked) {
    for (TFileGridRow& row : rows_) row.Checked = Checked;
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0));
}

void TFileGridModel::SetChecked(int Row, bool Checked) {
    if (Row < 0 || Row >= int(rows_.size())) return;
    rows_[size_t(Row)].Checked = Checked;
    emit dataChanged(index(Row, 0), index(Row, 0));
}

qint64 TFileGridModel::CheckedSize() const {
    qint64 total = 0;
    for (const TFileGridRow& row : rows_)
        if (row.Checked && QFileInfo::exists(row.Path)) total += SizeOfText(row.SizeText);
    return total;
}

int TFileGridModel::Narrow(const QString& Text) {
    int matched = 0;
    for (TFileGridRow& row : rows_) {
        row.Checked = Text.isEmpty() || row.Path.contains(Text, Qt::CaseInsensitive);
        if (row.Checked && !Text.isEmpty()) ++matched;
    }
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0));
    sort(colCheck, Qt::DescendingOrder);
    return Text.isEmpty() ? int(rows_.size()) : matched;
}

void TFileGridModel::RemoveRowAt(int Row) {
    if (Row < 0 || Row >= int(rows_.size())) return;
    beginRemoveRows({}, Row, Row);
    rows_.erase(rows_.begin() + Row);
    endRemoveRows();
}

void TFileGridModel::RemoveChecked() {
    for (int row = int(rows_.size()) - 1; row >= 0; --row)
        if (rows_[size_t(row)].Checked) RemoveRowAt(row);
}

QStringList TFileGridModel::TakeCheckedForShredding(qint64& TotalBytes) {
    QStringList paths;
    TotalBytes = 0;
    for (int row = int(rows_.size()) - 1; row >= 0; --row) {
        const TFileGridRow taken = rows_[size_t(row)];
        if (!taken.Checked) continue;
        RemoveRowAt(row);
        // A link is never followed to what it names: only a file that is there as itself.
        const QFileInfo info(taken.Path);
        if (info.exists() || info.isSymLink()) {
            paths << taken.Path;
            TotalBytes += SizeOfText(taken.SizeText);
        }
    }
    return paths;
}

}  // namespace vx::filetools
