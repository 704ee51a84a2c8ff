#include "app/frame/office_pager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegion>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace vx::app {

namespace {

// A tab bar that says when its tabs were laid out anew (text, visibility, style), so that the
// strip can give it its full width again.
class PagerTabBar : public QTabBar {
  public:
    using QTabBar::QTabBar;
    std::function<void()> onLayoutChange;

  protected:
    void tabLayoutChange() override {
        QTabBar::tabLayoutChange();
        if (onLayoutChange) onLayoutChange();
    }
};

// "Home" and "Ende": the style's arrow with a bar at the end it leads to, in the button's text
// colour, so that they read in every style like the two arrows beside them.
class EdgeScrollButton : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        const int inset = std::max(3, width() / 5);
        const QRect bar = arrowType() == Qt::LeftArrow
                              ? QRect(inset, inset, 2, height() - 2 * inset)
                              : QRect(width() - inset - 2, inset, 2, height() - 2 * inset);
        painter.fillRect(bar, palette().color(group, QPalette::ButtonText));
    }
};

QToolButton* scrollButton(QWidget* parent, const char* name, const QString& hint,
                          Qt::ArrowType arrow, bool toEdge) {
    QToolButton* button = toEdge ? new EdgeScrollButton(parent) : new QToolButton(parent);
    button->setArrowType(arrow);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

TOfficePager::TOfficePager(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(1);

    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("pnlTabStrip"));
    auto* bar = new PagerTabBar(strip_);
    bar->onLayoutChange = [this] { fitBar(); };
    bar_ = bar;
    bar_->setObjectName(QStringLiteral("tbPages"));
    // The strip scrolls the bar; the bar itself always has room for every tab.
    bar_->setUsesScrollButtons(false);
    bar_->setExpanding(false);
    bar_->setElideMode(Qt::ElideNone);
    bar_->installEventFilter(this);
    strip_->installEventFilter(this);
    row_->addWidget(strip_, 1);

    btnScrollBack =
        scrollButton(this, "btnScrollBack", QStringLiteral("zurück"), Qt::LeftArrow, false);
    btnScrollForward =
        scrollButton(this, "btnScrollForward", QStringLiteral("vor"), Qt::RightArrow, false);
    btnScrollHome =
        scrollButton(this, "btnScrollHome", QStringLiteral("Home"), Qt::LeftArrow, true);
    btnScrollEnd = scrollButton(this, "btnScrollEnd", QStringLiteral("Ende"), Qt::RightArrow, true);
    for (QToolButton* button : {btnScrollBack, btnScrollForward, btnScrollHome, btnScrollEnd})
        row_->addWidget(button);
    connect(btnScrollBack, &QToolButton::clicked, this, &TOfficePager::scrollBack);
    connect(btnScrollForward, &QToolButton::clicked, this, &TOfficePager::scrollForward);
    connect(btnScrollHome, &QToolButton::clicked, this, &TOfficePager::scrollHome);
    connect(btnScrollEnd, &QToolButton::clicked, this, &TOfficePager::scrollEnd);

    stack_ = new QStackedWidget(this);
    layout->addLayout(row_);
    layout->addWidget(stack_, 1);
    connect(bar_, &QTabBar::currentChanged, this, &TOfficePager::onBarCurrentChanged);
    fitBar();
}

int TOfficePager::addTab(QWidget* page, const QString& text) {
    stack_->addWidget(page);
    return bar_->addTab(text);
}

int TOfficePager::count() const {
    return bar_->count();
}
QWidget* TOfficePager::widget(int index) const {
    return stack_->widget(index);
}
int TOfficePager::currentIndex() const {
    return bar_->currentIndex();
}

void TOfficePager::setCurrentIndex(int index) {
    if (index < 0 || index >= count()) return;
    bar_->setCurrentIndex(index);
}

QString TOfficePager::tabText(int index) const {
    return bar_->tabText(index);
}
void TOfficePager::setTabText(int index, const QString& text) {
    bar_->setTabText(index, text);
}
void TOfficePager::setTabToolTip(int index, const QString& tip) {
    bar_->setTabToolTip(index, tip);
}
bool TOfficePager::isTabVisible(int index) const {
    return bar_->isTabVisible(index);
}
void TOfficePager::setTabVisible(int index, bool visible) {
    bar_->setTabVisible(index, visible);
}
bool TOfficePager::isTabEnabled(int index) const {
    return bar_->isTabEnabled(index);
}
void TOfficePager::setTabEnabled(int index, bool enabled) {
    bar_->setTabEnabled(index, enabled);
}

void TOfficePager::setCornerWidget(QWidget* widget) {
    if (corner_) {
        row_->removeWidget(corner_);
        corner_->deleteLater();
    }
    corner_ = widget;
    if (widget) {
        widget->setParent(this);
        row_->addWidget(widget);
    }
}

void TOfficePager::onBarCurrentChanged(int index) {
    if (index >= 0 && index < stack_->count()) stack_->setCurrentIndex(index);
    ensureTabVisible(index);
    emit currentChanged(index);
}

void TOfficePager::fitBar() {
    const QSize hint = bar_->sizeHint();
    strip_->setFixedHeight(hint.height());
    if (bar_->size() != hint) bar_->resize(hint);
    setOffset(offset_);
}

int TOfficePager::rowEnd() const {
    int end = 0;
    for (int i = 0; i < bar_->count(); ++i)
        if (bar_->isTabVisible(i)) end = std::max(end, bar_->tabRect(i).right() + 1);
    return end;
}

int TOfficePager::lastStart() const {
    const int end = rowEnd();
    const QList<int> starts = visibleTabStarts();
    for (int start : starts)
        if (end - start <= strip_->width()) return start;
    // Not even the last tab fits: the row can go as far as that tab.
    return starts.isEmpty() ? 0 : starts.last();
}

int TOfficePager::maxScrollOffset() const {
    return lastStart();
}

int TOfficePager::widthForAllTabs() const {
    // From the size hints: before the first show the row has not laid out its widgets yet.
    const QMargins margins = row_->contentsMargins();
    int beside = margins.left() + margins.right();
    for (int i = 0; i < row_->count(); ++i) {
        QLayoutItem* item = row_->itemAt(i);
        if (item->widget() == strip_ || item->isEmpty()) continue;
        beside += item->sizeHint().width() + row_->spacing();
    }
    return rowEnd() + beside;
}

void TOfficePager::setOffset(int offset) {
    // Always at the start of a tab: a row that begins in the middle of one would cut its caption.
    int start = 0;
    for (int s : visibleTabStarts())
        if (s <= offset) start = s;
    offset_ = std::clamp(start, 0, maxScrollOffset());
    bar_->move(-offset_, 0);
    maskPartialTab();
    if (!btnScrollEnd) return;  // still being built
    btnScrollBack->setEnabled(offset_ > 0);
    btnScrollHome->setEnabled(offset_ > 0);
    btnScrollForward->setEnabled(offset_ < maxScrollOffset());
    btnScrollEnd->setEnabled(offset_ < maxScrollOffset());
}

void TOfficePager::maskPartialTab() {
    int shown = 0;
    bool cut = false;
    for (int i = 0; i < bar_->count(); ++i) {
        if (!bar_->isTabVisible(i)) continue;
        const QRect tab = bar_->tabRect(i);
        if (tab.left() < offset_) continue;
        if (tab.right() + 1 - offset_ <= strip_->width())
            shown = std::max(shown, tab.right() + 1 - offset_);
        else
            cut = true;
    }
    // A tab wider than the whole strip is still shown as far as it goes.
    if (cut && shown > 0)
        strip_->setMask(QRegion(0, 0, shown, strip_->height()));
    else
        strip_->clearMask();
}

QList<int> TOfficePager::visibleTabStarts() const {
    QList<int> starts;
    for (int i = 0; i < bar_->count(); ++i)
        if (bar_->isTabVisible(i)) starts << bar_->tabRect(i).left();
    std::sort(starts.begin(), starts.end());
    return starts;
}

void TOfficePager::scrollForward() {
    for (int start : visibleTabStarts())
        if (start > offset_) return setOffset(std::min(start, maxScrollOffset()));
    setOffset(maxScrollOffset());
}

void TOfficePager::scrollBack() {
    const QList<int> starts = visibleTabStarts();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        if (*it < offset_) return setOffset(*it);
    setOffset(0);
}

void TOfficePager::scrollHome() {
    setOffset(0);
}
void TOfficePager::scrollEnd() {
    setOffset(maxScrollOffset());
}

void TOfficePager::ensureTabVisible(int index) {
    if (index < 0 || index >= bar_->count() || !bar_->isTabVisible(index)) return;
    const QRect tab = bar_->tabRect(index);
    if (tab.left() < offset_) return setOffset(tab.left());
    if (tab.right() + 1 - offset_ <= strip_->width()) return;
    // The first start from which the whole tab fits; a tab wider than the strip starts it.
    for (int start : visibleTabStarts())
        if (tab.right() + 1 - start <= strip_->width() || start >= tab.left()) return setOffset(start);
}

QRect TOfficePager::visibleTabRect(int index) const {
    if (index < 0 || index >= bar_->count() || !bar_->isTabVisible(index)) return {};
    const int shown = strip_->mask().isEmpty() ? strip_->width() : strip_->mask().boundingRect().width();
    return bar_->tabRect(index).intersected(QRect(offset_, 0, shown, bar_->height()));
}

bool TOfficePager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::Resize) {
        setOffset(offset_);
        ensureTabVisible(currentIndex());
    } else if (watched == bar_ &&
               (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
                event->type() == QEvent::Polish)) {
        fitBar();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx::app
