#include "cleaning/plugin_tree_view.h"

#include <QMouseEvent>

#include "cleaning/plugin_tree.h"

namespace vx::cleaning {

void TPluginItemDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const {
    QStyledItemDelegate::initStyleOption(Option, Index);
    const int state = Index.data(TPluginTree::StateRole).toInt();
    Option->features |= QStyleOptionViewItem::HasCheckIndicator;
    Option->checkState = state == StateChecked  ? Qt::Checked
                         : state == StatePartly ? Qt::PartiallyChecked
                                                : Qt::Unchecked;
    const int image = Index.data(TPluginTree::ImageIndexRole).toInt();
    if (Images && image >= 0) {
        const QIcon icon = Images(image);
        if (!icon.isNull()) {
            Option->icon = icon;
            Option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }
}

QRect TPluginItemDelegate::StateImageRect(QStyleOptionViewItem Option, const QModelIndex& Index) const {
    initStyleOption(&Option, Index);
    const QWidget* widget = Option.widget;
    const QStyle* style = widget ? widget->style() : nullptr;
    return style ? style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &Option, widget) : QRect();
}

TPluginTreeView::TPluginTreeView(QWidget* parent) : QTreeView(parent), delegate_(new TPluginItemDelegate(this)) {
    setItemDelegate(delegate_);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIndentation(19);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(false);
}

QRect TPluginTreeView::StateImageRect(const QModelIndex& Index) const {
    if (!Index.isValid()) return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(Index);
    if (option.rect.isEmpty()) return {};
    return delegate_->StateImageRect(option, Index);
}

bool TPluginTreeView::onStateImage(const QPoint& Pos, QModelIndex& Index) const {
    Index = indexAt(Pos);
    return Index.isValid() && StateImageRect(Index).contains(Pos);
}

void TPluginTreeView::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    QModelIndex index;
    if (event->button() == Qt::LeftButton && onStateImage(event->position().toPoint(), index))
        emit stateImagePressed(index);
}

void TPluginTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click on the state image is a second click on it.
    QModelIndex index;
    if (event->button() == Qt::LeftButton && onStateImage(event->position().toPoint(), index)) {
        emit stateImagePressed(index);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TPluginTreeView::mouseMoveEvent(QMouseEvent* event) {
    QTreeView::mouseMoveEvent(event);
    emit hovered(indexAt(event->position().toPoint()));
}

}  // namespace vx::cleaning
