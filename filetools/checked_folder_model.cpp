#include "filetools/checked_folder_model.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <algorithm>

#include "base/paths.h"
#include "platform/descriptor_walk.h"
#include "platform/volumes.h"

namespace vx::filetools {

namespace {

QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QString childPath(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

TCheckedFolderModel::TCheckedFolderModel(QObject* parent)
    : QAbstractItemModel(parent), ShowMountPoint(&TCheckedFolderModel::IsLocalReadyVolume) {}

TCheckedFolderModel::~TCheckedFolderModel() = default;

bool TCheckedFolderModel::IsLocalReadyVolume(const QString& MountPoint) {
    vx::platform::Volume volume;
    if (vx::platform::volumeOfPath(QFile::encodeName(MountPoint).toStdString(), volume) &&
        volume.kind == vx::platform::DriveKind::Network)
        return false;
    return vx::base::IsDriveReady(MountPoint);
}

void TCheckedFolderModel::SetRoots(const QStringList& Roots) {
    beginResetModel();
    roots_.clear();
    for (const QString& given : Roots) {
        const QString path = withoutTrailingSlash(given);
        struct stat st {};
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        auto node = std::make_unique<Node>();
        node->path = node->name = path;
        node->device = st.st_dev;
        roots_.push_back(std::move(node));
    }
    endResetModel();
    emit CheckedFoldersChanged();
}

QStringList TCheckedFolderModel::Roots() const {
    QStringList out;
    for (const auto& r : roots_) out << r->path;
    return out;
}

TCheckedFolderModel::Node* TCheckedFolderModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

const std::vector<std::unique_ptr<TCheckedFolderModel::Node>>& TCheckedFolderModel::childrenOf(
    const Node* node) const {
    return node ? node->children : roots_;
}

QModelIndex TCheckedFolderModel::indexOfNode(const Node* node) const {
    if (!node) return {};
    const auto& siblings = childrenOf(node->parent);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return createIndex(int(i), 0, const_cast<Node*>(node));
    return {};
}

QModelIndex TCheckedFolderModel::index(int row, int column, const QModelIndex& parent) const {
    const auto& list = childrenOf(nodeOf(parent));
    if (column != 0 || row < 0 || size_t(row) >= list.size()) return {};
    return createIndex(row, 0, list[size_t(row)].get());
}

QModelIndex TCheckedFolderModel::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    return node ? indexOfNode(node->parent) : QModelIndex();
}

int TCheckedFolderModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return int(childrenOf(nodeOf(parent)).size());
}

int TCheckedFolderModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant TCheckedFolderModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeOf(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
            return node->name;
        case Qt::ToolTipRole:
            return node->path;
        case Qt::CheckStateRole:
            return int(node->state);
        default:
            return {};
    }
}

Qt::ItemFlags TCheckedFolderModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

bool TCheckedFolderModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    if (!node) return !roots_.empty();
    return !node->fetched || !node->children.empty();
}

bool TCheckedFolderModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    return node && !node->fetched;
}

void TCheckedFolderModel::fetchMore(const QModelIndex& parent) {
    if (Node* node = nodeOf(parent); node && !node->fetched) load(node);
}

void TCheckedFolderModel::load(Node* node) {
    node->fetched = true;
    std::vector<std::unique_ptr<Node>> found;
    const int fd = vx::platform::openNoFollow(QFile::encodeName(node->path).toStdString(),
                                              O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        if (DIR* dir = ::fdopendir(fd)) {
            while (const dirent* entry = ::readdir(dir)) {
                const char* name = entry->d_name;
                if (name[0] == '.') continue;  // ".", ".." and hidden folders
                if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
                struct stat st {};
                if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISDIR(st.st_mode))
                    continue;
                auto child = std::make_unique<Node>();
                child->name = QFile::decodeName(name);
                child->path = childPath(node->path, child->name);
                child->parent = node;
                child->device = st.st_dev;
                child->state = node->state == Qt::Checked ? Qt::Checked : Qt::Unchecked;
                if (st.st_dev != node->device && ShowMountPoint && !ShowMountPoint(child->path))
                    continue;
                found.push_back(std::move(child));
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
        const int order = collator.compare(a->name, b->name);
        return order != 0 ? order < 0 : a->name < b->name;
    });
    if (found.empty()) {
        // No expander any more.
        const QModelIndex at = indexOfNode(node);
        emit dataChanged(at, at);
        return;
    }
    beginInsertRows(indexOfNode(node), 0, int(found.size()) - 1);
    node->children = std::move(found);
    endInsertRows();
}

void TCheckedFolderModel::setSubtree(Node* node, Qt::CheckState state) {
    node->state = state;
    for (auto& child : node->children) setSubtree(child.get(), state);
    if (!node->children.empty())
        emit dataChanged(index(0, 0, indexOfNode(node)),
                         index(int(node->children.size()) - 1, 0, indexOfNode(node)),
                         {Qt::CheckStateRole});
}

void TCheckedFolderModel::updateAncestors(Node* node) {
    for (Node* up = node->parent; up; up = up->parent) {
        bool all = true, any = false;
        for (const auto& c : up->children) {
            all = all && c->state == Qt::Checked;
            any = any || c->state != Qt::Unchecked;
        }
        const Qt::CheckState state = all ? Qt::Checked : any ? Qt::PartiallyChecked : Qt::Unchecked;
        if (state == up->state) break;
        up->state = state;
        const QModelIndex at = indexOfNode(up);
        emit dataChanged(at, at, {Qt::CheckStateRole});
    }
}

bool TCheckedFolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Node* node = nodeOf(index);
    if (!node || role != Qt::CheckStateRole) return false;
    // A click on a partly checked folder checks it whole.
    const Qt::CheckState state =
        Qt::CheckState(value.toInt()) == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
    setSubtree(node, state);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    updateAncestors(node);
    emit CheckedFoldersChanged();
    return true;
}

void TCheckedFolderModel::collect(const Node* node, QStringList& out) const {
    if (node->state == Qt::Checked) {
        out << node->path;
    } else if (node->state == Qt::PartiallyChecked) {
        for (const auto& c : node->children) collect(c.get(), out);
    }
}

QStringList TCheckedFolderModel::CheckedFolders() const {
    QStringList out;
    for (const auto& r : roots_) collect(r.get(), out);
    return out;
}

bool TCheckedFolderModel::HasCheckedFolders() const {
    return std::any_of(roots_.begin(), roots_.end(),
                       [](const auto& r) { return r->state != Qt::Unchecked; });
}

QModelIndex TCheckedFolderModel::IndexOfFolder(const QString& Folder) {
    const QString path = withoutTrailingSlash(Folder);
    for (const auto& r : roots_) {
        Node* node = r.get();
        if (path != node->path &&
            !path.startsWith(node->path == QLatin1String("/") ? node->path
                                                              : node->path + QLatin1Char('/')))
            continue;
        while (node->path != path) {
            if (!node->fetched) load(node);
            Node* next = nullptr;
            for (const auto& c : node->children)
                if (path == c->path || path.startsWith(c->path + QLatin1Char('/'))) next = c.get();
            if (!next) break;
            node = next;
        }
        if (node->path == path) return indexOfNode(node);
    }
    return {};
}

QString TCheckedFolderModel::FolderOf(const QModelIndex& Index) const {
    const Node* node = nodeOf(Index);
    return node ? node->path : QString();
}

bool TCheckedFolderModel::SetChecked(const QString& Folder, bool Checked) {
    const QModelIndex at = IndexOfFolder(Folder);
    return at.isValid() &&
           setData(at, int(Checked ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
}

}  // namespace vx::filetools
