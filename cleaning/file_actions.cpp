// The "file" line: files chosen by a folder (with "*" in folder names) and ";"-separated masks,
// shredded, marked for deletion at the next start, renamed, moved or copied.
#include "cleaning/file_actions.h"

#include "base/date_time.h"
#include "base/delete_at_reboot.h"
#include "base/environment.h"
#include "base/folder_walks.h"
#include "base/paths.h"
#include "base/string_list.h"
#include "base/text_utils.h"
#include "base/wipe_result_texts.h"
#include "cleaning/file_actions_internal.h"
#include "cleaning/magic_cleaner.h"
#include "platform/descriptor_walk.h"
#include "platform/file_checks.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/user_rights.h"
#include "wipe/include/Rirozere.h"

#include <QFile>
#include <QHash>
#include <QVector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace vx::cleaning {

namespace walk = vx::platform;
using vx::base::TDateTime;

namespace file_actions {

QStringList LineFields(const QString& Line) {
    auto fields = vx::base::SplitToStringList(Line, QStringLiteral("|"), true);
    QStringList out;
    for (int i = 1; i < fields->Count(); ++i) out << fields->Strings(i);
    return out;
}

QString ExpandPathText(const QString& Text) {
    QString path = vx::base::ExpandEnvStr(Text);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

std::string Native(const QString& Path) {
    return QFile::encodeName(Path).toStdString();
}

bool StatEntry(const QString& Path, struct stat& Out) {
    walk::HeldEntry held;
    if (!walk::holdEntry(Native(Path), held)) return false;
    return ::fstatat(held.folder.get(), held.name.c_str(), &Out, AT_SYMLINK_NOFOLLOW) == 0;
}

bool QualifiesByAgeOf(const TMagicCleaner& Engine, const struct stat* State) {
    // A time that cannot be read counts as tomorrow: such a file is never old enough.
    const TDateTime used = State ? vx::base::UnixToDateTime(walk::newestTimeOf(*State))
                                 : vx::base::IncHour(vx::base::Now(), 24);
    if (Engine.DaysUntilDelete() == 0) return true;
    return vx::base::DateOf(Engine.ReferenceDay()) > vx::base::DateOf(used);
}

uid_t RunUser() { return walk::invokingUserId(); }

}  // namespace file_actions

QString FileTallyText(const TMagicCleaner& Engine, bool Simulated) {
    const TMagicCleaner::TFileTally& tally = Engine.FileTally();
    if (Simulated)
        return QStringLiteral("Simulation beendet: %1 Dateien würden gelöscht, %2 belassen")
            .arg(tally.Removed)
            .arg(tally.Left);
    return QStringLiteral("Plug-Ins beendet: %1 Dateien gelöscht, %2 belassen, %3 nicht gelöscht")
        .arg(tally.Removed)
        .arg(tally.Left)
        .arg(tally.Failed);
}

namespace file_actions {

void ReportKept(TMagicCleaner& Engine, const QString& Path, walk::EntryVerdict Why) {
    QString reason;
    switch (Why) {
        case walk::EntryVerdict::FurtherNames:
            reason = QStringLiteral("weitere Namen verweisen auf denselben Inhalt");
            break;
        case walk::EntryVerdict::OtherOwner:
            reason = QStringLiteral("gehört einem anderen Benutzer");
            break;
        case walk::EntryVerdict::NotAFile:
            reason = QStringLiteral("keine eigene Datei in einem gemeinsam genutzten Ordner");
            break;
        case walk::EntryVerdict::Take:
            return;
    }
    Engine.LogMessage(QStringLiteral("Belasse %1: %2").arg(Path, reason));
    if (!Engine.CollectionMode()) ++Engine.FileTally().Left;
}

namespace {

int32_t shredNow(TMagicCleaner& Engine, const QString& Path, bool InSharedFolder, walk::EntryVerdict& Kept) {
    walk::HeldEntry held;
    if (!walk::holdEntry(Native(Path), held)) return SHRED_FAILED;
    struct stat st{};
    if (::fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return SHRED_FAILED;
    if (S_ISDIR(st.st_mode)) return SHRED_FAILED;
    struct stat folder{};
    if (::fstat(held.folder.get(), &folder) != 0) return SHRED_FAILED;
    Kept = walk::judgeEntry(st, InSharedFolder || walk::isSharedFolder(folder, RunUser()), RunUser());
    if (Kept != walk::EntryVerdict::Take) return SHRED_FAILED;
    if (!S_ISREG(st.st_mode)) {
        // A link (or a pipe, a socket) holds no data of its own: it goes as the entry it is,
        // and what a link points to stays untouched.
        return walk::removeEntryIf(held.folder.get(), held.name, st.st_dev, st.st_ino) == 0
                   ? SHRED_OK
                   : SHRED_DELETE_FAILED;
    }
    if (!CanOpenFileExclusive(Path)) return SHRED_FAILED;
    // The window's wiping thread, while the window keeps answering and its run owns the bars.
    if (Engine.ShredFile) return Engine.ShredFile(Path, 1, SHRED_METHOD_CRYPTO_RANDOM);
    // The frame reads its window back from the first caller value in the library's callbacks.
    const auto owner = reinterpret_cast<intptr_t>(Engine.parent());
    return fnShredder(reinterpret_cast<const char16_t*>(Path.utf16()), 1, 0, 0, -1, 0, SHRED_METHOD_CRYPTO_RANDOM,
                      Engine.ProgressCallBack(), Engine.ErrorCallBack(), owner, owner);
}

}  // namespace

int32_t ShredEntry(TMagicCleaner& Engine, const QString& Path, bool InSharedFolder, walk::EntryVerdict& Kept) {
    int32_t code = SHRED_FAILED;
    Kept = walk::EntryVerdict::Take;
    Engine.Writes().Perform(TWriteKind::File, Path, [&] {
        code = shredNow(Engine, Path, InSharedFolder, Kept);
        return code == SHRED_OK;
    });
    return code;
}

bool CancelAsked(TMagicCleaner& Engine) {
    if (Engine.CollectionMode() || !Engine.OnBeforeAction) return false;
    return Engine.OnBeforeAction(Engine.CurrentActionName(), atFile);
}

void ReportStopped(TMagicCleaner& Engine) {
    Engine.LogMessage(QStringLiteral("Abbruch durch Nutzer"));
}

}  // namespace file_actions

using namespace file_actions;

bool CanOpenFileExclusive(const QString& FileName) {
    walk::ExclusiveProbeOptions options;
    options.clearAttributes = true;
    return walk::probeExclusiveOpen(Native(FileName), options) == 0;
}

bool DeleteOnReboot(const QString& FileName) {
    return vx::base::DeleteAtRebootViaService(FileName);
}

bool QualifiesByAge(const TMagicCleaner& Engine, const QString& FileName) {
    struct stat st{};
    const bool known = StatEntry(FileName, st);
    return QualifiesByAgeOf(Engine, known ? &st : nullptr);
}

namespace {

// One selected file and the folder it was found below (a matching folder of a wildcard path).
struct Selected {
    QString file;
    QString base;
};

QString folderPart(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The files the source names, in the order of the walk.
QVector<Selected> selectFiles(TMagicCleaner& Engine, const QString& Source, bool Recursive) {
    const QString folder = folderPart(Source);
    const QString masks = Source.mid(folder.size());
    QStringList folders;
    if (folder.contains(QLatin1Char('*')))
        folders = vx::base::ExpandWildcardPath(folder.size() > 1 ? folder.chopped(1) : folder);
    else
        folders << folder;
    QVector<Selected> selected;
    for (const QString& base : folders) {
        const QString start = vx::base::IncludeTrailingBackslash(base);
        // The walk below never follows a link; the folder it starts from may not lie behind one.
        walk::UniqueFd probe(walk::openNoFollow(Native(start), O_PATH | O_DIRECTORY));
        if (!probe.ok()) {
            if (errno == ELOOP)
                Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Pfad führt über eine Verknüpfung ") +
                                   start);
            continue;
        }
        int count = 0;
        vx::base::TStringList list;
        vx::base::CollectFilesByMasks(start, masks, count, list, Recursive);
        if (count == -1)
            Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Kann Dateiliste nicht erstellen"));
        for (int i = 0; i < list.Count(); ++i) selected.append({list.Strings(i), start});
    }
    return selected;
}

// Whether a folder from the one a file was found below down to the file's own is shared: below a
// shared folder another user may own or swap every name. A folder that cannot be examined counts
// as shared.
class SharedFolders {
public:
    bool Holding(const Selected& Found) {
        QString base = Found.base;
        while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
        const QString folder = folderPart(Found.file).chopped(1);
        bool shared = sharedAlone(base);
        for (qsizetype at = base.size(); !shared && at < folder.size();) {
            at = folder.indexOf(QLatin1Char('/'), at + 1);
            if (at < 0) at = folder.size();
            shared = sharedAlone(folder.left(at));
        }
        return shared;
    }

    // Whether the owner rule keeps the file (whose state is St) where it is; its row then says so.
    bool Kept(TMagicCleaner& Engine, const Selected& Found, const struct stat& St) {
        const walk::EntryVerdict verdict = walk::judgeEntry(St, Holding(Found), RunUser());
        if (verdict == walk::EntryVerdict::Take) return false;
        ReportKept(Engine, Found.file, verdict);
        return true;
    }

private:
    bool sharedAlone(const QString& Folder) {
        const auto known = cache_.constFind(Folder);
        if (known != cache_.constEnd()) return *known;
        struct stat st{};
        const bool shared = !StatEntry(Folder.isEmpty() ? QStringLiteral("/") : Folder, st) ||
                            walk::isSharedFolder(st, RunUser());
        cache_.insert(Folder, shared);
        return shared;
    }
    QHash<QString, bool> cache_;
};

bool deleteFiles(TMagicCleaner& Engine, const QVector<Selected>& Files, const QStringList* Protection) {
    Engine.TraceMessage(QStringLiteral("FileAction: Actiontype Delete recognized"));
    SharedFolders folders;
    for (qsizetype i = 0; i < Files.size(); ++i) {
        const QString& file = Files[i].file;
        if (i > 0 && CancelAsked(Engine)) {
            ReportStopped(Engine);
            return false;
        }
        if (Engine.IsProtectedItem(file, Protection)) {
            Engine.LogMessage(QStringLiteral("Aktion Datei: geschützt > ") + file);
            if (!Engine.CollectionMode()) ++Engine.FileTally().Left;
            continue;
        }
        struct stat st{};
        const bool known = StatEntry(file, st);
        if (!QualifiesByAgeOf(Engine, known ? &st : nullptr)) continue;
        const bool shared = folders.Holding(Files[i]);
        // Another user's file where others share the folder, and a file with further names, stay:
        // neither is counted nor announced for deletion.
        if (known && folders.Kept(Engine, Files[i], st)) continue;
        if (known && Engine.IsCountedElsewhere(st.st_dev, st.st_ino)) continue;
        const int64_t size = known ? int64_t(st.st_size) : 0;
        Engine.AddCollectedSize(size);
        if (Engine.CollectionMode()) continue;
        if (Engine.Report()) {
            Engine.LogMessage(QStringLiteral("Lösche ") + file);
            ++Engine.FileTally().Removed;
            continue;
        }
        Engine.TraceMessage(QStringLiteral("FileAction: File is ") + file);
        walk::EntryVerdict kept = walk::EntryVerdict::Take;
        const int32_t code = ShredEntry(Engine, file, shared, kept);
        if (code == SHRED_OK) {
            Engine.LogMessage(QStringLiteral("Lösche ") + file);
            ++Engine.FileTally().Removed;
            Engine.TraceMessage(QStringLiteral("FileAction: Filedeletion successful"));
            continue;
        }
        // What stayed is not freed.
        Engine.AddCollectedSize(-size);
        if (kept != walk::EntryVerdict::Take) {
            ReportKept(Engine, file, kept);
            continue;
        }
        ++Engine.FileTally().Failed;
        QString text;
        if (vx::base::WipeResultToText(code, text))
            Engine.ReportError(QStringLiteral("Aktion Datei: Fehler > ") + text);
        if (code == SHRED_STOPPED) {
            ReportStopped(Engine);
            return false;
        }
    }
    Engine.TraceMessage(QStringLiteral("FileAction: END"));
    return true;
}

bool rebootDeleteFiles(TMagicCleaner& Engine, const QVector<Selected>& Files,
                       const QStringList* Protection) {
    Engine.TraceMessage(QStringLiteral("FileAction: Actiontype Rebootdelete recognized"));
    for (const Selected& selected : Files) {
        const QString& file = selected.file;
        Engine.LogMessage(QStringLiteral("Lösche nach Systemneustart ") + file);
        if (!Engine.Report()) {
            if (!Engine.IsProtectedItem(file, Protection) &&
                !Engine.Writes().Perform(TWriteKind::File, file, [&] { return DeleteOnReboot(file); }))
                Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Löschen nach Systemneustart "
                                                  "nicht möglich ") + file);
            Engine.TraceMessage(QStringLiteral("FileAction: Rebootdelete ") + file);
        }
    }
    Engine.TraceMessage(QStringLiteral("FileAction: END"));
    return true;
}

// Copies the regular file held in From onto To: contents, mode and times (and, for root, the
// owner, so that a copy never becomes root's with the source's special bits). Replace: an existing
// regular file at To is replaced; otherwise To must not exist. 0 or the errno; a failed copy
// leaves no part-written file.
int copyHeld(const walk::HeldEntry& From, const walk::HeldEntry& To, bool Replace) {
    walk::UniqueFd in(walk::openEntry(From.folder.get(), From.name, O_RDONLY));
    if (!in.ok()) return errno;
    struct stat st{};
    if (::fstat(in.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    struct stat old{};
    if (::fstatat(To.folder.get(), To.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!Replace) return EEXIST;
        // Only a file is replaced, never a folder, pipe or device that carries the name, nor the source.
        if (!S_ISREG(old.st_mode)) return EINVAL;
        if (old.st_dev == st.st_dev && old.st_ino == st.st_ino) return EINVAL;
    } else if (errno != ENOENT) {
        return errno;
    }
    // The bytes go into a fresh file of our own that is then renamed onto the name: a file that
    // stands there may be another user's, held open to read whatever is written into it.
    walk::UniqueFd out;
    std::string fresh;
    for (int attempt = 0; attempt < 16 && !out.ok(); ++attempt) {
        fresh = "." + To.name + ".vxcopy-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::random_device{}());
        out.reset(walk::openEntry(To.folder.get(), fresh, O_WRONLY | O_CREAT | O_EXCL, 0600));
        if (!out.ok() && errno != EEXIST) return errno;
    }
    if (!out.ok()) return EEXIST;
    struct stat made{};
    if (::fstat(out.get(), &made) != 0) {
        const int error = errno;
        ::unlinkat(To.folder.get(), fresh.c_str(), 0);
        return error;
    }
    int error = walk::copyContents(in.get(), out.get());
    mode_t mode = st.st_mode & 0777;
    if (error == 0 && ::geteuid() == 0 && ::fchown(out.get(), st.st_uid, st.st_gid) == 0)
        mode = st.st_mode & 07777;
    if (error == 0 && ::fchmod(out.get(), mode) != 0) error = errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (error == 0 && ::futimens(out.get(), times) != 0) error = errno;
    if (error == 0) {
        if (Replace)
            error = ::renameat(To.folder.get(), fresh.c_str(), To.folder.get(), To.name.c_str()) == 0 ? 0 : errno;
        else
            error = walk::renameEntryNoReplace(To.folder.get(), fresh, To.folder.get(), To.name);
        // Someone who can write the folder may have put another file at the fresh name.
        if (error == 0 && !walk::entryIs(To.folder.get(), To.name, made.st_dev, made.st_ino)) return ESTALE;
    }
    if (error != 0) walk::removeEntryIf(To.folder.get(), fresh, made.st_dev, made.st_ino);
    return error;
}

int copyFile(const QString& From, const QString& To) {
    walk::HeldEntry from, to;
    if (!walk::holdEntry(Native(From), from) || !walk::holdEntry(Native(To), to)) return errno;
    return copyHeld(from, to, true);
}

// A rename that never replaces; across volumes the contents, mode and times are copied and the
// source is removed (the copy goes again when the source cannot).
int moveFile(const QString& From, const QString& To) {
    walk::HeldEntry from, to;
    if (!walk::holdEntry(Native(From), from) || !walk::holdEntry(Native(To), to)) return errno;
    const int renamed = walk::renameEntryNoReplace(from.folder.get(), from.name, to.folder.get(), to.name);
    if (renamed != EXDEV) return renamed;
    struct stat st{};
    if (::fstatat(from.folder.get(), from.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (const int error = copyHeld(from, to, false)) return error;
    const int removed = walk::removeEntryIf(from.folder.get(), from.name, st.st_dev, st.st_ino);
    if (removed != 0) {
        struct stat copy{};
        if (::fstatat(to.folder.get(), to.name.c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0)
            walk::removeEntryIf(to.folder.get(), to.name, copy.st_dev, copy.st_ino);
    }
    return removed;
}

bool makeFolder(TMagicCleaner& Engine, const QString& Folder) {
    return Engine.Writes().Perform(TWriteKind::Folder, Folder,
                                   [&] { return walk::makeFolders(Native(Folder)) == 0; });
}

bool renameFile(TMagicCleaner& Engine, const QString& Source, const QVector<Selected>& Files,
                const QString& NewName, const QStringList* Protection) {
    Engine.TraceMessage(QStringLiteral("FileAction: Actiontype Rename recognized"));
    if (Files.size() > 1) {
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Aktion rename darf keine Wildcards enthalten"));
        return false;
    }
    if (Files.isEmpty()) {
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - umzubenennende Datei existiert nicht ") +
                           Source);
        Engine.TraceMessage(QStringLiteral("FileAction: END"));
        return true;
    }
    // The file as found: its name may differ from the line's in letter case.
    const QString file = Files.first().file;
    const QString target = folderPart(file) + NewName;
    Engine.LogMessage(QStringLiteral("Benenne Datei um von %1 nach %2").arg(file, target));
    // A new name is a name: with a "/" it would lead the rename into another folder.
    if (NewName.isEmpty() || NewName.contains(QLatin1Char('/')) || NewName == QLatin1String(".") ||
        NewName == QLatin1String("..")) {
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - ungültiger neuer Dateiname ") + NewName);
        return false;
    }
    if (!Engine.Report() && !Engine.IsProtectedItem(file, Protection) &&
        !Engine.Writes().Perform(TWriteKind::File, file, [&] {
            walk::HeldEntry from;
            if (!walk::holdEntry(Native(file), from)) return false;
            return walk::renameEntryNoReplace(from.folder.get(), from.name, from.folder.get(),
                                              Native(NewName)) == 0;
        }))
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Umbenennen von %1 nach %2").arg(file, target));
    Engine.TraceMessage(QStringLiteral("FileAction: END"));
    return true;
}

bool moveOrCopyFiles(TMagicCleaner& Engine, bool Copy, const QVector<Selected>& Files,
                     const QString& Target, const QStringList* Protection) {
    if (!Target.startsWith(QLatin1Char('/'))) {
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Zielverzeichnis ist kein absoluter Pfad ") +
                           Target);
        return false;
    }
    if (!Engine.Report() && !makeFolder(Engine, Target)) {
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Kann Zielverzeichnis nicht erstellen ") + Target);
        return false;
    }
    Engine.TraceMessage(Copy ? QStringLiteral("FileAction: Actiontype Copy recognized")
                             : QStringLiteral("FileAction: Actiontype Move recognized"));
    for (const Selected& selected : Files) {
        const QString& file = selected.file;
        if (Engine.IsProtectedItem(file, Protection)) continue;
        // The path below the folder it was found in, below the target.
        const QString destination = vx::base::RebasePath(file, selected.base, Target);
        const QString folder = folderPart(destination);
        if (!Engine.Report() && !makeFolder(Engine, folder)) {
            Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Kann Verzeichnis nicht erstellen ") + folder);
            return false;
        }
        if (Copy) {
            Engine.LogMessage(QStringLiteral("Kopiere Datei %1 nach %2").arg(file, destination));
            if (!Engine.Report() &&
                !Engine.Writes().Perform(TWriteKind::File, destination,
                                         [&] { return copyFile(file, destination) == 0; }))
                Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Kopieren von ") + file +
                                   QStringLiteral(" nach ") + destination);
        } else {
            Engine.LogMessage(QStringLiteral("Verschiebe Datei %1 nach %2").arg(file, destination));
            if (!Engine.Report() &&
                !Engine.Writes().Perform(TWriteKind::File, file,
                                         [&] { return moveFile(file, destination) == 0; }))
                Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Verschieben von ") + file +
                                   QStringLiteral(" nach ") + destination);
        }
    }
    Engine.TraceMessage(QStringLiteral("FileAction: END"));
    return true;
}

}  // namespace

bool FileAction(TMagicCleaner& Engine, const QString& Line, const QStringList* ProtectionList) {
    Engine.TraceMessage(QStringLiteral("Aktion Datei: Start"));
    const QStringList fields = LineFields(Line);
    if (fields.size() < 3) {
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - nicht genügend Parameter"));
        return false;
    }
    const QString kind = fields[0].toLower();
    const QString source = ExpandPathText(fields[1]);
    const bool recursive = fields[2].toUpper() == QLatin1String("++") ||
                           (fields.size() > 3 && fields[3].toUpper() == QLatin1String("++"));
    // A variable that stayed as written leaves a relative path, which would name files below
    // whatever folder the program happens to run in.
    if (!source.startsWith(QLatin1Char('/'))) {
        Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - kein absoluter Pfad ") + source);
        return false;
    }
    const QVector<Selected> files = selectFiles(Engine, source, recursive);
    if (Engine.CollectionMode() && kind != QLatin1String("delete")) return false;

    if (kind == QLatin1String("delete")) return deleteFiles(Engine, files, ProtectionList);
    if (kind == QLatin1String("rebootdelete")) return rebootDeleteFiles(Engine, files, ProtectionList);
    if (kind == QLatin1String("rename")) return renameFile(Engine, source, files, fields[2], ProtectionList);
    if (kind == QLatin1String("move") || kind == QLatin1String("copy"))
        return moveOrCopyFiles(Engine, kind == QLatin1String("copy"), files, fields[2], ProtectionList);
    Engine.TraceMessage(QStringLiteral("FileAction: type unknown ") + fields[0]);
    Engine.ReportError(QStringLiteral("Aktion Datei: Fehler - Typ unbekannt > ") + fields[0]);
    return false;
}

}  // namespace vx::cleaning
