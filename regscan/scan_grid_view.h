#pragma once
// How the scanner's grids are drawn: a cell's markup as rich text, its "idx:N" images from the
// scanner's image list (0-17 the categories, 22-24 low, medium, high, 25 OK, 26 in progress,
// 27 not applicable).
#include <QPixmap>
#include <QStyledItemDelegate>

class QTableView;

namespace vx::regscan {

class TMarkupGridModel;

// The size a cell's markup takes as the grid draws it, from the font's metrics alone: the grids
// ask it for every row they lay out, where a rich-text document a time would cost more than the
// row itself. Knows the grids' own tags (bold, images, line breaks, paragraphs, indents).
QSize MarkupTextSize(const QString& Markup, const QFont& Font, int ImageSize);

// The image of an index of the scanner's image list, Size pixels square.
QPixmap ScanImage(int Index, int Size = 16);

class TMarkupGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TMarkupGridDelegate(int ImageSize, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int imageSize_;
};

// A grid view on a scanner grid model, with the markup delegate.
QTableView* MakeScanGridView(QWidget* Parent, TMarkupGridModel* Model, const QString& Name, int ImageSize = 16);

}  // namespace vx::regscan
