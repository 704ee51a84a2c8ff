#pragma once
// The duplicate finder's result list: one expandable group per set of identical files (caption
// and item count), each item a check box "Auswahl", the bar "Platzbedarf" (the size class on the
// group's first item) and the path "Dateien".
#include <QStringList>
#include <QTreeWidget>
#include <vector>

namespace vx::filetools {

struct DuplicateGroup;

class TDuplicateResultView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TDuplicateResultView(QWidget* parent = nullptr);

    void AddGroups(const std::vector<DuplicateGroup>& Groups);
    int GroupCount() const { return topLevelItemCount(); }
    QTreeWidgetItem* Group(int Index) const { return topLevelItem(Index); }
    // The item's four texts: selection "1"/"0", size class, full path, size in bytes.
    static QStringList ItemTexts(const QTreeWidgetItem* Item);

    static constexpr int SizeClassRole = Qt::UserRole + 1;
    static constexpr int SizeRole = Qt::UserRole + 2;
};

}  // namespace vx::filetools
