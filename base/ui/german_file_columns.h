#pragma once
// Qt's file list writes sizes and times in the language of the session ("12 bytes",
// "18 Dec 2026"); the suite shows them as German whatever the session speaks.
#include <QIdentityProxyModel>

class QFileSystemModel;

namespace vx::ui {

// The size (column 1) and the time of change (column 3) of a QFileSystemModel entry in the
// default locale; an invalid QVariant for every other column and role.
QVariant GermanFileColumn(const QFileSystemModel& Model, const QModelIndex& SourceIndex, int Role);

// Placed over a QFileSystemModel (a file dialog's proxy): the same with the rest passed through.
class TGermanFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& Index, int Role) const override;
};

}  // namespace vx::ui
