#pragma once
// TCategoryButtons: collapsible groups of large buttons (54 pixels, bold captions), one per action,
// which the user may rearrange by dragging a button onto another place (in its own or another
// group). The arrangement is a TCategoryLayout; a click runs the button's action.
#include <QColor>
#include <QWidget>

#include <functional>

#include "app/pages/category_layout.h"

class QAction;
class QToolButton;
class QVBoxLayout;

namespace vx::app {

class TCategoryButtons : public QWidget {
    Q_OBJECT
  public:
    static constexpr int ButtonHeight = 54;
    // The action of a name; null leaves the button without an action (it is not shown).
    using ActionOf = std::function<QAction*(const QString& Name)>;

    explicit TCategoryButtons(QWidget* parent = nullptr);

    void SetActionSource(ActionOf Source) { actionOf_ = std::move(Source); }
    void SetCategories(const TCategoryLayout& Layout);
    const TCategoryLayout& Categories() const { return layout_; }

    void SetCollapsed(int Category, bool Collapsed);
    // Moves a button before the button To of category ToCategory (To == the category's count:
    // at its end).
    bool MoveItem(int FromCategory, int From, int ToCategory, int To);

    // The selected (and focused) button; -1, -1 for none.
    void SelectItem(int Category, int Item);
    int SelectedCategory() const { return selectedCategory_; }
    int SelectedItem() const { return selectedItem_; }
    QAction* SelectedAction() const;
    QToolButton* Button(int Category, int Item) const;
    QToolButton* Header(int Category) const;

  signals:
    void layoutChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void rebuild();
    void dropAt(const QPoint& pos, int fromCategory, int from);

    TCategoryLayout layout_;
    ActionOf actionOf_;
    QVBoxLayout* box_ = nullptr;
    QList<QToolButton*> headers_;
    QList<QList<QToolButton*>> buttons_;
    QList<QWidget*> groups_;
    int selectedCategory_ = -1;
    int selectedItem_ = -1;
    QPoint pressPos_;
};

}  // namespace vx::app
