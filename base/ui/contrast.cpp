#include "base/ui/contrast.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace vx::ui {

namespace {

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

const char* const kWanted = "vxStatusColour";

void applyStatusColour(QLabel* label) {
    const QColor wanted = label->property(kWanted).value<QColor>();
    if (!wanted.isValid()) return;
    const QColor ground = label->palette().color(label->backgroundRole());
    const QString sheet = QStringLiteral("color: %1").arg(ReadableOn(wanted, ground).name());
    if (label->styleSheet() != sheet) label->setStyleSheet(sheet);
}

class StatusColourFollower : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            if (auto* label = qobject_cast<QLabel*>(watched)) applyStatusColour(label);
        return false;
    }
};

}  // namespace

void SetStatusColour(QLabel* label, const QColor& wanted) {
    label->setProperty(kWanted, wanted);
    if (!label->property("vxStatusFollower").toBool()) {
        label->setProperty("vxStatusFollower", true);
        label->installEventFilter(new StatusColourFollower(label));
    }
    applyStatusColour(label);
}

double RelativeLuminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& ground) {
    // A little above the least ratio of 4.5: what lies under a label may differ slightly from the
    // ground its palette names.
    constexpr double least = 4.8;
    if (ContrastRatio(wanted, ground) >= least) return wanted;
    // Darker on a light ground, lighter on a dark one, in small steps of HSL lightness.
    const bool darken = RelativeLuminance(ground) > 0.18;
    float h = 0, s = 0, l = 0, a = 1;
    wanted.toHsl().getHslF(&h, &s, &l, &a);
    for (int step = 0; step < 100; ++step) {
        l = darken ? std::max(0.0f, l - 0.02f) : std::min(1.0f, l + 0.02f);
        const QColor candidate = QColor::fromHslF(h, s, l, a).toRgb();
        if (ContrastRatio(candidate, ground) >= least) return candidate;
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace vx::ui
