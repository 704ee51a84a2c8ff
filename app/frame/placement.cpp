#include "app/frame/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QLayout>
#include <QTabBar>
#include <QWidget>

#include <algorithm>

#include "app/fm_main.h"
#include "app/frame/office_pager.h"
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

QSize DefaultWindowSize(int ContentWidth) {
    QSize size(800, 640);
    size.setWidth(std::max(size.width(), ContentWidth));
    // As wide as every page tab needs, but never beyond the screen's work area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

QSize MinimumWindowSize() {
    // The form's own minimum, where the work area has room for it.
    QSize size(800, 640);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void ApplyWindowPlacement(QWidget& window, const TQuillmarkSettings& settings, int ContentWidth) {
    if (!settings.HasPosition) {
        window.resize(DefaultWindowSize(ContentWidth));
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
    // The width at which every page tab shows without scrolling: the tab row and what stands
    // beside it in the pager (scroll and corner buttons) and beside the pager in the window.
    int content = 0;
    if (aopMain_noTheming) {
        content = aopMain_noTheming->widthForAllTabs();
        if (centralWidget() && centralWidget()->layout()) {
            const QMargins margins = centralWidget()->layout()->contentsMargins();
            content += margins.left() + margins.right();
        }
    }
    ApplyWindowPlacement(*this, FSettings, content);
}

}  // namespace vx::app
