#pragma once
// The folder tree with check boxes of the duplicate finder: folders only, loaded as they are
// expanded, no link followed. A mount point is shown only when its volume is local and ready, so
// network shares and drives without a medium never appear. A check mark covers the folder with
// everything below it; a folder whose subfolders are checked only in part shows the third state
// and contributes just those subfolders.
#include <sys/types.h>

#include <QAbstractItemModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vx::filetools {

class TCheckedFolderModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit TCheckedFolderModel(QObject* parent = nullptr);
    ~TCheckedFolderModel() override;

    // The top-level folders (existing folders only; a trailing "/" is dropped). Clears the marks.
    void SetRoots(const QStringList& Roots);
    QStringList Roots() const;

    // Whether a mount point found in the tree is shown. The default hides network volumes and
    // volumes whose size cannot be read (IsDriveReady).
    std::function<bool(const QString& MountPoint)> ShowMountPoint;
    static bool IsLocalReadyVolume(const QString& MountPoint);

    // The checked folders, topmost only, in tree order (what the analysis walks).
    QStringList CheckedFolders() const;
    bool HasCheckedFolders() const;
    // Finds Folder below a root (loading the folders on the way) and sets its mark as a click
    // would; false when Folder is not in the tree.
    bool SetChecked(const QString& Folder, bool Checked);
    QModelIndex IndexOfFolder(const QString& Folder);
    QString FolderOf(const QModelIndex& Index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  signals:
    void CheckedFoldersChanged();

  private:
    struct Node {
        QString path;  // without trailing "/" ("/" for the file system's root)
        QString name;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        bool fetched = false;
        dev_t device = 0;
        Qt::CheckState state = Qt::Unchecked;
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node) const;
    const std::vector<std::unique_ptr<Node>>& childrenOf(const Node* node) const;
    void load(Node* node);
    void setSubtree(Node* node, Qt::CheckState state);
    void updateAncestors(Node* node);
    void collect(const Node* node, QStringList& out) const;

    std::vector<std::unique_ptr<Node>> roots_;
};

}  // namespace vx::filetools
