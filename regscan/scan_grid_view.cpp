#include "regscan/scan_grid_view.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QTableView>
#include <QTextDocument>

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

}  // namespace

QPixmap ScanImage(int Index, int Size) {
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, Size - 2, Size - 2);
    if (Index >= 22 && Index <= 26) {
        static const QColor colours[] = {QColor(0x4c, 0xaf, 0x50), QColor(0xf0, 0xb4, 0x00),
                                         QColor(0xaf, 0x31, 0x2e), QColor(0x00, 0x77, 0x00),
                                         QColor(0x1e, 0x88, 0xe5)};
        p.setBrush(colours[Index - 22]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, std::max(1.0, Size / 8.0)));
        if (Index == 25) {
            p.drawLine(QPointF(Size * 0.28, Size * 0.52), QPointF(Size * 0.45, Size * 0.7));
            p.drawLine(QPointF(Size * 0.45, Size * 0.7), QPointF(Size * 0.74, Size * 0.32));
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
    QTextDocument doc;
    doc.setDefaultFont(opt.font);
    addImages(doc, opt.text, imageSize_);
    doc.setHtml(richText(opt.text));
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    return QSize(int(doc.idealWidth()) + 24, std::max(base.height(), int(doc.size().height()) + 2));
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
