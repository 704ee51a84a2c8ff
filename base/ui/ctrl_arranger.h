#pragma once
// Sizing labels to their text and stacking, aligning and measuring controls in pixels of their
// parent, for forms whose controls are placed by code (the setup wizard's cards).
#include <QList>
#include <QWidget>
#include <cstdint>

class QLabel;

namespace vx::ui {

class TCtrlArranger {
  public:
    using Controls = QList<QWidget*>;

    // Height from the label's text and font: wrapped at its width when word wrap is on (rich text
    // is measured as rendered), one line otherwise. Returns the new height.
    static int SetLabelHeight(QLabel* label);
    // Every label below owner whose automatic sizing is off: a label sizes itself when a layout
    // manages it or its "autoSize" property is true.
    static void SetLabelHeights(QWidget* owner);

    static int BottomOf(const QWidget* control, int margin);
    static int BottomOf(const Controls& controls, int margin);
    static int RightOf(const QWidget* control, int margin);
    static int RightOf(const Controls& controls, int margin);
    static int LeftOf(const Controls& controls, int margin);

    static void MoveBelow(const QWidget* reference, QWidget* control, int margin);
    static void MoveBelow(const Controls& references, QWidget* control, int margin);
    static void MoveToRightOf(const QWidget* reference, QWidget* control, int margin);
    static void MoveToRightOf(const Controls& references, QWidget* control, int margin);
    static void MoveToLeftOf(const QWidget* reference, QWidget* control, int margin);
    static void MoveToLeftOf(const Controls& references, QWidget* control, int margin);

    // Centres the controls vertically on a common band starting at top; returns its height.
    static int AlignVCentres(int top, const Controls& controls);
    static void AlignHCentresTo(const Controls& references, const Controls& controls);

    // The forms without a value take it from the first control and throw EAssertionFailed
    // "TCtrlArranger.AlignTops: control array empty" (and so on) when there is none.
    static void AlignTops(const Controls& controls, int top);
    static int AlignTops(const Controls& controls);
    static void AlignBottoms(const Controls& controls, int bottom);
    static int AlignBottoms(const Controls& controls);
    static void AlignLefts(const Controls& controls, int left);
    static int AlignLefts(const Controls& controls);
    static void AlignRights(const Controls& controls, int right);
    static int AlignRights(const Controls& controls);

    static int TotalControlHeight(const QWidget* container);
    static int TotalControlWidth(const QWidget* container);
    static int MaxContainerHeight(const Controls& containers);

  private:
    static Controls DirectChildren(const QWidget* container);
};

}  // namespace vx::ui
