#include "regscan/scan_grid_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QTableView>
#include <QTextDocument>

#include <cmath>

#include "regscan/scan_grid_model.h"

namespace vx::regscan {

namespace {

// Markup as the rich-text engine reads it: image sources in one spelling, the grid's own
// indent tags dropped.
QString richText(QString markup) {
    static const QRegularExpression src(QStringLiteral("src=\"idx:"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ind(QStringLiteral("<\\s*ind[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    markup.replace(src, QStringLiteral("src=\"idx:"));
    markup.replace(ind, QStringLiteral("&nbsp;"));
    return markup;
}

void addImages(QTextDocument& doc, const QString& markup, int size) {
    // The summary writes "IDX:", the findings "idx:"; richText makes both the latter.
    static const QRegularExpression image(QStringLiteral("idx:(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = image.globalMatch(markup); it.hasNext();) {
        const auto m = it.next();
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:") + m.captured(1)),
                        ScanImage(m.captured(1).toInt(), size));
    }
}

QString decodeEntities(const QString& Text) {
    if (!Text.contains(QLatin1Char('&'))) return Text;
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const qsizetype end = Text[i] == QLatin1Char('&') ? Text.indexOf(QLatin1Char(';'), i) : -1;
        if (end < 0 || end - i > 10) {
            out += Text[i];
            continue;
        }
        const QStringView name = QStringView(Text).mid(i + 1, end - i - 1);
        if (name == u"amp") out += QLatin1Char('&');
        else if (name == u"lt") out += QLatin1Char('<');
        else if (name == u"gt") out += QLatin1Char('>');
        else if (name == u"quot") out += QLatin1Char('"');
        else if (name == u"nbsp") out += QChar(0xA0);
        else if (name.startsWith(u'#')) out += QChar(char16_t(name.mid(1).toUInt()));
        else out += QLatin1Char('?');
        i = end;
    }
    return out;
}

}  // namespace

QSize MarkupTextSize(const QString& Markup, const QFont& Font, int ImageSize) {
    QFont boldFont = Font;
    boldFont.setBold(true);
    const QFontMetricsF plain(Font), bold(boldFont);
    // The document's margin on every side, and the space a paragraph keeps from what precedes
    // it, as the drawing's rich-text document has them.
    constexpr qreal margin = 4, paragraphGap = 12;
    qreal width = 0, height = 0, lineWidth = 0, lineHeight = 0;
    bool inBold = false, lineUsed = false, anyLine = false, lastSpace = true, afterParagraph = false;
    const auto endLine = [&] {
        width = std::max(width, lineWidth);
        height += std::ceil(std::max(lineHeight, plain.height()));
        lineWidth = lineHeight = 0;
        lineUsed = false;
        anyLine = true;
        lastSpace = true;
    };
    // A paragraph starts on a line of its own, a gap below whatever precedes it.
    const auto newParagraph = [&] {
        if (!lineUsed && !anyLine) return;
        endLine();
        height += paragraphGap;
    };
    const auto content = [&] {
        if (afterParagraph) newParagraph();
        afterParagraph = false;
        lineUsed = true;
    };
    const auto text = [&](const QString& run) {
        // Runs of white space read as one, none at the start of a line.
        QString collapsed;
        for (QChar c : run) {
            const bool space = c.isSpace() && c != QChar(0xA0);
            if (space && lastSpace) continue;
            collapsed += space ? QLatin1Char(' ') : c;
            lastSpace = space;
        }
        if (collapsed.isEmpty()) return;
        content();
        const QFontMetricsF& m = inBold ? bold : plain;
        lineWidth += m.horizontalAdvance(decodeEntities(collapsed));
        lineHeight = std::max(lineHeight, m.height());
    };
    qsizetype i = 0;
    while (i < Markup.size()) {
        const qsizetype open = Markup.indexOf(QLatin1Char('<'), i);
        text(Markup.mid(i, open < 0 ? -1 : open - i));
        if (open < 0) break;
        const qsizetype close = Markup.indexOf(QLatin1Char('>'), open);
        if (close < 0) break;
        QStringView tag = QStringView(Markup).mid(open + 1, close - open - 1).trimmed();
        const bool ending = tag.startsWith(u'/');
        if (ending) tag = tag.mid(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber()) ++nameEnd;
        const QString name = tag.left(nameEnd).toString().toLower();
        i = close + 1;
        if (name == QLatin1String("b")) {
            inBold = !ending;
        } else if (name == QLatin1String("br")) {
            content();
            endLine();
        } else if (name == QLatin1String("p")) {
            if (ending) afterParagraph = lineUsed;
            else newParagraph();
            if (!ending) afterParagraph = false;
        } else if (name == QLatin1String("img")) {
            content();
            // An image stands on the base line: the font's descent lies below it.
            lineWidth += ImageSize;
            lineHeight = std::max(lineHeight, ImageSize + (inBold ? bold : plain).descent());
            lastSpace = false;
        } else if (name == QLatin1String("ind")) {
            text(QString(QChar(0xA0)));
        }
    }
    endLine();
    return QSize(int(std::ceil(width + 2 * margin)), int(std::ceil(height + 2 * margin)));
}

QPixmap ScanImage(int Index, int Size) {
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, Size - 2, Size - 2);
    if (Index >= 22 && Index <= 27) {
        static const QColor colours[] = {QColor(0x4c, 0xaf, 0x50), QColor(0xf0, 0xb4, 0x00),
                                         QColor(0xaf, 0x31, 0x2e), QColor(0x00, 0x77, 0x00),
                                         QColor(0x1e, 0x88, 0xe5), QColor(0x80, 0x80, 0x80)};
        p.setBrush(colours[Index - 22]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, std::max(1.0, Size / 8.0)));
        if (Index == 25) {
            p.drawLine(QPointF(Size * 0.28, Size * 0.52), QPointF(Size * 0.45, Size * 0.7));
            p.drawLine(QPointF(Size * 0.45, Size * 0.7), QPointF(Size * 0.74, Size * 0.32));
        } else if (Index == 27) {
            // Not applicable here: a dash.
            p.drawLine(QPointF(Size * 0.28, Size * 0.5), QPointF(Size * 0.72, Size * 0.5));
        } else if (Index == 26) {
            p.drawArc(box.adjusted(Size * 0.22, Size * 0.22, -Size * 0.22, -Size * 0.22), 90 * 16, 270 * 16);
        } else {
            p.drawText(box, Qt::AlignCenter, QStringLiteral("!"));
        }
        return pixmap;
    }
    // A category: a tile of its own hue with its number.
    const QColor tile = QColor::fromHsv((Index * 37) % 360, 150, 190);
    p.setBrush(tile);
    p.setPen(tile.darker(140));
    p.drawRoundedRect(box, Size / 5.0, Size / 5.0);
    QFont font = p.font();
    font.setPixelSize(std::max(6, Size / 2));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString::number(Index + 1));
    return pixmap;
}

TMarkupGridDelegate::TMarkupGridDelegate(int ImageSize, QObject* parent)
    : QStyledItemDelegate(parent), imageSize_(ImageSize) {}

void TMarkupGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString markup = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    QTextDocument doc;
    doc.setDefaultFont(opt.font);
    addImages(doc, markup, imageSize_);
    doc.setHtml(richText(markup));
    // Without wrapping a long path stays on its line and is cut at the cell's edge, where a
    // wrapped one would lose its second line to the row height.
    if (opt.features & QStyleOptionViewItem::WrapText) doc.setTextWidth(textRect.width());
    painter->save();
    painter->translate(textRect.topLeft());
    painter->setClipRect(QRect(QPoint(0, 0), textRect.size()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = opt.palette;
    context.palette.setColor(QPalette::Text, opt.state & QStyle::State_Selected
                                                 ? opt.palette.color(QPalette::HighlightedText)
                                                 : opt.palette.color(QPalette::Text));
    doc.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize TMarkupGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QSize text = MarkupTextSize(opt.text, opt.font, imageSize_);
    // The base size without the markup, which would be measured as plain text.
    opt.text.clear();
    const QSize base = opt.widget && opt.widget->style()
                           ? opt.widget->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget)
                           : QSize(0, 0);
    // The base holds the check box and the margins beside the text.
    return QSize(text.width() + base.width() + 8, std::max(base.height(), text.height() + 2));
}

QTableView* MakeScanGridView(QWidget* Parent, TMarkupGridModel* Model, const QString& Name, int ImageSize) {
    auto* view = new QTableView(Parent);
    view->setObjectName(Name);
    view->setModel(Model);
    view->setItemDelegate(new TMarkupGridDelegate(ImageSize, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(true);
    view->setShowGrid(false);
    return view;
}

}  // namespace vx::regscan
