#include "base/ui/contrast.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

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

const char* const kRichText = "vxReadableRichText";

void applyReadableRichText(QLabel* label) {
    const QVariant meant = label->property(kRichText);
    if (!meant.isValid()) return;
    const QColor ground = label->palette().color(label->backgroundRole());
    // Colours given by name or as #rgb / #rrggbb, in a font tag's attribute or a style property;
    // grounds (bgcolor, background-color) are not texts.
    static const QRegularExpression colour(
        QStringLiteral("((?<![-\\w])color\\s*(?:=\\s*[\"']?|:\\s*))(#[0-9a-fA-F]{3,6}|[a-zA-Z]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString html = meant.toString();
    QString out;
    qsizetype last = 0;
    for (auto it = colour.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QColor wanted(m.captured(2));
        if (!wanted.isValid()) continue;
        out += html.mid(last, m.capturedStart(2) - last) + ReadableOn(wanted, ground).name();
        last = m.capturedEnd(2);
    }
    out += html.mid(last);
    if (label->text() != out) label->setText(out);
}

class RichTextFollower : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            if (auto* label = qobject_cast<QLabel*>(watched)) applyReadableRichText(label);
        return false;
    }
};

const char* const kFill = "vxProgressFill";

// The first of the candidates that reads on ground; else the better of black and white.
QColor firstReadable(std::initializer_list<QColor> candidates, const QColor& ground) {
    for (const QColor& c : candidates)
        if (ContrastRatio(c, ground) >= 4.8) return c;
    return ContrastRatio(Qt::black, ground) >= ContrastRatio(Qt::white, ground) ? QColor(Qt::black)
                                                                                : QColor(Qt::white);
}

// The base style paints the text twice, in the highlighted text colour over the filled part and
// in the text colour over the empty one; a style sheet on the bar would paint it once, in one
// colour that cannot read on a light fill and a dark ground at the same time.
void applyProgressFill(QProgressBar* bar) {
    const QColor fill = bar->property(kFill).value<QColor>();
    // The style's own colours are the candidates: the bar's palette holds the ones set before.
    const QPalette style = QApplication::palette(bar);
    QPalette pal = bar->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor ground = pal.color(group, QPalette::Base);
        const QColor chunk = fill.isValid() ? fill : style.color(group, QPalette::Highlight);
        pal.setColor(group, QPalette::Highlight, chunk);
        pal.setColor(group, QPalette::HighlightedText,
                     firstReadable({style.color(group, QPalette::HighlightedText),
                                    style.color(group, QPalette::Text)},
                                   chunk));
        pal.setColor(group, QPalette::Text,
                     firstReadable({style.color(group, QPalette::Text),
                                    style.color(group, QPalette::WindowText)},
                                   ground));
    }
    if (pal != bar->palette()) bar->setPalette(pal);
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

class ProgressFillFollower : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The inherited ground has changed by the time the palette change arrives.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            if (auto* bar = qobject_cast<QProgressBar*>(watched)) applyProgressFill(bar);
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

void SetReadableRichText(QLabel* label, const QString& html) {
    label->setProperty(kRichText, html);
    if (!label->property("vxRichTextFollower").toBool()) {
        label->setProperty("vxRichTextFollower", true);
        label->installEventFilter(new RichTextFollower(label));
    }
    applyReadableRichText(label);
}

void SetProgressFill(QProgressBar* bar, const QColor& fill) {
    bar->setProperty(kFill, fill);
    if (!bar->property("vxFillFollower").toBool()) {
        bar->setProperty("vxFillFollower", true);
        bar->installEventFilter(new ProgressFillFollower(bar));
    }
    bar->setStyleSheet(QString());
    applyProgressFill(bar);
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
