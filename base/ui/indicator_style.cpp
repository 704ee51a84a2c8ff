#include "base/ui/indicator_style.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

#include "base/ui/contrast.h"

namespace vx::ui {
namespace {

// The least contrast of a control's outline against its ground that people with low vision
// still make out.
constexpr double kLeastOutlineContrast = 3.0;

QColor mix(const QColor& a, const QColor& b, double share) {
    return QColor::fromRgbF(static_cast<float>(a.redF() * share + b.redF() * (1 - share)),
                            static_cast<float>(a.greenF() * share + b.greenF() * (1 - share)),
                            static_cast<float>(a.blueF() * share + b.blueF() * (1 - share)));
}

}  // namespace

QColor CheckBoxFrameColour(const QPalette& Palette) {
    // The frame lies between the box (base) and what is around it (a list row's base, a form's
    // window): it has to stand out from both.
    const QColor inside = Palette.color(QPalette::Base);
    const QColor outside = Palette.color(QPalette::Window);
    const auto standsOut = [&](const QColor& c) {
        return std::min(ContrastRatio(c, inside), ContrastRatio(c, outside)) >= kLeastOutlineContrast;
    };
    // Fusion's outline: the window colour darkened, a little lightened again for the box.
    const QColor fusion = outside.darker(140).lighter(110);
    if (standsOut(fusion)) return fusion;
    const QColor text = Palette.color(QPalette::Text);
    // From the box's colour towards the text until the frame stands out; the text itself at most.
    for (int step = 4; step <= 10; ++step) {
        const QColor candidate = mix(text, inside, step / 10.0);
        if (standsOut(candidate)) return candidate;
    }
    return text;
}

TIndicatorFrameStyle::TIndicatorFrameStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TIndicatorFrameStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option,
                                         QPainter* Painter, const QWidget* Widget) const {
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
    // Item views draw their boxes through the check box of the style, so one place frames both.
    if (Element != PE_IndicatorCheckBox || !Option || !Painter) return;
    const QColor frame = CheckBoxFrameColour(Option->palette);
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing, true);
    Painter->translate(0.5, 0.5);
    Painter->setPen(frame);
    Painter->setBrush(Qt::NoBrush);
    Painter->drawRect(Option->rect.adjusted(0, 0, -1, -1));
    Painter->restore();
}

}  // namespace vx::ui
