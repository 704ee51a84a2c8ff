#pragma once
// The main window's pager: a row of page tabs with four scroll buttons ("zurück", "vor", "Home",
// "Ende", always shown) and corner buttons, over the stack of pages. Tab index = page index, as
// with a tab widget; tabs may be hidden (pages reached only by navigation) or disabled.
//
// The tab bar is laid out at its full width inside a clipping strip and scrolled by moving it:
// the tab bar's own scrolling takes the end of the last tab, hidden or not, as the end of the row,
// and with a hidden last page it never scrolls at all. The row scrolls by whole tabs: it always
// starts at a tab, and a tab the strip could show only in part is not shown at all, so no caption
// is ever cut.
#include <QTabBar>
#include <QWidget>

class QHBoxLayout;
class QStackedWidget;
class QToolButton;

namespace vx::app {

class TOfficePager : public QWidget {
    Q_OBJECT
  public:
    explicit TOfficePager(QWidget* parent = nullptr);

    int addTab(QWidget* page, const QString& text);
    int count() const;
    QWidget* widget(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);

    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    void setTabToolTip(int index, const QString& tip);
    bool isTabVisible(int index) const;
    void setTabVisible(int index, bool visible);
    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool enabled);

    QTabBar* tabBar() const { return bar_; }
    // The buttons at the right end of the tab row (page list, page menu).
    void setCornerWidget(QWidget* widget);
    QWidget* cornerWidget() const { return corner_; }

    // Scrolling of the tab row: by one tab, to its start and to its end. The offset is how far
    // the row is moved to the left (0 at its start).
    void scrollForward();
    void scrollBack();
    void scrollHome();
    void scrollEnd();
    int scrollOffset() const { return offset_; }
    int maxScrollOffset() const;
    // The width the pager needs to show every visible tab without scrolling.
    int widthForAllTabs() const;
    // The part of a tab's rectangle (tab-bar coordinates) that the strip shows; empty when none.
    QRect visibleTabRect(int index) const;

    QToolButton* btnScrollBack = nullptr;     // "zurück"
    QToolButton* btnScrollForward = nullptr;  // "vor"
    QToolButton* btnScrollHome = nullptr;     // "Home"
    QToolButton* btnScrollEnd = nullptr;      // "Ende"

  signals:
    void currentChanged(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onBarCurrentChanged(int index);
    void fitBar();
    void setOffset(int offset);
    void ensureTabVisible(int index);
    QList<int> visibleTabStarts() const;
    // The right end of the last visible tab (0 without one).
    int rowEnd() const;
    // The first start at which the row's end fits the strip.
    int lastStart() const;
    // Shows the tabs that fit the strip whole, hides the one cut at its end.
    void maskPartialTab();

    QWidget* strip_ = nullptr;
    QTabBar* bar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* corner_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    int offset_ = 0;
};

}  // namespace vx::app
