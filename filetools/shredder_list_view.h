#pragma once
// lbAutoShredder: the shredder list as the file-manager page shows it. One row per path of the
// list model, every second row on the tool-tip background, several rows selectable; files and
// folders dragged from anywhere (text/uri-list) are handed on as local paths.
#include <QListView>
#include <QStringList>

class QStringListModel;

namespace vx::filetools {

class TShredderListModel;

class TShredderListView : public QListView {
    Q_OBJECT
public:
    explicit TShredderListView(QWidget* parent = nullptr);

    // Shows List (and follows its changes).
    void SetList(TShredderListModel* List);
    // Rows selected, ascending.
    QList<int> SelectedRows() const;
    // Local paths of a drop's address list, in the order of the drop.
    static QStringList LocalPaths(const QMimeData& Data);

signals:
    void filesDropped(const QStringList& Paths);
    void deleteKeyReleased();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void followStyle();

    TShredderListModel* list_ = nullptr;
    QStringListModel* rows_ = nullptr;
};

}  // namespace vx::filetools
