#pragma once
// How far a text colour stands out from its ground, measured as the accessibility guidelines do
// (ratio of relative luminances, 1 to 21; 4.5 is the least for ordinary text).
#include <QColor>

class QLabel;
class QProgressBar;

namespace vx::ui {

double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);

// The status colour a label means (green for on, red for off, ...), shifted in lightness until
// it reads on ground with at least the ratio 4.5; its hue stays.
QColor ReadableOn(const QColor& wanted, const QColor& ground);

// Shows a label's text in a status colour, readable on the label's ground, and again after every
// change of style (a green meant for a dark ground turns darker on a light one).
void SetStatusColour(QLabel* label, const QColor& wanted);

// Shows rich text whose colours (`color="#rrggbb"` of a font tag, `color: ...` of a style) are
// meant as statuses: each is shifted as ReadableOn does for the label's ground, again after every
// change of style. The text given is kept and is what text() of the label is based on.
void SetReadableRichText(QLabel* label, const QString& html);

// Fills a progress bar in a colour of its own and keeps its text readable where it lies on the
// filled part and where on the empty one, again after every change of style. An invalid colour
// fills it in the style's highlight.
void SetProgressFill(QProgressBar* bar, const QColor& fill);

}  // namespace vx::ui
