#include "filetools/duplicate_result_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "filetools/duplicate_compare.h"

namespace vx::filetools {

namespace {

// "Platzbedarf": a bar of 0 to 100 from the size class; items that carry no class stay blank.
class SizeBarDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int value = index.data(TDuplicateResultView::SizeClassRole).toInt();
        if (value <= 0) return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 3, -2, -3);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = value;
        bar.textVisible = false;
        bar.state = option.state | QStyle::State_Horizontal;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
    }
};

}  // namespace

TDuplicateResultView::TDuplicateResultView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("ogDFSearchResult"));
    setColumnCount(3);
    setHeaderLabels(
        {QStringLiteral("Auswahl"), QStringLiteral("Platzbedarf"), QStringLiteral("Dateien")});
    setItemDelegateForColumn(1, new SizeBarDelegate(this));
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 60);
    setColumnWidth(1, 100);
    setColumnWidth(2, 400);
}

void TDuplicateResultView::AddGroups(const std::vector<DuplicateGroup>& Groups) {
    QList<QTreeWidgetItem*> tops;
    tops.reserve(qsizetype(Groups.size()));
    for (const DuplicateGroup& g : Groups) {
        auto* group = new QTreeWidgetItem;
        group->setText(0, QStringLiteral("%1 (%2)").arg(g.Caption).arg(g.Items.size()));
        group->setData(0, SizeRole, qint64(g.Size));
        for (const DuplicateItem& item : g.Items) {
            auto* child = new QTreeWidgetItem(group);
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            child->setCheckState(0, item.Selected ? Qt::Checked : Qt::Unchecked);
            child->setData(1, SizeClassRole, item.SizeClass);
            child->setText(2, item.Path);
            child->setData(0, SizeRole, qint64(item.Size));
        }
        tops << group;
    }
    addTopLevelItems(tops);
    for (QTreeWidgetItem* group : tops) {
        group->setFirstColumnSpanned(true);
        group->setExpanded(true);
    }
}

QStringList TDuplicateResultView::ItemTexts(const QTreeWidgetItem* Item) {
    return {Item->checkState(0) == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"),
            QString::number(Item->data(1, SizeClassRole).toInt()), Item->text(2),
            QString::number(Item->data(0, SizeRole).toLongLong())};
}

}  // namespace vx::filetools
