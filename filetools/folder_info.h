#pragma once
// The node tree of the drive-usage analysis: one TFolderInfo per folder with the files, sub-folders
// and bytes in and below it, and below each folder that holds files a "[Dateien]" node that lists
// them. The tree owns its nodes; the page's view only points at them through item data.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vx::filetools {

enum TFOLDER_INFO_KIND { fikFiles, fikFolders };

inline const QString FilesNodeCaption = QStringLiteral("[Dateien]");

struct TFileEntry {
    QString Name;
    // What this name counts: a file with several names counts its bytes at one of them only.
    int64_t Size = 0;
    int64_t Allocated = 0;
};

class TFolderInfo {
public:
    // FullName with its trailing "/" for a folder; empty for a files node.
    explicit TFolderInfo(const QString& FullName, TFOLDER_INFO_KIND Kind = fikFolders);
    TFolderInfo(const TFolderInfo&) = delete;
    TFolderInfo& operator=(const TFolderInfo&) = delete;

    const QString& FullName() const { return fFullName; }
    const QString& Name() const { return fName; }
    TFOLDER_INFO_KIND InfoKind() const { return FInfoKind; }
    // The tree caption: the full path for the root, the name for a folder, "[Dateien]".
    QString Caption() const;

    int FileCount() const { return fFileCount; }
    int FolderCount() const { return fFolderCount; }
    // Apparent bytes (what the page shows) and allocated bytes (blocks of 512).
    int64_t Size() const { return fSize; }
    int64_t AllocatedSize() const { return fAllocated; }
    // "name=size" per file of a files node.
    QStringList FileList() const;
    const std::vector<TFileEntry>& Files() const { return FFiles; }

    // The folder above (for a files node: its folder); none for the root.
    TFolderInfo* ParentFolderInfo() const { return fParentFolderInfo; }
    TFolderInfo* FilesFolderInfo() const { return fFilesFolderInfo; }
    // Children in tree order: the files node first, then the sub-folders.
    const std::vector<std::unique_ptr<TFolderInfo>>& Children() const { return FChildren; }
    bool HasChildren() const { return !FChildren.empty(); }

    // Counts the file here and, for a folder, in every ancestor; a files node lists it instead.
    void AddFile(const QString& FName, int64_t FileSize, int64_t Allocated = 0);
    // Counts one sub-folder here and in every ancestor.
    void AddFolder();

    // Tree building: a sub-folder node below this folder, and this folder's files node.
    TFolderInfo* AddChildFolder(const QString& Name);
    TFolderInfo* EnsureFilesNode();

    // ---- for the walk, which counts each folder's own content and sums up once at the end ----
    void CountOwnFile(int64_t FileSize, int64_t Allocated);
    void ListFile(TFileEntry Entry);
    // Sums every folder's totals from its own counts and its children, and drops files nodes
    // that list nothing.
    void SumUpTree();
    // This node's children and listed files by name (case ignored), the files node first.
    void SortOwnChildrenByName();

    // The child whose caption is Caption, or none.
    TFolderInfo* ChildByCaption(const QString& Caption) const;
    // Ancestors up to the root, nearest first.
    std::vector<TFolderInfo*> Ancestors() const;
    // The folder a files node lists (itself for a folder node).
    const TFolderInfo* Folder() const { return FInfoKind == fikFiles ? fParentFolderInfo : this; }
    int NodeCount() const;

    // ---- the delete cascade ----
    // Called for each node just before it is freed (the page drops the view item first).
    using TRemoveHook = std::function<void(TFolderInfo*)>;
    // Removes the listed file Name from this files node: it and every ancestor lose one file and
    // its bytes; an emptied files node goes. False when Name is not listed.
    bool RemoveListedFile(const QString& Name, const TRemoveHook& BeforeRemove);
    // Takes this node out of the tree: every ancestor loses its files, bytes and (for a folder)
    // the folder and its sub-folders. Frees this node.
    void RemoveFromTree(const TRemoveHook& BeforeRemove);

private:
    void Subtract(int Files, int64_t Bytes, int64_t Allocated, int Folders);

    QString fName;
    int fFileCount = 0;
    std::vector<TFileEntry> FFiles;
    int64_t fSize = 0;
    int64_t fAllocated = 0;
    QString fFullName;
    int fFolderCount = 0;
    TFOLDER_INFO_KIND FInfoKind;
    TFolderInfo* fParentFolderInfo = nullptr;
    TFolderInfo* fFilesFolderInfo = nullptr;
    std::vector<std::unique_ptr<TFolderInfo>> FChildren;
};

// After a shredding run below Node: drops from the tree exactly what is gone from the disk. Listed
// files that no longer exist leave their files node (and their bytes leave every ancestor);
// folders that no longer exist leave with what they held; everything still there stays counted.
// Node itself may be freed; returns the number of files found gone.
int RemoveGoneEntries(TFolderInfo* Node, const TFolderInfo::TRemoveHook& BeforeRemove);

}  // namespace vx::filetools
