#include "base/ui/german_file_columns.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace vx::ui {

QVariant GermanFileColumn(const QFileSystemModel& Model, const QModelIndex& SourceIndex, int Role) {
    if (Role != Qt::DisplayRole || !SourceIndex.isValid()) return {};
    const QModelIndex first = SourceIndex.siblingAtColumn(0);
    switch (SourceIndex.column()) {
    case 1:
        // Folders have no size of their own; Qt leaves the cell empty and so do we.
        if (Model.isDir(first)) return QString();
        // Qt's German size texts know no singular.
        if (Model.size(first) == 1) return QStringLiteral("1 Byte");
        return QLocale().formattedDataSize(Model.size(first), 1, QLocale::DataSizeTraditionalFormat);
    case 3:
        return QLocale().toString(Model.lastModified(first), QLocale::ShortFormat);
    default:
        return {};
    }
}

QVariant TGermanFileColumns::data(const QModelIndex& Index, int Role) const {
    if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QVariant german = GermanFileColumn(*files, mapToSource(Index), Role);
        if (german.isValid()) return german;
    }
    return QIdentityProxyModel::data(Index, Role);
}

}  // namespace vx::ui
