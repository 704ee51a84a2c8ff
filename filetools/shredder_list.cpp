#include "filetools/shredder_list.h"

namespace vx::filetools {

void TShredderListModel::Add(const QString& Path) {
    items_.append(Path);
    notify();
}

void TShredderListModel::Add(const QStringList& Paths) {
    items_.append(Paths);
    notify();
}

void TShredderListModel::RemoveAt(int Index) {
    if (Index < 0 || Index >= items_.size()) return;
    items_.removeAt(Index);
    notify();
}

void TShredderListModel::Clear() {
    items_.clear();
    notify();
}

void TShredderListModel::AddDroppedFolder(const QString& Folder) {
    if (!folders_.contains(Folder)) folders_.append(Folder);
}

void TShredderListModel::SetButtonsEnabled(bool Enabled) {
    buttonsEnabled_ = Enabled;
    notify();
}

void TShredderListModel::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        emit changed();
    }
}

void TShredderListModel::notify() {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    emit changed();
}

}  // namespace vx::filetools
