#include "base/file_operation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "base/folder_entries.h"
#include "platform/descriptor_walk.h"
#include "platform/file_rename.h"
#include "platform/mount_identity.h"
#include "platform/streams.h"
#include "platform/trash.h"
#include "platform/files.h"

namespace vx::base {
namespace {

constexpr qint64 kChunk = 1 << 20;

QString sysText(int error) {
    return QString::fromStdString(vx::platform::errorText(error));
}

// What stands at a path, walked with no link followed anywhere on the way (ELOOP where one is):
// everything an operation does afterwards goes the same way.
bool lstatPath(const QString& path, struct stat& st) {
    platform::HeldEntry entry;
    return platform::holdEntry(QFile::encodeName(path).toStdString(), entry) &&
           ::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The folder that holds the path, held, and the path's last name; false with errno set.
bool holdPath(const QString& path, platform::HeldEntry& entry) {
    return platform::holdEntry(QFile::encodeName(path).toStdString(), entry);
}

bool existsNoFollow(const QString& path) {
    struct stat st {};
    return lstatPath(path, st);
}

bool isDirNoFollow(const QString& path) {
    struct stat st {};
    return lstatPath(path, st) && S_ISDIR(st.st_mode);
}

QString cleanPath(const QString& path) {
    QString clean = QDir::cleanPath(path);
    return clean.isEmpty() ? path : clean;
}

QString fileName(const QString& path) {
    const QString clean = cleanPath(path);
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentOf(const QString& path) {
    const QString clean = cleanPath(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : clean.left(slash);
}

QString join(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool hasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QStringList childrenOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString quoted(const QString& path) {
    return QStringLiteral("„%1“").arg(path);
}

// One source line and what it stands for.
struct SourceLine {
    int line = 0;           // index among the non-empty source lines
    bool wildcard = false;  // the line named several items by a pattern
    QStringList items;      // existing paths
};

class Runner {
  public:
    Runner(FileOpKind kind, const FileOpOptions& options, FileOpInteraction& ui)
        : kind_(kind), options_(options), ui_(ui) {}

    FileOpResult run(const QStringList& sourceLines, const QStringList& destinationLines);

  private:
    // Runs one step until it works, or the user skips or cancels; false when it did not work.
    template <class Step>
    bool attempt(const QString& what, Step step);
    void cancel() {
        cancelled_ = true;
        result_.anyAborted = true;
    }
    bool progress(const QString& item) {
        if (cancelled_) return false;
        if (!ui_.Progress(item, doneBytes_, totalBytes_)) cancel();
        return !cancelled_;
    }

    std::optional<SourceLine> expand(int line, const QString& source);
    void measure(const QString& path);

    void deleteItem(const QString& path);
    bool removeTree(const QString& path);
    bool removeContents(int fd, const QString& base, const FolderVolume& volume);
    bool removeEntry(int dirFd, const QString& name, const QString& path, bool folder);
    void refuseMount(const QString& path);
    // Opens a folder of the tree through `open`, with the user's retry, skip or cancel.
    template <class Open>
    bool openFolder(FolderFd& fd, const QString& path, Open open);
    void transfer(const QString& source, QString target, bool move);
    bool copyFile(const QString& source, const QString& target, const struct stat& st);
    bool copyStreams(int sourceFd, const std::string& target);
    bool removeHeld(const QString& path, bool folder);
    int removeExamined(const QString& path, const struct stat& examined, bool folder);
    bool ensureFolder(const QString& folder);
    void renameItem(const QString& source, QString target);

    FileOpKind kind_;
    FileOpOptions options_;
    FileOpInteraction& ui_;
    FileOpResult result_;
    bool cancelled_ = false;
    std::optional<ConflictChoice> conflictForAll_;
    qint64 totalBytes_ = 0;
    qint64 doneBytes_ = 0;
    int totalItems_ = 0;
    QString lastCopyError_;
};

template <class Step>
bool Runner::attempt(const QString& what, Step step) {
    for (;;) {
        if (cancelled_) return false;
        QString why;
        if (step(why)) return true;
        const QString message = why.isEmpty() ? what : what + QStringLiteral(": ") + why;
        switch (ui_.ReportError(message)) {
            case ErrorChoice::Retry:
                continue;
            case ErrorChoice::Skip:
                result_.errors << message;
                return false;
            case ErrorChoice::Cancel:
                result_.errors << message;
                cancel();
                return false;
        }
    }
}

std::optional<SourceLine> Runner::expand(int line, const QString& source) {
    SourceLine expanded;
    expanded.line = line;
    const QString name = fileName(source);
    if (!existsNoFollow(source) && hasWildcard(name)) {
        expanded.wildcard = true;
        QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        if (!options_.filesOnly) filters |= QDir::Dirs;
        const QString folder = parentOf(source);
        for (const QString& entry : QDir(folder).entryList({name}, filters, QDir::Name))
            expanded.items << join(folder, entry);
        return expanded;
    }
    // "link/" would make every later step follow the link: the item is the link itself.
    const QString item = cleanPath(source);
    const bool found = attempt(QStringLiteral("%1 wurde nicht gefunden").arg(quoted(source)),
                               [&](QString&) { return existsNoFollow(item); });
    if (!found) return std::nullopt;
    expanded.items << item;
    return expanded;
}

void Runner::measure(const QString& path) {
    struct stat st {};
    if (!lstatPath(path, st)) return;
    ++totalItems_;
    if (S_ISDIR(st.st_mode)) {
        for (const QString& child : childrenOf(path)) measure(join(path, child));
    } else if (S_ISREG(st.st_mode)) {
        totalBytes_ += st.st_size;
    }
}

FileOpResult Runner::run(const QStringList& sourceLines, const QStringList& destinationLines) {
    QStringList sources, targets;
    for (const QString& s : sourceLines)
        if (!s.isEmpty()) sources << s;
    for (const QString& d : destinationLines)
        if (!d.isEmpty()) targets << d;
    if (sources.isEmpty()) {
        result_.errors << QStringLiteral("Keine Quelle angegeben");
        return result_;
    }
    const bool pairs = kind_ == FileOpKind::Rename || options_.multipleDests;
    if (kind_ != FileOpKind::Delete) {
        if (targets.isEmpty()) {
            result_.errors << QStringLiteral("Kein Ziel angegeben");
            ui_.ReportError(result_.errors.last());
            return result_;
        }
        if (pairs && targets.size() != sources.size()) {
            result_.errors << QStringLiteral(
                                  "Die Zahl der Ziele (%1) passt nicht zur Zahl der Quellen (%2)")
                                  .arg(targets.size())
                                  .arg(sources.size());
            ui_.ReportError(result_.errors.last());
            return result_;
        }
    }

    QList<SourceLine> lines;
    QStringList all;
    for (int i = 0; i < sources.size() && !cancelled_; ++i) {
        if (auto line = expand(i, sources[i])) {
            all << line->items;
            lines << *line;
        }
    }
    if (cancelled_) return result_;

    if (kind_ == FileOpKind::Delete && !all.isEmpty() && !options_.noConfirmation &&
        !ui_.ConfirmDelete(all, options_.allowUndo)) {
        cancel();
        return result_;
    }

    for (const QString& item : all) measure(item);
    ui_.BeginProgress(totalBytes_, totalItems_);
    for (const SourceLine& line : lines) {
        for (const QString& item : line.items) {
            if (cancelled_) break;
            switch (kind_) {
                case FileOpKind::Delete:
                    deleteItem(item);
                    break;
                case FileOpKind::Rename:
                    renameItem(item, targets[line.line]);
                    break;
                case FileOpKind::Copy:
                case FileOpKind::Move: {
                    QString target;
                    if (pairs)
                        target = line.wildcard ? join(targets[line.line], fileName(item))
                                               : targets[line.line];
                    else
                        target = join(targets.first(), fileName(item));
                    if (ensureFolder(parentOf(target)))
                        transfer(item, target, kind_ == FileOpKind::Move);
                    break;
                }
            }
        }
    }
    ui_.EndProgress();
    result_.succeeded = result_.errors.isEmpty() && !result_.anyAborted;
    return result_;
}

bool Runner::ensureFolder(const QString& folder) {
    if (isDirNoFollow(folder) || QFileInfo(folder).isDir()) return true;
    if (!options_.noConfirmNewDir && !options_.noConfirmation && !ui_.ConfirmCreateFolder(folder)) {
        cancel();
        return false;
    }
    return attempt(QStringLiteral("Der Ordner %1 konnte nicht erstellt werden").arg(quoted(folder)),
                   [&](QString& why) {
                       const int error = platform::makeFolders(QFile::encodeName(folder).toStdString());
                       if (error == 0) return true;
                       why = sysText(error);
                       return false;
                   });
}

void Runner::deleteItem(const QString& path) {
    if (options_.allowUndo) {
        platform::TrashOutcome outcome;
        const bool moved = attempt(
            QStringLiteral("%1 konnte nicht in den Papierkorb verschoben werden").arg(quoted(path)),
            [&](QString& why) {
                outcome = platform::moveToTrash(QFile::encodeName(path).toStdString());
                if (outcome.ok() || outcome.error == platform::TrashError::NoTrashOnVolume)
                    return true;
                why = outcome.error == platform::TrashError::Refused
                          ? QStringLiteral("ein Papierkorb oder Laufwerk selbst")
                          : sysText(outcome.sysError);
                return false;
            });
        if (!moved) return;
        if (outcome.ok()) {
            progress(path);
            return;
        }
        // Without a Trash the undo the caller asked for is impossible: only the user may waive it.
        if (!ui_.ConfirmDeleteWithoutTrash(path)) {
            result_.anyAborted = true;
            return;
        }
    }
    removeTree(path);
}

bool Runner::removeTree(const QString& path) {
    if (cancelled_) return false;
    if (!isDirNoFollow(path)) return removeHeld(path, false);
    // A volume mounted inside the tree (or the tree being a mount point or the root) is not part
    // of what the user chose to delete; nor is a folder bound into it from elsewhere, which only
    // its mount tells apart from the tree's own folders.
    platform::MountIdentity self, parent;
    const QString clean = cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray parentDir = QFile::encodeName(parentOf(clean)) + "/.";
    if (clean == QLatin1String("/") ||
        !platform::mountIdentityOf(AT_FDCWD, QFile::encodeName(clean).constData(), self) ||
        !platform::mountIdentityOf(AT_FDCWD, parentDir.constData(), parent) ||
        !platform::onSameMount(parent, self)) {
        refuseMount(path);
        return false;
    }
    // From here every step goes through the descriptor of the folder it lists: a folder swapped
    // for a link meanwhile cannot lead the deletion anywhere else.
    FolderVolume volume;
    FolderFd fd;
    if (!openFolder(fd, path, [&] { return OpenStartFolder(path, volume, false); })) return false;
    if (!removeContents(fd.get(), path, volume) || cancelled_) return false;
    return removeHeld(path, true);
}

bool Runner::removeHeld(const QString& path, bool folder) {
    platform::HeldEntry entry;
    if (!holdPath(path, entry)) {
        const int error = errno;
        return attempt(QStringLiteral("%1 konnte nicht gelöscht werden").arg(quoted(path)),
                       [&](QString& why) {
                           why = sysText(error);
                           return false;
                       });
    }
    return removeEntry(entry.folder.get(), QFile::decodeName(entry.name.c_str()), path, folder);
}

// Deletes what the open folder holds; false when anything stayed (the folder then stays too).
bool Runner::removeContents(int fd, const QString& base, const FolderVolume& volume) {
    std::vector<FolderEntry> entries;
    if (!attempt(QStringLiteral("Der Ordner %1 konnte nicht gelesen werden").arg(quoted(base)),
                 [&](QString& why) {
                     if (ReadFolderEntries(fd, volume, entries)) return true;
                     why = sysText(errno);
                     return false;
                 }))
        return false;
    bool complete = true;
    for (const FolderEntry& entry : entries) {
        if (cancelled_) return false;
        const QString path = join(base, entry.name);
        if (entry.otherVolume) {
            refuseMount(path);
            complete = false;
            continue;
        }
        if (entry.kind == FolderEntryKind::Folder && !entry.symlink) {
            // Fails for a mount that appeared, or a folder swapped for something else meanwhile.
            FolderFd child;
            if (!openFolder(child, path, [&] { return OpenChildFolder(fd, entry.name, volume); })) {
                complete = false;
                continue;
            }
            if (!removeContents(child.get(), path, volume)) {
                complete = false;  // the folder stays with what is left in it
                continue;
            }
            complete = removeEntry(fd, entry.name, path, true) && complete;
        } else {
            complete = removeEntry(fd, entry.name, path, false) && complete;
        }
    }
    return complete;
}

// Removes one entry below the open folder dirFd: a folder that must be empty, or anything else as
// itself, a link never followed.
bool Runner::removeEntry(int dirFd, const QString& name, const QString& path, bool folder) {
    if (cancelled_) return false;
    const QByteArray n8 = QFile::encodeName(name);
    struct stat st {};
    const qint64 size =
        !folder && ::fstatat(dirFd, n8.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode)
            ? st.st_size
            : 0;
    const bool removed = attempt(
        QStringLiteral("%1 konnte nicht gelöscht werden").arg(quoted(path)), [&](QString& why) {
            if (::unlinkat(dirFd, n8.constData(), folder ? AT_REMOVEDIR : 0) == 0) return true;
            why = sysText(errno);
            return false;
        });
    if (removed) doneBytes_ += size;
    return removed && progress(path);
}

template <class Open>
bool Runner::openFolder(FolderFd& fd, const QString& path, Open open) {
    return attempt(QStringLiteral("%1 konnte nicht gelöscht werden").arg(quoted(path)),
                   [&](QString& why) {
                       fd = open();
                       if (fd.ok()) return true;
                       why = sysText(errno);
                       return false;
                   });
}

void Runner::refuseMount(const QString& path) {
    attempt(QStringLiteral("%1 ist ein eingehängtes Laufwerk und wird nicht gelöscht").arg(quoted(path)),
            [](QString&) { return false; });
}

void Runner::renameItem(const QString& source, QString target) {
    if (!target.contains(QLatin1Char('/'))) target = join(parentOf(source), target);
    if (cleanPath(target) == cleanPath(source)) return;
    if (existsNoFollow(target)) {
        if (!options_.renameOnCollision) {
            attempt(QStringLiteral("%1 kann nicht in %2 umbenannt werden: der Name ist vergeben")
                        .arg(quoted(source), quoted(target)),
                    [&](QString&) { return !existsNoFollow(target); });
            if (existsNoFollow(target)) return;
        } else {
            target = join(parentOf(target), CollisionFreeName(parentOf(target), fileName(target)));
        }
    }
    attempt(QStringLiteral("%1 konnte nicht in %2 umbenannt werden")
                .arg(quoted(source), quoted(target)),
            [&](QString& why) {
                // A name taken meanwhile is never overwritten.
                const int error =
                    platform::renameNoReplace(QFile::encodeName(source).toStdString(),
                                              QFile::encodeName(target).toStdString());
                if (error == 0) return true;
                why = sysText(error);
                return false;
            }) &&
        progress(target);
}

void Runner::transfer(const QString& source, QString target, bool move) {
    if (cancelled_) return;
    struct stat src {};
    if (!lstatPath(source, src)) {
        attempt(QStringLiteral("%1 wurde nicht gefunden").arg(quoted(source)),
                [&](QString&) { return lstatPath(source, src); });
        if (!lstatPath(source, src)) return;
    }
    const QString what = move ? QStringLiteral("%1 konnte nicht nach %2 verschoben werden")
                              : QStringLiteral("%1 konnte nicht nach %2 kopiert werden");

    struct stat dst {};
    bool targetExists = lstatPath(target, dst);
    if (targetExists && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        if (move) return;  // already where it should be
        // A copy onto itself becomes a copy beside it.
        target = join(parentOf(target), CollisionFreeName(parentOf(target), fileName(target)));
        targetExists = false;
    }
    if (S_ISDIR(src.st_mode)) {
        // Compared as the kernel resolves them, so a link to the folder cannot hide the loop.
        const QString s = QFileInfo(source).canonicalFilePath();
        QString t = QFileInfo(parentOf(target)).canonicalFilePath();
        t = t.isEmpty() ? cleanPath(QFileInfo(target).absoluteFilePath())
                        : join(t, fileName(target));
        if (t.startsWith(s + QLatin1Char('/'))) {
            attempt(QStringLiteral("Der Ordner %1 kann nicht in sich selbst kopiert oder "
                                   "verschoben werden")
                        .arg(quoted(source)),
                    [](QString&) { return false; });
            return;
        }
    }

    bool merge = false;
    if (targetExists) {
        const bool folders = S_ISDIR(src.st_mode) && S_ISDIR(dst.st_mode);
        ConflictChoice choice;
        if (options_.renameOnCollision)
            choice = ConflictChoice::KeepBoth;
        else if (options_.noConfirmation)
            choice = ConflictChoice::Replace;
        else if (conflictForAll_)
            choice = *conflictForAll_;
        else {
            bool applyToAll = false;
            choice = ui_.ResolveConflict(source, target, folders, applyToAll);
            if (applyToAll) conflictForAll_ = choice;
        }
        switch (choice) {
            case ConflictChoice::Cancel:
                cancel();
                return;
            case ConflictChoice::Skip:
                result_.anyAborted = true;  // the user left this part undone
                return;
            case ConflictChoice::KeepBoth:
                target =
                    join(parentOf(target), CollisionFreeName(parentOf(target), fileName(target)));
                targetExists = false;
                break;
            case ConflictChoice::Replace:
                if (S_ISDIR(src.st_mode) != S_ISDIR(dst.st_mode)) {
                    attempt(QStringLiteral("%1 kann nicht durch %2 ersetzt werden: eines ist ein "
                                           "Ordner, das andere nicht")
                                .arg(quoted(target), quoted(source)),
                            [](QString&) { return false; });
                    return;
                }
                merge = folders;
                break;
        }
    }

    const QByteArray s8 = QFile::encodeName(source);
    const QByteArray t8 = QFile::encodeName(target);
    if (move && !merge) {
        // On one volume a move is a rename; files replace their target in one step. Where the
        // user was asked nothing, a name that appeared meanwhile is never replaced.
        const bool replace = targetExists;
        auto renameOnto = [&]() -> int {
            if (!replace)
                return platform::renameNoReplace(s8.toStdString(), t8.toStdString());
            platform::HeldEntry from, to;
            if (!holdPath(source, from) || !holdPath(target, to)) return errno;
            return ::renameat(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str()) == 0
                       ? 0
                       : errno;
        };
        const int error = renameOnto();
        if (error == 0) {
            if (S_ISREG(src.st_mode)) doneBytes_ += src.st_size;
            progress(target);
            return;
        }
        if (error != EXDEV) {
            attempt(what.arg(quoted(source), quoted(target)), [&](QString& why) {
                const int again = renameOnto();
                if (again == 0) return true;
                why = sysText(again == EXDEV ? error : again);
                return false;
            });
            return;
        }
    }

    if (S_ISDIR(src.st_mode)) {
        // A folder made here stays writable until it is filled (a read-only source folder would
        // refuse its own contents), then takes the source's permissions.
        bool madeHere = false;
        platform::UniqueFd made;
        if (!merge && !isDirNoFollow(target)) {
            madeHere = attempt(
                QStringLiteral("Der Ordner %1 konnte nicht erstellt werden").arg(quoted(target)),
                [&](QString& why) {
                    platform::HeldEntry entry;
                    if (holdPath(target, entry) &&
                        ::mkdirat(entry.folder.get(), entry.name.c_str(), (src.st_mode & 0777) | S_IRWXU) == 0) {
                        made.reset(platform::openEntry(entry.folder.get(), entry.name, O_PATH | O_DIRECTORY));
                        return true;
                    }
                    why = sysText(errno);
                    return false;
                });
            if (!madeHere) return;
        }
        // The permissions go to the folder that was made, whatever its name leads to by then.
        struct FinalMode {
            const platform::UniqueFd& folder;
            mode_t mode;
            bool apply;
            ~FinalMode() {
                if (apply && folder.ok()) platform::changeModeOf(folder.get(), mode);
            }
        } finalMode{made, src.st_mode & 0777, madeHere && (src.st_mode & S_IRWXU) != S_IRWXU};
        const int before = result_.errors.size();
        const bool abortedBefore = result_.anyAborted;
        for (const QString& child : childrenOf(source)) {
            if (cancelled_) return;
            transfer(join(source, child), join(target, child), move);
        }
        const bool complete =
            !cancelled_ && result_.errors.size() == before && result_.anyAborted == abortedBefore;
        // The source folder goes only when everything in it has arrived.
        if (move && complete && childrenOf(source).isEmpty())
            attempt(QStringLiteral("%1 konnte nicht gelöscht werden").arg(quoted(source)),
                    [&](QString& why) {
                        const int error = removeExamined(source, src, true);
                        if (error == 0) return true;
                        why = sysText(error);
                        return false;
                    });
        progress(target);
        return;
    }

    const bool copied = attempt(what.arg(quoted(source), quoted(target)), [&](QString& why) {
        if (copyFile(source, target, src)) return true;
        why = lastCopyError_;
        return false;
    });
    if (!copied || cancelled_) return;
    if (move)
        attempt(
            QStringLiteral("%1 konnte nach dem Kopieren nicht gelöscht werden").arg(quoted(source)),
            [&](QString& why) {
                const int error = removeExamined(source, src, false);
                if (error == 0) return true;
                why = sysText(error);
                return false;
            });
    progress(target);
}

// Removes the source that was examined, and only that: what took its name meanwhile stays.
int Runner::removeExamined(const QString& path, const struct stat& examined, bool folder) {
    platform::HeldEntry entry;
    if (!holdPath(path, entry)) return errno;
    return platform::removeEntryIf(entry.folder.get(), entry.name, examined.st_dev, examined.st_ino, folder);
}

bool Runner::copyFile(const QString& source, const QString& target, const struct stat& st) {
    lastCopyError_.clear();
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) {
        lastCopyError_ = QStringLiteral("keine gewöhnliche Datei");
        return false;
    }
    // The source is read from the entry that was examined, reached with no link followed: a
    // folder swapped for a link meanwhile cannot make a run with more rights copy someone
    // else's file into the target.
    platform::HeldEntry from;
    if (!holdPath(source, from)) {
        lastCopyError_ = sysText(errno);
        return false;
    }
    QByteArray linkText;
    platform::UniqueFd in;
    if (S_ISLNK(st.st_mode)) {
        // A link is copied as a link.
        linkText = QByteArray(PATH_MAX + 1, '\0');
        const ssize_t n = ::readlinkat(from.folder.get(), from.name.c_str(), linkText.data(), linkText.size());
        if (n < 0 || n >= linkText.size()) {
            lastCopyError_ = sysText(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        linkText.truncate(static_cast<int>(n));
    } else {
        in.reset(platform::openEntry(from.folder.get(), from.name, O_RDONLY | O_NOCTTY | O_NONBLOCK));
        struct stat opened {};
        if (!in.ok() || ::fstat(in.get(), &opened) != 0) {
            lastCopyError_ = sysText(errno);
            return false;
        }
        if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            lastCopyError_ = QStringLiteral("die Datei wurde inzwischen durch eine andere ersetzt");
            return false;
        }
    }

    // The copy is made under a fresh name beside the target and renamed onto it when complete:
    // a failed or cancelled copy leaves an existing target as it was, and the rename replaces the
    // target's own entry, so a link standing there is replaced, never written through. The
    // temporary name is one nobody uses; a file of the user's is never taken for ours. Every
    // step is taken in the target's folder as it was reached, with no link followed.
    platform::HeldEntry to;
    if (!holdPath(target, to)) {
        lastCopyError_ = sysText(errno);
        return false;
    }
    const int folderFd = to.folder.get();
    std::string temp;
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        temp = ".vxpart-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const bool made =
            S_ISLNK(st.st_mode)
                ? ::symlinkat(linkText.constData(), folderFd, temp.c_str()) == 0
                : (fd = platform::openEntry(folderFd, temp, O_WRONLY | O_CREAT | O_EXCL, 0600)) >= 0;
        if (made) break;
        if (errno != EEXIST || attempt >= 1000) {
            lastCopyError_ = sysText(errno);
            return false;
        }
    }
    const qint64 startDone = doneBytes_;
    auto fail = [&](const QString& why) {
        lastCopyError_ = why;
        if (fd >= 0) ::close(fd);
        ::unlinkat(folderFd, temp.c_str(), 0);
        doneBytes_ = startDone;
        return false;
    };
    auto swapIn = [&] { return ::renameat(folderFd, temp.c_str(), folderFd, to.name.c_str()) == 0; };
    if (S_ISLNK(st.st_mode)) return swapIn() || fail(sysText(errno));

    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(sysText(errno));
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(fd, buffer.data() + done, static_cast<size_t>(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail(sysText(n < 0 ? errno : EIO));
            done += n;
        }
        doneBytes_ += got;
        if (!progress(source)) return fail(QString());
    }
    // The copy keeps the source's permission bits (not set-id ones) and modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (::fchmod(fd, st.st_mode & 0777) != 0 || ::futimens(fd, times) != 0 || platform::syncAll(fd) != 0)
        return fail(sysText(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(sysText(errno));
    // The named streams too arrive before the swap: a target is whole or untouched.
    if (!copyStreams(in.get(), platform::entryPath(folderFd, temp))) return fail(lastCopyError_);
    return swapIn() || fail(sysText(errno));
}

// The named streams travel with the file. A target volume that cannot hold them is an error, not
// a silent loss: a caller that deletes the originals after copying must know.
bool Runner::copyStreams(int sourceFd, const std::string& target) {
    std::vector<platform::NamedStream> streams;
    int error = 0;
    if (!platform::listNamedStreamsOf(sourceFd, streams, &error)) {
        if (error == ENOTSUP) return true;  // the source volume has none
        lastCopyError_ = QStringLiteral("Datenströme nicht lesbar: ") + sysText(error);
        return false;
    }
    for (const platform::NamedStream& stream : streams) {
        std::string value;
        if (!platform::readNamedStreamOf(sourceFd, stream.name, value, &error) ||
            !platform::writeNamedStream(target, stream.name, value.data(), value.size(), &error)) {
            lastCopyError_ = QStringLiteral("Datenstrom „%1“ nicht kopiert: %2")
                                 .arg(QString::fromStdString(stream.name), sysText(error));
            return false;
        }
    }
    return true;
}

}  // namespace

QString CollisionFreeName(const QString& folder, const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? stem + QStringLiteral(" - Kopie") + extension
                                         : stem + QStringLiteral(" - Kopie (") +
                                               QString::number(n) + QLatin1Char(')') + extension;
        if (!existsNoFollow(join(folder, candidate))) return candidate;
    }
}

FileOpResult RunFileOperation(FileOpKind kind, const QStringList& sources,
                              const QStringList& destinations, const FileOpOptions& options,
                              FileOpInteraction& interaction) {
    Runner runner(kind, options, interaction);
    return runner.run(sources, destinations);
}

}  // namespace vx::base
