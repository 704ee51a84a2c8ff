#pragma once
// How the scanner's grids are drawn: a cell's markup as rich text, its "idx:N" images from the
// scanner's image list (0-17 the categories, 22-24 low, medium, high, 25 OK, 26 in progress).
#include <QPixmap>
#include <QStyledItemDelegate>

class QTableView;

namespace vx::regscan {

class TMarkupGridModel;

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
