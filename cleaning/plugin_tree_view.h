#pragma once
// The view of the plug-in tree (tvPlugins): each node's check state drawn as its state image from
// the model's state role, its icon from the page's image list by index. A press on the state
// image is reported, never toggled by the view; moves of the mouse over the nodes are reported
// for the help panel.
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

namespace vx::cleaning {

class TPluginItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The icon of an image index (pilPlugins).
    std::function<QIcon(int ImageIndex)> Images;
    // Where the state image of the item lies in the view.
    QRect StateImageRect(QStyleOptionViewItem Option, const QModelIndex& Index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;
};

class TPluginTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TPluginTreeView(QWidget* parent = nullptr);
    TPluginItemDelegate* Delegate() const { return delegate_; }
    // The state image of a node as the view shows it now (empty when it is not shown).
    QRect StateImageRect(const QModelIndex& Index) const;

signals:
    void stateImagePressed(const QModelIndex& Index);
    // The node under the mouse; invalid over empty space.
    void hovered(const QModelIndex& Index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool onStateImage(const QPoint& Pos, QModelIndex& Index) const;
    TPluginItemDelegate* delegate_;
};

}  // namespace vx::cleaning
