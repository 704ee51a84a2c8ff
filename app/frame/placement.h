#pragma once
// Where the main window stands: the rectangle [Layout] keeps for it, and how a saved one is put
// back. Both use the window's client rectangle (geometry, without the frame of the window
// manager): saving one and restoring the other moved the window by its frame on every start.
#include <QRect>

class QWidget;

namespace vx::app {

struct TQuillmarkSettings;

// The rectangle the window has when it is neither maximised nor full screen.
QRect RestoredGeometry(const QWidget& window);

// Width and height from [Layout], placed at Left and Top; without a saved position 800 by 640
// centred in the work area; a position on no monitor is centred on the desktop; then the state.
// Without a saved position: the default size, at least ContentWidth wide where the screen allows.
void ApplyWindowPlacement(QWidget& window, const TQuillmarkSettings& settings, int ContentWidth = 0);
QSize DefaultWindowSize(int ContentWidth);
// 800 by 640, within the work area of the primary screen.
QSize MinimumWindowSize();

// The middle of the primary screen's work area, size unchanged; the work area's own left and top
// are not added.
void CenterOnWorkArea(QWidget& window);

}  // namespace vx::app
