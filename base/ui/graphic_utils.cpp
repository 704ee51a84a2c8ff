#include "base/ui/graphic_utils.h"

#include <QTextDocument>
#include <QTextOption>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vx::ui {

int32_t TRectRecord::Width() const {
    return static_cast<int32_t>(std::llabs(static_cast<int64_t>(Right) - Left));
}

int32_t TRectRecord::Height() const {
    return static_cast<int32_t>(std::llabs(static_cast<int64_t>(Bottom) - Top));
}

std::unique_ptr<TDisplayCanvas> CreateDisplayCanvas(const QFont* font) {
    if (!font) throw EAssertionFailed("CreateDisplayCanvas: Font is nil");
    return std::make_unique<TDisplayCanvas>(*font);
}

void FreeDisplayCanvas(std::unique_ptr<TDisplayCanvas>& canvas) {
    canvas.reset();
}

TTextSize GetTextExtent(const QString& text, const QFont& font) {
    auto canvas = CreateDisplayCanvas(&font);
    const QFontMetrics& fm = canvas->Metrics();
    return {static_cast<int32_t>(fm.horizontalAdvance(text)), static_cast<int32_t>(fm.height())};
}

TTextSize GetWrappedTextExtent(const QString& text, const QFont& font, int32_t maxWidth) {
    auto canvas = CreateDisplayCanvas(&font);
    const QRect box(0, 0, std::max(maxWidth, 1), INT_MAX / 2);
    const QRect r = canvas->Metrics().boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, text);
    return {static_cast<int32_t>(r.width()), static_cast<int32_t>(r.height())};
}

TTextSize GetWrappedHtmlExtent(const QString& html, const QFont& font, int32_t maxWidth) {
    auto canvas = CreateDisplayCanvas(&font);
    QTextDocument doc;
    doc.setDefaultFont(canvas->Font());
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setHtml(html);
    doc.setTextWidth(std::max(maxWidth, 1));
    const QSizeF size = doc.size();
    return {static_cast<int32_t>(std::ceil(doc.idealWidth())),
            static_cast<int32_t>(std::ceil(size.height()))};
}

}  // namespace vx::ui
