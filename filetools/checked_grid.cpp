#include "filetools/checked_grid.h"

namespace vx::filetools {

namespace {

bool ticked(const QAbstractItemModel& grid, int row, int col) {
    return grid.data(grid.index(row, col), Qt::CheckStateRole).toInt() == Qt::Checked;
}

qint64 numberOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

}  // namespace

bool HasCheckedRow(const QAbstractItemModel& Grid, int Col) {
    for (int row = 0; row < Grid.rowCount(); ++row)
        if (ticked(Grid, row, Col)) return true;
    return false;
}

int CountCheckedRows(const QAbstractItemModel& Grid, int Col) {
    int count = 0;
    for (int row = 0; row < Grid.rowCount(); ++row)
        if (ticked(Grid, row, Col)) ++count;
    return count;
}

int sgDIRSearchResultCustomCompare(const QString& Text1, const QString& Text2) {
    const qint64 a = numberOf(Text1), b = numberOf(Text2);
    return a == b ? 0 : (a > b ? 1 : -1);
}

}  // namespace vx::filetools
