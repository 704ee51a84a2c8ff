#include "base/ui/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vx::ui {

void FitAndCentreInWorkArea(QWidget& Window, QSize Wanted) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        Window.resize(Wanted);
        return;
    }
    // The frame counts where the platform already knows it (a window manager tells it only once
    // the window is up).
    if (!Window.windowHandle()) Window.createWinId();
    const QMargins frame = Window.windowHandle() ? Window.windowHandle()->frameMargins() : QMargins();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect area = screen->availableGeometry();
    const QSize room = area.size() - frameSize;
    // A minimum larger than the screen would push buttons off it: the layout squeezes instead.
    Window.setMinimumSize(Window.minimumSize().boundedTo(room));
    const QSize size = Wanted.expandedTo(Window.minimumSize()).boundedTo(room);
    Window.resize(size);
    // move() places the frame.
    Window.move(area.left() + (area.width() - size.width() - frameSize.width()) / 2,
                area.top() + (area.height() - size.height() - frameSize.height()) / 2);
}

}  // namespace vx::ui
