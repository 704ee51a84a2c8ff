#include "base/folder_walks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/folder_entries.h"
#include "base/paths.h"

namespace vx::base {

namespace {

std::atomic<bool> gStopWalks{false};

using Entry = FolderEntry;
using Kind = FolderEntryKind;

int attributeBits(const Entry& entry) {
    int bits = 0;
    if (entry.kind == Kind::Folder) bits |= faDirectory;
    if (entry.name.startsWith(QLatin1Char('.'))) bits |= faHidden;
    if (!entry.symlink && !(entry.st.st_mode & S_IWUSR)) bits |= faReadOnly;
    if (entry.symlink) bits |= faSymLink;
    if (entry.kind == Kind::File && !entry.symlink) bits |= faArchive;
    return bits;
}

struct CollectArgs {
    int* count = nullptr;
    TStringList* list = nullptr;
    int64_t* totalSize = nullptr;
    bool recursive = false;
    intptr_t tag = 0;
    const TFolderCallback* onFolder = nullptr;
    const TFileCallback* onFile = nullptr;
    FolderVolume volume;
};

void collectIn(int fd, const QString& folder, const CollectArgs& args, bool startingFolder) {
    if (args.onFolder && *args.onFolder) (*args.onFolder)(folder, args.tag);
    std::vector<Entry> entries;
    if (!ReadFolderEntries(fd, args.volume, entries)) return;
    for (const Entry& entry : entries) {
        if (entry.otherVolume) continue;
        if (entry.kind == Kind::File) {
            if (startingFolder && args.onFile && *args.onFile)
                (*args.onFile)(entry.name, folder, attributeBits(entry),
                               static_cast<int64_t>(entry.st.st_size));
            args.list->Add(folder + entry.name);
            if (args.totalSize) *args.totalSize += static_cast<int64_t>(entry.st.st_size);
            ++*args.count;
        } else if (entry.kind == Kind::Folder && args.recursive) {
            FolderFd child = OpenChildFolder(fd, entry.name, args.volume);
            if (child.ok())
                collectIn(child.get(), folder + entry.name + QLatin1Char('/'), args, false);
        }
    }
}

void collect(const QString& Folder, CollectArgs& args) {
    QString folder = IncludeTrailingBackslash(Folder);
    FolderFd fd = OpenStartFolder(folder, args.volume);
    if (!fd.ok()) {
        // The folder cannot be opened: the callback still hears of it, the lists stay as they are.
        if (args.onFolder && *args.onFolder) (*args.onFolder)(folder, args.tag);
        return;
    }
    collectIn(fd.get(), folder, args, true);
}

void filesAndFoldersIn(int fd, const QString& folder, const FolderVolume& volume, int& FileCount,
                       TStringList& Files, int& FolderCount, TStringList& Folders,
                       int64_t& TotalSize) {
    std::vector<Entry> entries;
    if (!ReadFolderEntries(fd, volume, entries)) return;
    for (const Entry& entry : entries) {
        if (gStopWalks.load()) return;
        if (entry.otherVolume) continue;
        if (entry.kind == Kind::File) {
            Files.Add(folder + entry.name);
            ++FileCount;
            TotalSize += static_cast<int64_t>(entry.st.st_size);
        } else if (entry.kind == Kind::Folder) {
            QString path = folder + entry.name;
            ++FolderCount;
            Folders.Add(path);
            FolderFd child = OpenChildFolder(fd, entry.name, volume);
            if (child.ok())
                filesAndFoldersIn(child.get(), path + QLatin1Char('/'), volume, FileCount, Files,
                                  FolderCount, Folders, TotalSize);
        }
    }
}

int64_t olderThanIn(int fd, const FolderVolume& volume, const QDate& cutOffDay, int days) {
    int64_t sum = 0;
    std::vector<Entry> entries;
    if (!ReadFolderEntries(fd, volume, entries)) return 0;
    for (const Entry& entry : entries) {
        if (entry.otherVolume) continue;
        if (entry.kind == Kind::File) {
            QDate accessed = QDateTime::fromSecsSinceEpoch(entry.st.st_atim.tv_sec).date();
            if (days == 0 || accessed < cutOffDay) sum += static_cast<int64_t>(entry.st.st_size);
        } else if (entry.kind == Kind::Folder) {
            FolderFd child = OpenChildFolder(fd, entry.name, volume);
            if (child.ok()) sum += olderThanIn(child.get(), volume, cutOffDay, days);
        }
    }
    return sum;
}

bool matchSet(const QString& mask, int& m, QChar c) {
    // m points just after "["; on return it points after the closing "]".
    bool negate = m < mask.size() && mask[m] == QLatin1Char('!');
    if (negate) ++m;
    bool found = false;
    bool first = true;
    while (m < mask.size() && (first || mask[m] != QLatin1Char(']'))) {
        first = false;
        QChar low = mask[m];
        if (m + 2 < mask.size() && mask[m + 1] == QLatin1Char('-') &&
            mask[m + 2] != QLatin1Char(']')) {
            QChar high = mask[m + 2];
            if (c >= low && c <= high) found = true;
            m += 3;
        } else {
            if (c == low) found = true;
            ++m;
        }
    }
    if (m < mask.size()) ++m;  // the "]"
    return found != negate;
}

bool matchFrom(const QString& name, int n, const QString& mask, int m) {
    while (m < mask.size()) {
        QChar mc = mask[m];
        if (mc == QLatin1Char('*')) {
            while (m < mask.size() && mask[m] == QLatin1Char('*')) ++m;
            if (m == mask.size()) return true;
            for (int k = n; k <= name.size(); ++k)
                if (matchFrom(name, k, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (mc == QLatin1Char('?')) {
            ++m;
        } else if (mc == QLatin1Char('[')) {
            ++m;
            if (!matchSet(mask, m, name[n])) return false;
        } else {
            if (mc != name[n]) return false;
            ++m;
        }
        ++n;
    }
    return n == name.size();
}

}  // namespace

bool MatchesFileMask(const QString& Name, const QString& Mask) {
    // "*.*" means every name, also one without a dot.
    if (Mask == QLatin1String("*.*")) return true;
    return matchFrom(Name, 0, Mask, 0);
}

bool CollectFilesWithSize(const QString& Folder, int& Count, TStringList& List, int64_t& TotalSize,
                          bool Recursive, intptr_t Tag, const TFolderCallback& OnFolder) {
    CollectArgs args;
    args.count = &Count;
    args.list = &List;
    args.totalSize = &TotalSize;
    args.recursive = Recursive;
    args.tag = Tag;
    args.onFolder = &OnFolder;
    collect(Folder, args);
    return true;
}

bool CollectFiles(const QString& Folder, int& Count, TStringList& List, bool Recursive,
                  intptr_t Tag, const TFolderCallback& OnFolder, const TFileCallback& OnFile) {
    CollectArgs args;
    args.count = &Count;
    args.list = &List;
    args.recursive = Recursive;
    args.tag = Tag;
    args.onFolder = &OnFolder;
    args.onFile = &OnFile;
    collect(Folder, args);
    return true;
}

bool CollectFilesByMasks(const QString& Folder, const QString& Masks, int& Count, TStringList& List,
                         bool Recursive) {
    QStringList masks;
    for (const QString& mask : Masks.split(QLatin1Char(';'))) masks << mask.trimmed().toLower();
    try {
        CollectFiles(Folder, Count, List, Recursive);
    } catch (...) {
        Count = -1;
        return false;
    }
    for (int i = List.Count() - 1; i >= 0; --i) {
        const QString& path = List.Strings(i);
        QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
        bool keep = std::any_of(masks.begin(), masks.end(), [&](const QString& mask) {
            return !mask.isEmpty() && MatchesFileMask(name, mask);
        });
        if (!keep) {
            List.Delete(i);
            --Count;
        }
    }
    return true;
}

void CollectFilesAndFolders(const QString& Folder, int& FileCount, TStringList& Files,
                            int& FolderCount, TStringList& Folders, int64_t& TotalSize) {
    FolderVolume volume;
    QString folder = IncludeTrailingBackslash(Folder);
    FolderFd fd = OpenStartFolder(folder, volume);
    if (!fd.ok()) return;
    filesAndFoldersIn(fd.get(), folder, volume, FileCount, Files, FolderCount, Folders, TotalSize);
}

bool FindFilesToList(const QString& MaskPath, int Attributes, TStringList& List, bool FullPaths) {
    QString folder = GetFileFolder(MaskPath);
    QString mask = MaskPath.mid(folder.size());
    if (folder.isEmpty()) folder = QStringLiteral("./");
    if (mask.isEmpty()) return false;
    FolderVolume volume;
    FolderFd fd = OpenStartFolder(folder, volume);
    std::vector<Entry> entries;
    if (!fd.ok() || !ReadFolderEntries(fd.get(), volume, entries)) return false;
    bool any = false;
    for (const Entry& entry : entries) {
        int bits = attributeBits(entry);
        if ((bits & faDirectory) && !(Attributes & faDirectory)) continue;
        if ((bits & faHidden) && !(Attributes & faHidden)) continue;
        if (!MatchesFileMask(entry.name, mask)) continue;
        List.Add(FullPaths ? folder + entry.name : entry.name);
        any = true;
    }
    return any;
}

int64_t GetFolderSizeOlderThan(const QString& Folder, int64_t& Size, int Days) {
    FolderVolume volume;
    FolderFd fd = OpenStartFolder(IncludeTrailingBackslash(Folder), volume);
    if (!fd.ok()) return Size;
    QDate cutOffDay =
        QDateTime::currentDateTime().addSecs(-static_cast<qint64>(Days) * 86400).date();
    Size += olderThanIn(fd.get(), volume, cutOffDay, Days);
    return Size;
}

QStringList FilterExistingFolders(const QStringList& Paths) {
    QStringList result;
    for (const QString& path : Paths)
        if (QFileInfo(path).isDir()) result << path;
    return result;
}

QStringList GetSubfoldersOfFolders(const QStringList& Folders, const QString& Pattern) {
    QStringList result;
    for (const QString& folder : Folders) {
        QString base = IncludeTrailingBackslash(folder);
        FolderVolume volume;
        FolderFd fd = OpenStartFolder(base, volume);
        std::vector<Entry> entries;
        if (!fd.ok() || !ReadFolderEntries(fd.get(), volume, entries)) continue;
        for (const Entry& entry : entries)
            if (entry.kind == Kind::Folder && MatchesFileMask(entry.name, Pattern))
                result << base + entry.name;
    }
    return result;
}

QStringList ExpandWildcardPath(const QString& Path) {
    QStringList parts = Path.split(QLatin1Char('/'));
    if (Path.isEmpty() || parts.isEmpty()) return {};
    // An absolute path starts with an empty part: the root is its first folder.
    QString first = IncludeTrailingBackslash(parts.first());
    if (!QFileInfo(first).isDir()) return {};
    QStringList list{first};
    for (int i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.contains(QLatin1Char('*'))) {
            list = GetSubfoldersOfFolders(list, part);
        } else {
            for (QString& entry : list) entry = IncludeTrailingBackslash(entry) + part;
        }
    }
    return FilterExistingFolders(list);
}

void StopFolderWalks() {
    gStopWalks.store(true);
}
void ResumeFolderWalks() {
    gStopWalks.store(false);
}

}  // namespace vx::base
