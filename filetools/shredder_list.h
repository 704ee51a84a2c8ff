#pragma once
// The shredder list of the file-manager page apart from its widget: the files waiting to be
// shredded, the folders that were dropped onto it (removed after a completed run once the run has
// emptied them), and whether the page's buttons "Einträge Shreddern" and "Einträge erhalten" may
// be used.
#include <QObject>
#include <QString>
#include <QStringList>

namespace vx::filetools {

class TShredderListModel : public QObject {
    Q_OBJECT
public:
    explicit TShredderListModel(QObject* parent = nullptr) : QObject(parent) {}

    const QStringList& Items() const { return items_; }
    int Count() const { return int(items_.size()); }
    void Add(const QString& Path);
    void Add(const QStringList& Paths);
    void RemoveAt(int Index);
    void Clear();

    // FileOp's source list: the dropped folders.
    const QStringList& DroppedFolders() const { return folders_; }
    void AddDroppedFolder(const QString& Folder);
    void ClearDroppedFolders() { folders_.clear(); }

    // btnErase and btnErhalten.
    bool ButtonsEnabled() const { return buttonsEnabled_; }
    void SetButtonsEnabled(bool Enabled);

    // A walk holds the view's repaints until it ends; changes are reported once, at the end.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

signals:
    void changed();

private:
    void notify();

    QStringList items_;
    QStringList folders_;
    bool buttonsEnabled_ = false;
    int updating_ = 0;
    bool pending_ = false;
};

}  // namespace vx::filetools
