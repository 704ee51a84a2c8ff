#pragma once
// The suite's widget style: the palette-faithful Fusion look, with check boxes framed so that they
// stand out from their ground in every style. Fusion frames a box in a shade of the window
// colour; on a dark window that shade all but vanishes into the box, and an unticked row of a
// list looked as if it had no box at all.
#include <QProxyStyle>

namespace vx::ui {

class TIndicatorFrameStyle : public QProxyStyle {
public:
    TIndicatorFrameStyle();
    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget = nullptr) const override;
};

// The colour a check box is framed in: Fusion's own where it stands out at least 3:1 from the box
// and from what is around it, else the box's colour brought towards the text that far.
QColor CheckBoxFrameColour(const QPalette& Palette);

}  // namespace vx::ui
