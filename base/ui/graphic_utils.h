#pragma once
// Measuring text without a window, and the plain rectangle record the layout helpers use. Forms
// size labels and cards from these numbers before anything is shown.
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace vx::ui {

// A broken precondition of a helper (a programming error, never a user's): the message names the
// operation and the unit.
class EAssertionFailed : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Left, top, right and bottom; width and height are never negative, however the corners lie.
struct TRectRecord {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    TRectRecord() = default;
    TRectRecord(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    // From a Qt rectangle: right and bottom are the first pixel outside, as a system rectangle's.
    explicit TRectRecord(const QRect& r)
        : Left(r.x()), Top(r.y()), Right(r.x() + r.width()), Bottom(r.y() + r.height()) {}

    int32_t Width() const;
    int32_t Height() const;
};

struct TTextSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// Measuring surface of the screen with one font; no window is needed.
class TDisplayCanvas {
  public:
    explicit TDisplayCanvas(const QFont& font) : font_(font), metrics_(font) {}
    const QFont& Font() const { return font_; }
    const QFontMetrics& Metrics() const { return metrics_; }

  private:
    QFont font_;
    QFontMetrics metrics_;
};

// Throws EAssertionFailed "CreateDisplayCanvas: Font is nil" when no font is given.
std::unique_ptr<TDisplayCanvas> CreateDisplayCanvas(const QFont* font);
// Frees the canvas and clears the variable; an empty variable is left alone.
void FreeDisplayCanvas(std::unique_ptr<TDisplayCanvas>& canvas);

// Width and height of the text on one line.
TTextSize GetTextExtent(const QString& text, const QFont& font);
// Size of the text laid out with word wrapping in a box maxWidth wide (nothing is drawn).
TTextSize GetWrappedTextExtent(const QString& text, const QFont& font, int32_t maxWidth);
// The same for rich text (the suite's HTML labels): the rendered text is measured, not the tags.
TTextSize GetWrappedHtmlExtent(const QString& html, const QFont& font, int32_t maxWidth);

}  // namespace vx::ui
