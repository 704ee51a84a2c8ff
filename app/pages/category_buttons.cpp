#include "app/pages/category_buttons.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::app {

namespace {

const char kMime[] = "application/x-vellumtrex-category-button";

QColor colorOf(quint32 colorRef) { return QColor::fromRgb(RgbFromColorRef(colorRef)); }

}  // namespace

TCategoryButtons::TCategoryButtons(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CategoryButtons1"));
    setAcceptDrops(true);
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(2);
}

void TCategoryButtons::SetCategories(const TCategoryLayout& Layout) {
    layout_ = Layout;
    selectedCategory_ = selectedItem_ = -1;
    rebuild();
}

void TCategoryButtons::rebuild() {
    for (QWidget* group : std::as_const(groups_)) group->deleteLater();
    for (QToolButton* header : std::as_const(headers_)) header->deleteLater();
    groups_.clear();
    headers_.clear();
    buttons_.clear();
    while (QLayoutItem* item = box_->takeAt(0)) delete item;

    QFont bold = font();
    bold.setBold(true);
    for (int c = 0; c < layout_.size(); ++c) {
        const TCategory& category = layout_[c];
        auto* header = new QToolButton(this);
        header->setObjectName(QStringLiteral("CategoryHeader%1").arg(c));
        header->setText((category.Collapsed ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) +
                        category.Caption);
        header->setToolButtonStyle(Qt::ToolButtonTextOnly);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setAutoRaise(true);
        header->setProperty("categoryIndex", c);
        connect(header, &QToolButton::clicked, this,
                [this, c] { SetCollapsed(c, !layout_[c].Collapsed); });
        box_->addWidget(header);
        headers_ << header;

        auto* group = new QWidget(this);
        group->setAutoFillBackground(true);
        QPalette palette = group->palette();
        palette.setColor(QPalette::Window, colorOf(category.Color));
        palette.setColor(QPalette::Button, colorOf(category.Color));
        palette.setColor(QPalette::ButtonText, Qt::black);
        group->setPalette(palette);
        auto* groupBox = new QVBoxLayout(group);
        groupBox->setContentsMargins(2, 2, 2, 2);
        groupBox->setSpacing(1);
        QList<QToolButton*> row;
        for (int i = 0; i < category.Items.size(); ++i) {
            QAction* action = actionOf_ ? actionOf_(category.Items[i]) : nullptr;
            auto* button = new QToolButton(group);
            button->setObjectName(QStringLiteral("CategoryButton_%1").arg(category.Items[i]));
            button->setFixedHeight(ButtonHeight);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setFont(bold);
            button->setCheckable(true);
            button->setAutoRaise(true);
            button->setIconSize(QSize(24, 24));
            if (action) {
                button->setText(action->text());
                button->setIcon(action->icon());
                button->setToolTip(action->toolTip());
                connect(button, &QToolButton::clicked, this, [this, c, i, action] {
                    SelectItem(c, i);
                    action->trigger();
                });
            } else {
                // An action this program does not know keeps its place but shows nothing.
                button->hide();
            }
            button->setProperty("categoryIndex", c);
            button->setProperty("itemIndex", i);
            button->installEventFilter(this);
            groupBox->addWidget(button);
            row << button;
        }
        group->setVisible(!category.Collapsed);
        box_->addWidget(group);
        groups_ << group;
        buttons_ << row;
    }
    box_->addStretch(1);
    if (selectedCategory_ >= 0) SelectItem(selectedCategory_, selectedItem_);
}

void TCategoryButtons::SetCollapsed(int Category, bool Collapsed) {
    if (Category < 0 || Category >= layout_.size()) return;
    layout_[Category].Collapsed = Collapsed;
    groups_[Category]->setVisible(!Collapsed);
    headers_[Category]->setText((Collapsed ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) +
                                layout_[Category].Caption);
    emit layoutChanged();
}

bool TCategoryButtons::MoveItem(int FromCategory, int From, int ToCategory, int To) {
    const int n = layout_.size();
    if (FromCategory < 0 || FromCategory >= n || ToCategory < 0 || ToCategory >= n) return false;
    QStringList& source = layout_[FromCategory].Items;
    if (From < 0 || From >= source.size()) return false;
    if (To < 0 || To > layout_[ToCategory].Items.size()) return false;
    const QString action = source.takeAt(From);
    if (FromCategory == ToCategory && To > From) --To;
    layout_[ToCategory].Items.insert(To, action);
    selectedCategory_ = selectedItem_ = -1;
    rebuild();
    emit layoutChanged();
    return true;
}

QToolButton* TCategoryButtons::Button(int Category, int Item) const {
    if (Category < 0 || Category >= buttons_.size()) return nullptr;
    if (Item < 0 || Item >= buttons_[Category].size()) return nullptr;
    return buttons_[Category][Item];
}

QToolButton* TCategoryButtons::Header(int Category) const {
    return Category >= 0 && Category < headers_.size() ? headers_[Category] : nullptr;
}

void TCategoryButtons::SelectItem(int Category, int Item) {
    if (QToolButton* old = Button(selectedCategory_, selectedItem_)) old->setChecked(false);
    selectedCategory_ = Category;
    selectedItem_ = Item;
    if (QToolButton* button = Button(Category, Item)) {
        button->setChecked(true);
        // The search marks its find while the user goes on typing in the search box: the keyboard
        // moves along only when it was among the buttons already.
        const QWidget* focused = QApplication::focusWidget();
        if (focused && isAncestorOf(focused)) button->setFocus();
    }
}

QAction* TCategoryButtons::SelectedAction() const {
    if (!Button(selectedCategory_, selectedItem_) || !actionOf_) return nullptr;
    return actionOf_(layout_[selectedCategory_].Items[selectedItem_]);
}

bool TCategoryButtons::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QToolButton*>(watched);
    if (!button) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - pressPos_).manhattanLength() >=
                QApplication::startDragDistance()) {
            auto* mime = new QMimeData;
            mime->setData(kMime, QStringLiteral("%1,%2")
                                     .arg(button->property("categoryIndex").toInt())
                                     .arg(button->property("itemIndex").toInt())
                                     .toLatin1());
            auto* drag = new QDrag(button);
            drag->setMimeData(mime);
            drag->setPixmap(button->grab());
            button->setDown(false);
            drag->exec(Qt::MoveAction);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCategoryButtons::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kMime)) event->acceptProposedAction();
}

void TCategoryButtons::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(kMime)) event->acceptProposedAction();
}

void TCategoryButtons::dropEvent(QDropEvent* event) {
    const QList<QByteArray> parts = event->mimeData()->data(kMime).split(',');
    if (parts.size() != 2) return;
    event->acceptProposedAction();
    dropAt(event->position().toPoint(), parts[0].toInt(), parts[1].toInt());
}

void TCategoryButtons::dropAt(const QPoint& pos, int fromCategory, int from) {
    // Onto a button: before it (after it in its lower half); onto a header or a group's free
    // space: at the end of that group.
    for (int c = 0; c < layout_.size(); ++c) {
        if (headers_[c]->geometry().contains(pos)) {
            MoveItem(fromCategory, from, c, layout_[c].Items.size());
            return;
        }
        if (!groups_[c]->isVisible() || !groups_[c]->geometry().contains(pos)) continue;
        const QPoint inGroup = groups_[c]->mapFrom(this, pos);
        for (int i = 0; i < buttons_[c].size(); ++i) {
            const QRect r = buttons_[c][i]->geometry();
            if (r.contains(inGroup)) {
                MoveItem(fromCategory, from, c, inGroup.y() > r.center().y() ? i + 1 : i);
                return;
            }
        }
        MoveItem(fromCategory, from, c, layout_[c].Items.size());
        return;
    }
}

}  // namespace vx::app
