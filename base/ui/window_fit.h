#pragma once
// Where a program's own window first stands: at the size it asks for, no larger than the work
// area of the primary screen (its minimum shrunk to fit as well), in the middle of that area.
#include <QSize>

class QWidget;

namespace vx::ui {

void FitAndCentreInWorkArea(QWidget& Window, QSize Wanted);

}  // namespace vx::ui
