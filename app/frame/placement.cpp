#include "app/frame/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/fm_main.h"
#include "frame_api/settings_model.h"

namespace vx::app {

QRect RestoredGeometry(const QWidget& window) {
    const QRect normal = window.normalGeometry();
    return normal.isValid() ? normal : window.geometry();
}

void CenterOnWorkArea(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window.setGeometry((area.width() - window.width()) / 2, (area.height() - window.height()) / 2,
                       window.width(), window.height());
}

void ApplyWindowPlacement(QWidget& window, const TQuillmarkSettings& settings) {
    if (!settings.HasPosition) {
        window.resize(800, 640);
        CenterOnWorkArea(window);
        return;
    }
    window.setGeometry(settings.Left, settings.Top, settings.MainW, settings.MainH);
    // A position on a monitor that is gone: centred on the desktop.
    bool onMonitor = false;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(window.geometry())) onMonitor = true;
    if (!onMonitor && QGuiApplication::primaryScreen()) {
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        window.setGeometry((desktop.width() - window.width()) / 2,
                           (desktop.height() - window.height()) / 2, window.width(),
                           window.height());
    }
    if (settings.State == 2) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void TfmMain::CenterOnWorkArea() {
    vx::app::CenterOnWorkArea(*this);
}

void TfmMain::applyWindowPlacement() {
    ApplyWindowPlacement(*this, FSettings);
}

}  // namespace vx::app
