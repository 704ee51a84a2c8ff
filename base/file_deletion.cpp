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
#include "platform/descriptor_walk.h"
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

// A file (or the file that carries a stream) reached through the walk: the folder that holds it
// stays open and every later step acts relative to it, so a folder on the way that is swapped for
// a link (by another user while this runs as root) cannot lead a step anywhere else.
struct Target {
    vp::HeldEntry entry;
    std::string stream;  // empty for a file
    struct stat st {};   // of the file, a final link not followed
    bool exists = false;
    int folder() const { return entry.folder.get(); }
    const std::string& name() const { return entry.name; }
};

bool holdFile(const std::string& path, Target& t) {
    return vp::holdEntry(path, t.entry) &&
           ::fstatat(t.folder(), t.name().c_str(), &t.st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The entry opened as the object that was examined (O_PATH: no access needed yet); nothing when
// its name leads to another object by now.
vp::UniqueFd openExamined(const Target& t) {
    vp::UniqueFd fd(vp::openEntry(t.folder(), t.name(), O_PATH));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || st.st_dev != t.st.st_dev ||
        st.st_ino != t.st.st_ino)
        return vp::UniqueFd();
    return fd;
}

bool openStream(const Target& t, vp::NamedStreamTarget& stream) {
    vp::UniqueFd fd = openExamined(t);
    return fd.ok() && stream.openOf(fd.get(), t.entry.shown, t.stream);
}

Target resolve(const QString& FileName) {
    Target t;
    if (FileName.isEmpty()) return t;
    if (holdFile(native(FileName), t)) {
        t.exists = !S_ISDIR(t.st.st_mode);
        return t;
    }
    QString file, stream;
    Target s;
    if (!SplitStreamPath(FileName, file, stream)) return s;
    if (!holdFile(native(file), s) || !S_ISREG(s.st.st_mode)) return Target();
    s.stream = stream.toStdString();
    vp::NamedStreamTarget probe;
    s.exists = openStream(s, probe);
    return s;
}

// An entry of a folder the tree walk holds open, as a target of the single-file routines.
Target entryOf(int dirFd, const std::string& name, const struct stat& st, const QString& shown) {
    Target t;
    t.entry.folder.reset(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    t.entry.name = name;
    t.entry.shown = native(shown);
    t.st = st;
    t.exists = t.entry.folder.ok();
    return t;
}

// Removes the file only while its name still leads to the object examined; a stream is removed
// from that very file.
bool deletePlain(const Target& t) {
    if (!t.stream.empty()) {
        vp::NamedStreamTarget stream;
        return openStream(t, stream) && stream.remove();
    }
    return vp::removeEntryIf(t.folder(), t.name(), t.st.st_dev, t.st.st_ino) == 0;
}

int64_t currentSize(const Target& t) {
    if (!t.stream.empty()) {
        vp::NamedStreamTarget stream;
        return openStream(t, stream) ? static_cast<int64_t>(stream.size()) : 0;
    }
    vp::UniqueFd fd = openExamined(t);
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

bool sameObject(int fd, const struct stat& expected) {
    struct stat opened {};
    return ::fstat(fd, &opened) == 0 && opened.st_dev == expected.st_dev &&
           opened.st_ino == expected.st_ino;
}

// Opens the file for write-through overwriting, only when no other handle holds it open.
bool openForOverwrite(const Target& t, vp::File& file) {
    if (!file.openAt(t.folder(), t.name(), t.entry.shown, O_WRONLY | O_NONBLOCK,
                     vp::WriteMode::WriteThrough))
        return false;
    // The file looked at is the file opened: a name swapped for another file meanwhile is left.
    if (!sameObject(file.fd(), t.st) || vp::otherHandlesOpen(file.fd()) != vp::OpenByOthers::No) {
        file.close();
        return false;
    }
    return true;
}

// Whether another handle holds the file open, asked before anything about it changes; a file
// that cannot be opened for reading here is left to the write open to decide.
bool heldByOthers(const Target& t) {
    vp::File probe;
    if (!probe.openAt(t.folder(), t.name(), t.entry.shown, O_RDONLY | O_NONBLOCK)) return false;
    // Not the file that was examined: treated as busy, left alone.
    if (!sameObject(probe.fd(), t.st)) return true;
    return vp::otherHandlesOpen(probe.fd()) != vp::OpenByOthers::No;
}

bool setNormal(const Target& t) {
    vp::UniqueFd fd = openExamined(t);
    return fd.ok() && vp::setAttributesNormalOf(fd.get());
}

// Renames the file within its held folder to the name WipeRenameTarget gives, never replacing an
// entry that already has that name; the new name, or empty when it kept its own.
std::string renameBeforeDelete(const Target& t, const QString& path) {
    const std::string to = native(WipeRenameTarget(path).mid(GetFileFolder(path).size()));
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (!vp::entryIs(t.folder(), t.name(), t.st.st_dev, t.st.st_ino)) return {};
        if (vp::renameEntryNoReplace(t.folder(), t.name(), t.folder(), to) == 0) return to;
        pause();
    }
    return {};
}

struct WipeState {
    int passesLeft = 0;
    int64_t done = 0;
    // Once overwritten as asked, a later try only deletes (under the name it got, when renamed):
    // writing again would add nothing and run the progress past its total.
    bool overwritten = false;
    QString renamedTo;
};

// Renames the overwritten file first when asked (remembering its new name for a later try), then
// deletes it.
bool deleteAfterWipe(Target& t, const QString& FileName, bool renameFirst, WipeState& state) {
    if (t.stream.empty() && renameFirst && state.renamedTo.isEmpty()) {
        const std::string to = renameBeforeDelete(t, FileName);
        if (!to.empty()) {
            t.entry.name = to;
            state.renamedTo = GetFileFolder(FileName) + QFile::decodeName(to.c_str());
        }
    }
    return deletePlain(t);
}

// One try of WipeFileOfSize; true when the file was overwritten as asked and is gone.
bool wipeTry(const QString& FileName, int64_t fixedSize, bool sizeFromFile, bool overwrite,
             bool renameFirst, const TWipeProgress& onProgress, WipeState& state) {
    if (state.overwritten) {
        Target t = resolve(state.renamedTo.isEmpty() ? FileName : state.renamedTo);
        if (!t.exists) return false;
        return deleteAfterWipe(t, FileName, renameFirst, state);
    }
    Target t = resolve(FileName);
    if (!t.exists) return false;
    int64_t size = sizeFromFile ? currentSize(t) : fixedSize;
    // Links, pipes and device nodes hold no data of their own to overwrite.
    bool plainOnly = t.stream.empty() && !S_ISREG(t.st.st_mode);
    if (!overwrite || size <= 0 || plainOnly) return deletePlain(t);

    if (state.passesLeft <= 0) state.passesLeft = 2;
    const int64_t total = static_cast<int64_t>(state.passesLeft) * size;
    const int64_t block = std::min(size, kBlockSize);
    bool overwritten = false;
    {
        vp::File file;
        vp::NamedStreamTarget stream;
        vp::WipeTarget* out = nullptr;
        if (t.stream.empty()) {
            if (!heldByOthers(t) && setNormal(t) && openForOverwrite(t, file)) out = &file;
        } else if (openStream(t, stream)) {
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
    return deleteAfterWipe(t, FileName, renameFirst, state);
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

// Overwrites the file (or stream) once with 0x3E and deletes it.
bool overwriteAndDelete(const Target& t) {
    // Without the overwrite block nothing can be overwritten, and a plain delete is not what was
    // asked for: the file stays and the caller hears of it.
    const uint8_t* block = sharedOverwriteBlock();
    if (!block) return false;
    bool plainOnly = t.stream.empty() && !S_ISREG(t.st.st_mode);
    int64_t size = currentSize(t);
    if (size == 0 || plainOnly) return deletePlain(t);

    vp::File file;
    vp::NamedStreamTarget stream;
    vp::WipeTarget* out = nullptr;
    if (t.stream.empty()) {
        if (openForOverwrite(t, file)) out = &file;
    } else if (openStream(t, stream)) {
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
    int attributes = entry.symlink ? faSymLink : S_ISREG(entry.st.st_mode) ? faArchive : faDevice;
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
            // The folder entered is the folder listed: one swapped in meanwhile is not the tree's.
            ok = child.ok() && sameObject(child.get(), entry.st) &&
                 deleteTreeAt(child.get(), path, a);
            if (ok && a.removeFolder && !a.reportOnly)
                ok = vp::setAttributesNormalOf(child.get()) &&
                     vp::removeEntryIf(fd, name, entry.st.st_dev, entry.st.st_ino, true) == 0;
        } else {
            if (a.onFile) ok = a.onFile(path, fileCallbackAttributes(entry));
            if (ok && !a.reportOnly) {
                if (containsIgnoringCase(a.excludeText, entry.name)) {
                    ok = false;
                } else if (S_ISREG(entry.st.st_mode)) {
                    const Target t = entryOf(fd, name, entry.st, path);
                    ok = t.exists && !(a.wipe && heldByOthers(t)) && setNormal(t) &&
                         (a.wipe ? overwriteAndDelete(t) : deletePlain(t));
                } else {
                    // A link itself, never its target.
                    ok = vp::removeEntryIf(fd, name, entry.st.st_dev, entry.st.st_ino) == 0;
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
    return t.exists && overwriteAndDelete(t);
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
    if (mask && name == QLatin1String("*.*")) name = QStringLiteral("*");
    if (mask) target = folder + name;
    // The place is reached through the walk and held while the delete runs: a link on the way is
    // refused, and a folder swapped for one meanwhile cannot redirect the delete. The operation
    // is handed the held folder ("/proc/self/fd/N/..."), which the kernel resolves to exactly it.
    vp::UniqueFd held;
    QString heldFolder, heldName = name;
    if (mask) {
        held.reset(vp::openNoFollow(native(RemoveTrailingBackslash(folder)), O_PATH | O_DIRECTORY));
        // A folder that is not there holds nothing the mask could match.
        if (!held.ok()) return errno == ENOENT;
    } else {
        vp::HeldEntry entry;
        if (!vp::holdEntry(native(target), entry)) return false;
        held = std::move(entry.folder);
        heldName = QFile::decodeName(entry.name.c_str());
    }
    heldFolder = QFile::decodeName(vp::descriptorPath(held.get()).c_str());
    const QString heldTarget = heldFolder + QLatin1Char('/') + heldName;
    // Without the Trash nothing can be undone: a tree that reaches into another mount is left
    // whole rather than emptied up to it (and beyond it, for a bind mount of the same volume).
    if (!(Flags & sdAllowUndo) && !(mask && (Flags & sdFilesOnly)) &&
        deleteWouldLeaveTheTree(heldFolder, mask ? name : QString(), heldTarget))
        return false;
    FileOpOptions options;
    options.allowUndo = (Flags & sdAllowUndo) != 0;
    options.filesOnly = (Flags & sdFilesOnly) != 0;
    options.noConfirmation = true;
    options.silent = true;
    SilentDelete interaction;
    // The Trash records where an item came from, so it is given the path as the user named it
    // (checked by the walk above).
    const QString item = options.allowUndo ? target : heldTarget;
    FileOpResult result = RunFileOperation(FileOpKind::Delete, {item}, {}, options, interaction);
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
    // No link anywhere on the way, and the folder named must be a folder itself.
    vp::HeldEntry held;
    if (!vp::holdEntry(native(base), held)) return false;
    FolderFd fd = OpenStartFolderAt(held.folder.get(), held.name, args.volume);
    if (!fd.ok()) return false;
    bool result = deleteTreeAt(fd.get(), base, args);
    if (result && RemoveFolder && !ReportOnly) {
        // Removed only while its name in the held parent still means the folder that was emptied.
        struct stat opened {};
        result = ::fstat(fd.get(), &opened) == 0 && vp::setAttributesNormalOf(fd.get()) &&
                 vp::removeEntryIf(held.folder.get(), held.name, opened.st_dev, opened.st_ino,
                                   true) == 0;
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
