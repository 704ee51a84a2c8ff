#include "base/file_deletion.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/file_operation.h"
#include "base/folder_entries.h"
#include "base/folder_walks.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace vx::base {

namespace vp = vx::platform;

namespace {

constexpr int64_t kBlockSize = 1 << 20;
constexpr uint8_t kPatternEven = 0x3E;
constexpr uint8_t kPatternOdd = 0xC1;
constexpr int kTries = 5;

std::atomic<int> gPauseMs{50};

void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(gPauseMs.load()));
}

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The shared block of 0x3E bytes, made once and only read afterwards.
const uint8_t* sharedOverwriteBlock() {
    static std::once_flag once;
    static std::vector<uint8_t> block;
    std::call_once(once, [] {
        try {
            block.assign(kBlockSize, kPatternEven);
        } catch (...) {
            block.clear();
        }
    });
    return block.empty() ? nullptr : block.data();
}

struct Target {
    QString path;       // the file (for a stream: the file that carries it)
    QString stream;     // empty for a file
    struct stat st {};  // of the file, not following a final link
    bool exists = false;
};

Target resolve(const QString& FileName) {
    Target t;
    if (FileName.isEmpty()) return t;
    if (::lstat(native(FileName).c_str(), &t.st) == 0) {
        t.path = FileName;
        t.exists = !S_ISDIR(t.st.st_mode);
        return t;
    }
    QString file, stream;
    if (!SplitStreamPath(FileName, file, stream)) return t;
    if (::lstat(native(file).c_str(), &t.st) != 0 || !S_ISREG(t.st.st_mode)) return t;
    std::string value;
    if (!vp::readNamedStream(native(file), stream.toStdString(), value)) return t;
    t.path = file;
    t.stream = stream;
    t.exists = true;
    return t;
}

bool deletePlain(const Target& t) {
    if (!t.stream.isEmpty()) return vp::removeNamedStream(native(t.path), t.stream.toStdString());
    return ::unlink(native(t.path).c_str()) == 0;
}

int64_t currentSize(const Target& t) {
    if (!t.stream.isEmpty()) {
        std::string value;
        return vp::readNamedStream(native(t.path), t.stream.toStdString(), value)
                   ? static_cast<int64_t>(value.size())
                   : 0;
    }
    struct stat st;
    if (::lstat(native(t.path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

// Opens the file for write-through overwriting, only when no other handle holds it open.
bool openForOverwrite(const Target& t, vp::File& file) {
    if (!file.open(native(t.path), O_WRONLY | O_NOFOLLOW | O_NONBLOCK, vp::WriteMode::WriteThrough))
        return false;
    // The file looked at is the file opened: a name swapped for another file meanwhile is left.
    struct stat opened;
    if (::fstat(file.fd(), &opened) != 0 || opened.st_dev != t.st.st_dev ||
        opened.st_ino != t.st.st_ino || vp::otherHandlesOpen(file.fd()) != vp::OpenByOthers::No) {
        file.close();
        return false;
    }
    return true;
}

// Whether another handle holds the file open, asked before anything about it changes; a file
// that cannot be opened for reading here is left to the write open to decide.
bool heldByOthers(const std::string& path, const struct stat& expected) {
    vp::File probe;
    if (!probe.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK)) return false;
    struct stat opened;
    if (::fstat(probe.fd(), &opened) != 0 || opened.st_dev != expected.st_dev ||
        opened.st_ino != expected.st_ino)
        return true;  // not the file that was examined: treated as busy, left alone
    return vp::otherHandlesOpen(probe.fd()) != vp::OpenByOthers::No;
}

// Moves the file to WipeRenameTarget, never replacing an entry that already has that name.
QString renameBeforeDelete(const QString& path) {
    QString target = WipeRenameTarget(path);
    const std::string from = native(path), to = native(target);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        // Where the file system knows no RENAME_NOREPLACE, a hard link cannot replace either.
        if (errno == EINVAL && ::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) return target;
            ::unlink(to.c_str());
        }
        pause();
    }
    return path;
}

struct WipeState {
    int passesLeft = 0;
    int64_t done = 0;
    // Once overwritten as asked, a later try only deletes (under the name it got, when renamed):
    // writing again would add nothing and run the progress past its total.
    bool overwritten = false;
    QString renamedTo;
};

// One try of WipeFileOfSize; true when the file was overwritten as asked and is gone.
bool wipeTry(const QString& FileName, int64_t fixedSize, bool sizeFromFile, bool overwrite,
             bool renameFirst, const TWipeProgress& onProgress, WipeState& state) {
    if (state.overwritten) {
        Target t = resolve(state.renamedTo.isEmpty() ? FileName : state.renamedTo);
        if (!t.exists) return false;
        if (!t.stream.isEmpty() || !renameFirst || !state.renamedTo.isEmpty())
            return deletePlain(t);
        QString path = renameBeforeDelete(t.path);
        if (path != t.path) state.renamedTo = path;
        return ::unlink(native(path).c_str()) == 0;
    }
    Target t = resolve(FileName);
    if (!t.exists) return false;
    int64_t size = sizeFromFile ? currentSize(t) : fixedSize;
    // Links, pipes and device nodes hold no data of their own to overwrite.
    bool plainOnly = t.stream.isEmpty() && !S_ISREG(t.st.st_mode);
    if (!overwrite || size <= 0 || plainOnly) return deletePlain(t);

    if (state.passesLeft <= 0) state.passesLeft = 2;
    const int64_t total = static_cast<int64_t>(state.passesLeft) * size;
    const int64_t block = std::min(size, kBlockSize);
    bool overwritten = false;
    {
        vp::File file;
        vp::NamedStreamTarget stream;
        vp::WipeTarget* out = nullptr;
        if (t.stream.isEmpty()) {
            if (!heldByOthers(native(t.path), t.st) && vp::setAttributesNormal(native(t.path)) &&
                openForOverwrite(t, file))
                out = &file;
        } else if (stream.open(native(t.path), t.stream.toStdString())) {
            out = &stream;
        }
        std::vector<uint8_t> buffer;
        if (out) {
            try {
                buffer.resize(static_cast<size_t>(block));
            } catch (...) {
                out = nullptr;
            }
        }
        if (out) {
            if (onProgress) onProgress(state.done, total);
            bool ok = true;
            while (ok && state.passesLeft > 0) {
                std::fill(buffer.begin(), buffer.end(),
                          (state.passesLeft % 2) ? kPatternOdd : kPatternEven);
                // Every pass covers the same bytes from the start.
                ok = out->seek(0, SEEK_SET);
                for (int64_t i = 0; ok && i < size / block; ++i) {
                    ok = out->write(buffer.data(), static_cast<size_t>(block)) == block;
                    if (!ok) break;
                    state.done += block;
                    if (onProgress) onProgress(state.done, total);
                }
                int64_t rest = size % block;
                if (ok && rest > 0) {
                    ok = out->write(buffer.data(), static_cast<size_t>(rest)) == rest;
                    if (ok) {
                        state.done += rest;
                        if (onProgress) onProgress(state.done, total);
                    }
                }
                if (ok) ok = out->flush();
                if (ok) --state.passesLeft;
            }
            overwritten = ok;
        }
        file.close();
    }
    // A file that was not overwritten as asked stays where it is.
    if (!overwritten) return false;
    state.overwritten = true;
    if (!t.stream.isEmpty()) return deletePlain(t);
    QString path = renameFirst ? renameBeforeDelete(t.path) : t.path;
    if (path != t.path) state.renamedTo = path;
    return ::unlink(native(path).c_str()) == 0;
}

bool wipeWithRetries(const QString& FileName, int64_t fixedSize, bool sizeFromFile, int Passes,
                     bool Overwrite, const TWipeProgress& OnProgress, bool renameFirst) {
    WipeState state;
    state.passesLeft = Passes;
    for (int tries = kTries; tries > 0; --tries) {
        bool deleted = false;
        try {
            deleted = wipeTry(FileName, fixedSize, sizeFromFile, Overwrite, renameFirst, OnProgress,
                              state);
        } catch (...) {
            deleted = false;
        }
        pause();
        if (deleted) return true;
        // Gone, but not by us: nothing was wiped.
        if (!resolve(state.renamedTo.isEmpty() ? FileName : state.renamedTo).exists) return false;
    }
    return false;
}

bool containsIgnoringCase(const QString& text, const QString& part) {
    return !text.isEmpty() && text.contains(part, Qt::CaseInsensitive);
}

struct TreeArgs {
    bool stopOnError;
    const TDeleteFileCallback& onFile;
    bool wipe;
    const QString& excludeText;
    bool removeFolder;
    bool reportOnly;
    FolderVolume volume;
};

int fileCallbackAttributes(const FolderEntry& entry) {
    int attributes = entry.symlink ? faSymLink : faArchive;
    if (!(entry.st.st_mode & S_IWUSR) && !entry.symlink) attributes |= faReadOnly;
    if (entry.name.startsWith(QLatin1Char('.'))) attributes |= faHidden;
    return attributes;
}

// Deletes what the open folder Fd (shown to callbacks as Base) holds. Every step goes through
// the descriptor of the folder it lists, never through Base again: a folder of the tree that is
// swapped for a link meanwhile cannot lead the deletion anywhere else. Another mount inside the
// tree (a volume, or a folder or file bound here from elsewhere) is not the tree's: it is left,
// and so the tree around it cannot be removed.
bool deleteTreeAt(int fd, const QString& base, const TreeArgs& a) {
    bool result = true;
    std::vector<FolderEntry> entries;
    if (!ReadFolderEntries(fd, a.volume, entries)) result = false;
    for (const FolderEntry& entry : entries) {
        QString path = base + QLatin1Char('/') + entry.name;
        const std::string name = QFile::encodeName(entry.name).toStdString();
        bool ok = true;
        if (entry.otherVolume) {
            ok = false;
        } else if (entry.kind == FolderEntryKind::Folder) {
            FolderFd child = OpenChildFolder(fd, entry.name, a.volume);
            ok = child.ok() && deleteTreeAt(child.get(), path, a);
            if (ok && a.removeFolder && !a.reportOnly)
                ok = vp::setAttributesNormal(native(PathBelowFolderFd(fd, entry.name))) &&
                     ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0;
        } else {
            if (a.onFile) ok = a.onFile(path, fileCallbackAttributes(entry));
            if (ok && !a.reportOnly) {
                if (containsIgnoringCase(a.excludeText, entry.name)) {
                    ok = false;
                } else if (S_ISREG(entry.st.st_mode)) {
                    QString at = PathBelowFolderFd(fd, entry.name);
                    ok = !(a.wipe && heldByOthers(native(at), entry.st)) &&
                         vp::setAttributesNormal(native(at)) &&
                         (a.wipe ? OverwriteAndDeleteFile(at)
                                 : ::unlinkat(fd, name.c_str(), 0) == 0);
                } else {
                    ok = ::unlinkat(fd, name.c_str(), 0) == 0;  // a link itself, never its target
                }
            }
        }
        if (!ok) {
            result = false;
            if (a.stopOnError) break;
        }
    }
    if (result && containsIgnoringCase(a.excludeText, base)) result = false;
    return result;
}

// Whether another mount (a volume, or a folder or file bound there from elsewhere) lies anywhere
// below the open folder.
bool holdsOtherMount(int fd, const FolderVolume& volume) {
    std::vector<FolderEntry> entries;
    if (!ReadFolderEntries(fd, volume, entries)) return false;
    for (const FolderEntry& entry : entries) {
        if (entry.otherVolume) return true;
        if (entry.kind != FolderEntryKind::Folder) continue;
        FolderFd child = OpenChildFolder(fd, entry.name, volume);
        if (child.ok() && holdsOtherMount(child.get(), volume)) return true;
    }
    return false;
}

// Whether deleting what Path names (a folder, or the entries of a folder that match a mask) would
// reach into another mount: its contents are not what the user chose to delete.
bool deleteWouldLeaveTheTree(const QString& folder, const QString& mask, const QString& path) {
    FolderVolume volume;
    if (mask.isEmpty()) {
        struct stat st;
        if (::lstat(native(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        FolderFd fd = OpenStartFolder(path, volume, false);
        return fd.ok() && (volume.mountRoot || holdsOtherMount(fd.get(), volume));
    }
    FolderFd fd = OpenStartFolder(folder, volume);
    std::vector<FolderEntry> entries;
    if (!fd.ok() || !ReadFolderEntries(fd.get(), volume, entries)) return false;
    for (const FolderEntry& entry : entries) {
        if (!MatchesFileMask(entry.name.toLower(), mask.toLower())) continue;
        if (entry.otherVolume) return true;
        if (entry.kind != FolderEntryKind::Folder) continue;
        FolderFd child = OpenChildFolder(fd.get(), entry.name, volume);
        if (child.ok() && holdsOtherMount(child.get(), volume)) return true;
    }
    return false;
}

// The shell's delete runs without windows: nothing is asked, a failed step is skipped and
// reported through the result, and an item whose volume has no Trash is never deleted for good
// when undo was asked for.
class SilentDelete : public FileOpInteraction {
  public:
    bool ConfirmDelete(const QStringList&, bool) override { return true; }
    bool ConfirmCreateFolder(const QString&) override { return false; }
    ConflictChoice ResolveConflict(const QString&, const QString&, bool, bool&) override {
        return ConflictChoice::Skip;
    }
    ErrorChoice ReportError(const QString&) override { return ErrorChoice::Skip; }
    bool ConfirmDeleteWithoutTrash(const QString&) override { return false; }
};

}  // namespace

bool IsExistingFile(const QString& FileName) {
    return resolve(FileName).exists;
}

bool OverwriteAndDeleteFile(const QString& FileName) {
    Target t = resolve(FileName);
    if (!t.exists) return false;
    // Without the overwrite block nothing can be overwritten, and a plain delete is not what was
    // asked for: the file stays and the caller hears of it.
    const uint8_t* block = sharedOverwriteBlock();
    if (!block) return false;
    bool plainOnly = t.stream.isEmpty() && !S_ISREG(t.st.st_mode);
    int64_t size = currentSize(t);
    if (size == 0 || plainOnly) return deletePlain(t);

    vp::File file;
    vp::NamedStreamTarget stream;
    vp::WipeTarget* out = nullptr;
    if (t.stream.isEmpty()) {
        if (openForOverwrite(t, file)) out = &file;
    } else if (stream.open(native(t.path), t.stream.toStdString())) {
        out = &stream;
    }
    if (!out) return false;
    bool ok = true;
    for (int64_t i = 0; ok && i < size / kBlockSize; ++i)
        ok = out->write(block, kBlockSize) == kBlockSize;
    int64_t rest = size % kBlockSize;
    if (ok && rest > 0) ok = out->write(block, static_cast<size_t>(rest)) == rest;
    if (ok) ok = out->flush();
    file.close();
    // A failed write leaves the file: deleting it half-overwritten would report nothing useful
    // and lose what the user may still need.
    if (!ok) return false;
    return deletePlain(t);
}

bool WipeFileOfSize(const QString& FileName, int64_t Size, int Passes, bool Overwrite,
                    const TWipeProgress& OnProgress) {
    return wipeWithRetries(FileName, Size, false, Passes, Overwrite, OnProgress, false);
}

bool WipeFile(const QString& FileName, int Passes, bool Overwrite, const TWipeProgress& OnProgress,
              bool RenameFirst) {
    return wipeWithRetries(FileName, 0, true, Passes, Overwrite, OnProgress, RenameFirst);
}

QString WipeRenameTarget(const QString& FileName) {
    QString folder = GetFileFolder(FileName);
    int zs = std::max<int>(0, static_cast<int>(FileName.size() - folder.size()) - 4);
    return folder + QString(zs, QLatin1Char('Z')) + QStringLiteral(".ZZZ");
}

bool ShellDelete(void* /*Owner*/, const QString& Path, int Flags) {
    QString folder = GetFileFolder(Path);
    QString name = Path.mid(folder.size());
    bool mask = name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
    QString target = mask ? folder + name : RemoveTrailingBackslash(Path);
    // Never the whole root, whatever the mask.
    if (RemoveTrailingBackslash(mask ? folder : target).isEmpty()) return false;
    // "*.*" means every name to the shell, also one without a dot.
    if (mask && name == QLatin1String("*.*")) target = folder + QLatin1Char('*');
    // Without the Trash nothing can be undone: a tree that reaches into another mount is left
    // whole rather than emptied up to it (and beyond it, for a bind mount of the same volume).
    if (!(Flags & sdAllowUndo) && !(mask && (Flags & sdFilesOnly)) &&
        deleteWouldLeaveTheTree(folder, mask ? name : QString(), target))
        return false;
    FileOpOptions options;
    options.allowUndo = (Flags & sdAllowUndo) != 0;
    options.filesOnly = (Flags & sdFilesOnly) != 0;
    options.noConfirmation = true;
    options.silent = true;
    SilentDelete interaction;
    FileOpResult result = RunFileOperation(FileOpKind::Delete, {target}, {}, options, interaction);
    return result.succeeded && !result.anyAborted;
}

bool ShellDeleteFolder(void* Owner, const QString& Folder, int Flags) {
    int flags = Flags & ~sdFilesOnly;
    if (!ShellDelete(Owner, IncludeTrailingBackslash(Folder) + QStringLiteral("*.*"), flags))
        return false;
    return ShellDelete(Owner, RemoveTrailingBackslash(Folder), flags);
}

bool DeleteFolder(const QString& Folder, bool ToRecycleBin) {
    if (ToRecycleBin) return ShellDeleteFolder(nullptr, Folder, sdSilent | sdAllowUndo);
    return DeleteDirectory(Folder);
}

bool DeleteFolderTree(const QString& Folder, bool StopOnError, const TDeleteFileCallback& OnFile,
                      bool Wipe, const QString& ExcludeText, bool RemoveFolder, bool ReportOnly) {
    QString base = Folder;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (base.isEmpty()) return false;  // "" or "/": never the whole system
    TreeArgs args{StopOnError, OnFile, Wipe, ExcludeText, RemoveFolder, ReportOnly, {}};
    // The folder named must be a folder itself, not a link to one.
    FolderFd fd = OpenStartFolder(base, args.volume, false);
    if (!fd.ok()) return false;
    bool result = deleteTreeAt(fd.get(), base, args);
    if (result && RemoveFolder && !ReportOnly) {
        struct stat named, opened;
        // Removed by its name only while the name still means the folder that was emptied.
        result = ::lstat(native(base).c_str(), &named) == 0 && ::fstat(fd.get(), &opened) == 0 &&
                 named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                 vp::setAttributesNormal(native(base)) && ::rmdir(native(base).c_str()) == 0;
    }
    return result;
}

bool DeleteDirectory(const QString& Folder) {
    return DeleteFolderTree(Folder, false, {}, false, {}, true, false);
}

void SetDeletionRetryPauseForTesting(int milliseconds) {
    gPauseMs.store(milliseconds);
}

}  // namespace vx::base
