#include "filetools/folder_info.h"

#include <sys/stat.h>

#include <QFile>

#include <algorithm>

namespace vx::filetools {

namespace {

QString lastComponent(const QString& FullName) {
    QString name = FullName;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 && name.size() > 1 ? name.mid(slash + 1) : name;
}

// lstat: a link that now stands where a file was is not that file.
enum class OnDisk { Gone, File, Folder, Other };
OnDisk onDisk(const QString& Path) {
    struct stat st {};
    QByteArray native = QFile::encodeName(Path);
    while (native.size() > 1 && native.endsWith('/')) native.chop(1);
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? OnDisk::Gone : OnDisk::Other;
    if (S_ISREG(st.st_mode)) return OnDisk::File;
    if (S_ISDIR(st.st_mode)) return OnDisk::Folder;
    return OnDisk::Other;
}

}  // namespace

TFolderInfo::TFolderInfo(const QString& FullName, TFOLDER_INFO_KIND Kind)
    : fName(Kind == fikFiles ? QString() : lastComponent(FullName)),
      fFullName(Kind == fikFiles ? QString() : FullName),
      FInfoKind(Kind) {}

QString TFolderInfo::Caption() const {
    if (FInfoKind == fikFiles) return FilesNodeCaption;
    return fParentFolderInfo ? fName : fFullName;
}

QStringList TFolderInfo::FileList() const {
    QStringList list;
    list.reserve(qsizetype(FFiles.size()));
    for (const TFileEntry& e : FFiles) list << e.Name + QLatin1Char('=') + QString::number(e.Size);
    return list;
}

void TFolderInfo::AddFile(const QString& FName, int64_t FileSize, int64_t Allocated) {
    if (FInfoKind == fikFiles) {
        ++fFileCount;
        fSize += FileSize;
        fAllocated += Allocated;
        FFiles.push_back({FName, FileSize, Allocated});
        return;
    }
    for (TFolderInfo* node = this; node; node = node->fParentFolderInfo) {
        ++node->fFileCount;
        node->fSize += FileSize;
        node->fAllocated += Allocated;
    }
}

void TFolderInfo::AddFolder() {
    for (TFolderInfo* node = this; node; node = node->fParentFolderInfo) ++node->fFolderCount;
}

TFolderInfo* TFolderInfo::AddChildFolder(const QString& Name) {
    QString full = fFullName;
    if (!full.endsWith(QLatin1Char('/'))) full += QLatin1Char('/');
    auto child = std::make_unique<TFolderInfo>(full + Name + QLatin1Char('/'));
    child->fParentFolderInfo = this;
    FChildren.push_back(std::move(child));
    return FChildren.back().get();
}

TFolderInfo* TFolderInfo::EnsureFilesNode() {
    if (fFilesFolderInfo) return fFilesFolderInfo;
    auto files = std::make_unique<TFolderInfo>(QString(), fikFiles);
    files->fParentFolderInfo = this;
    fFilesFolderInfo = files.get();
    FChildren.insert(FChildren.begin(), std::move(files));
    return fFilesFolderInfo;
}

void TFolderInfo::CountOwnFile(int64_t FileSize, int64_t Allocated) {
    ++fFileCount;
    fSize += FileSize;
    fAllocated += Allocated;
}

void TFolderInfo::ListFile(TFileEntry Entry) {
    ++fFileCount;
    fSize += Entry.Size;
    fAllocated += Entry.Allocated;
    FFiles.push_back(std::move(Entry));
}

void TFolderInfo::SumUpTree() {
    // Iterative post-order: deep trees must not exhaust the stack.
    std::vector<std::pair<TFolderInfo*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next < node->FChildren.size()) {
            TFolderInfo* child = node->FChildren[next++].get();
            if (child->FInfoKind == fikFolders) stack.push_back({child, 0});
            continue;
        }
        TFolderInfo* done = node;
        stack.pop_back();
        if (done->fFilesFolderInfo && done->fFilesFolderInfo->FFiles.empty()) {
            auto it = std::find_if(done->FChildren.begin(), done->FChildren.end(),
                                   [&](const auto& c) { return c.get() == done->fFilesFolderInfo; });
            done->FChildren.erase(it);
            done->fFilesFolderInfo = nullptr;
        }
        if (TFolderInfo* parent = done->fParentFolderInfo) {
            parent->fFileCount += done->fFileCount;
            parent->fSize += done->fSize;
            parent->fAllocated += done->fAllocated;
            parent->fFolderCount += 1 + done->fFolderCount;
        }
    }
}

void TFolderInfo::SortOwnChildrenByName() {
    std::stable_sort(FChildren.begin(), FChildren.end(), [](const auto& a, const auto& b) {
        if (a->FInfoKind != b->FInfoKind) return a->FInfoKind == fikFiles;
        return QString::compare(a->fName, b->fName, Qt::CaseInsensitive) < 0;
    });
    if (fFilesFolderInfo)
        std::sort(fFilesFolderInfo->FFiles.begin(), fFilesFolderInfo->FFiles.end(),
                  [](const TFileEntry& a, const TFileEntry& b) {
                      return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
                  });
}

TFolderInfo* TFolderInfo::ChildByCaption(const QString& Caption) const {
    for (const auto& c : FChildren)
        if (c->Caption() == Caption) return c.get();
    return nullptr;
}

std::vector<TFolderInfo*> TFolderInfo::Ancestors() const {
    std::vector<TFolderInfo*> out;
    for (TFolderInfo* node = fParentFolderInfo; node; node = node->fParentFolderInfo) out.push_back(node);
    return out;
}

int TFolderInfo::NodeCount() const {
    int count = 1;
    for (const auto& c : FChildren) count += c->NodeCount();
    return count;
}

void TFolderInfo::Subtract(int Files, int64_t Bytes, int64_t Allocated, int Folders) {
    fFileCount -= Files;
    fSize -= Bytes;
    fAllocated -= Allocated;
    fFolderCount -= Folders;
}

bool TFolderInfo::RemoveListedFile(const QString& Name, const TRemoveHook& BeforeRemove) {
    auto it = std::find_if(FFiles.begin(), FFiles.end(), [&](const TFileEntry& e) { return e.Name == Name; });
    if (FInfoKind != fikFiles || it == FFiles.end()) return false;
    const TFileEntry entry = *it;
    FFiles.erase(it);
    Subtract(1, entry.Size, entry.Allocated, 0);
    for (TFolderInfo* a : Ancestors()) a->Subtract(1, entry.Size, entry.Allocated, 0);
    if (FFiles.empty()) RemoveFromTree(BeforeRemove);
    return true;
}

void TFolderInfo::RemoveFromTree(const TRemoveHook& BeforeRemove) {
    TFolderInfo* parent = fParentFolderInfo;
    if (!parent) return;  // the root stays; the page clears the whole tree itself
    const int folders = FInfoKind == fikFolders ? 1 + fFolderCount : 0;
    for (TFolderInfo* a : Ancestors()) a->Subtract(fFileCount, fSize, fAllocated, folders);
    if (BeforeRemove) {
        // Children first, so that no view item outlives the node it points at.
        std::vector<TFolderInfo*> order;
        std::vector<TFolderInfo*> stack{this};
        while (!stack.empty()) {
            TFolderInfo* n = stack.back();
            stack.pop_back();
            order.push_back(n);
            for (const auto& c : n->FChildren) stack.push_back(c.get());
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it) BeforeRemove(*it);
    }
    if (parent->fFilesFolderInfo == this) parent->fFilesFolderInfo = nullptr;
    auto it = std::find_if(parent->FChildren.begin(), parent->FChildren.end(),
                           [&](const auto& c) { return c.get() == this; });
    parent->FChildren.erase(it);  // frees this
}

int RemoveGoneEntries(TFolderInfo* Node, const TFolderInfo::TRemoveHook& BeforeRemove) {
    if (!Node) return 0;
    int gone = 0;
    if (Node->InfoKind() == fikFiles) {
        const QString folder = Node->Folder() ? Node->Folder()->FullName() : QString();
        QStringList missing;
        for (const TFileEntry& e : Node->Files())
            if (onDisk(folder + e.Name) == OnDisk::Gone) missing << e.Name;
        // The last removal may free Node: nothing of it is touched after that.
        for (const QString& name : missing) {
            Node->RemoveListedFile(name, BeforeRemove);
            ++gone;
        }
        return gone;
    }
    const OnDisk state = Node->ParentFolderInfo() ? onDisk(Node->FullName()) : OnDisk::Folder;
    if (state == OnDisk::Gone || state == OnDisk::File) {
        gone = Node->FileCount();
        Node->RemoveFromTree(BeforeRemove);
        return gone;
    }
    std::vector<TFolderInfo*> children;
    for (const auto& c : Node->Children()) children.push_back(c.get());
    for (TFolderInfo* c : children) gone += RemoveGoneEntries(c, BeforeRemove);
    return gone;
}

}  // namespace vx::filetools
