#include "filetools/shredder_list_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStringListModel>
#include <QUrl>

#include "base/ui/contrast.h"
#include "filetools/shredder_list.h"

namespace vx::filetools {

TShredderListView::TShredderListView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("lbAutoShredder"));
    rows_ = new QStringListModel(this);
    setModel(rows_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setAlternatingRowColors(true);
    followStyle();
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDefaultDropAction(Qt::CopyAction);
}

// Every second row has the ground of a tooltip, the style's own light or dark ground for text.
// Taken from the style each time it changes: kept from the first style, it put the dark ground
// of one style under the dark text of the next.
void TShredderListView::followStyle() {
    const QPalette own = palette();
    const QColor ground = QApplication::palette(this).color(QPalette::ToolTipBase);
    const QColor text = own.color(QPalette::Text);
    // Where the style's tooltip ground does not carry its text, the style's alternate ground does.
    const QColor alternate = vx::ui::ContrastRatio(ground, text) >= 4.5
                                 ? ground
                                 : QApplication::palette(this).color(QPalette::AlternateBase);
    if (own.color(QPalette::AlternateBase) == alternate) return;
    QPalette pal = own;
    pal.setColor(QPalette::AlternateBase, alternate);
    setPalette(pal);
}

void TShredderListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        followStyle();
}

void TShredderListView::SetList(TShredderListModel* List) {
    if (list_) disconnect(list_, nullptr, this, nullptr);
    list_ = List;
    if (list_) connect(list_, &TShredderListModel::changed, this, &TShredderListView::refresh);
    refresh();
}

void TShredderListView::refresh() {
    const QStringList items = list_ ? list_->Items() : QStringList();
    if (rows_->stringList() != items) rows_->setStringList(items);
}

QList<int> TShredderListView::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QStringList TShredderListView::LocalPaths(const QMimeData& Data) {
    QStringList paths;
    for (const QUrl& url : Data.urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

void TShredderListView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TShredderListView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TShredderListView::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalPaths(*event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!paths.isEmpty()) emit filesDropped(paths);
}

void TShredderListView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) emit deleteKeyReleased();
    QListView::keyReleaseEvent(event);
}

}  // namespace vx::filetools
