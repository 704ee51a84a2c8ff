#include "base/ui/screen_scale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vx::base {

double GetScreenScaleFactor() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
}

int ScaleToScreen(int Value, double Factor) {
    // A product that is whole in decimal (12 × 1.25) must not round up from binary noise.
    return static_cast<int>(std::ceil(Value * Factor - 1e-9));
}

int ScaleToScreen(int Value) { return ScaleToScreen(Value, GetScreenScaleFactor()); }

}  // namespace vx::base
