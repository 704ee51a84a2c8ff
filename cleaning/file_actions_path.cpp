// The "path" line: everything below a folder shredded (the folder too on request), or a folder
// made. The tree is walked through folder descriptors: a link in it is removed as a link, another
// mount is never entered, and a folder swapped for a link while the walk runs is refused.
#include "base/folder_entries.h"
#include "base/paths.h"
#include "base/wipe_result_texts.h"
#include "cleaning/file_actions.h"
#include "cleaning/file_actions_internal.h"
#include "cleaning/magic_cleaner.h"
#include "platform/descriptor_walk.h"
#include "wipe/include/Rirozere.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace vx::cleaning {

namespace walk = vx::platform;
using namespace file_actions;

namespace {

// Stands for "no folder stays": it never equals a folder, so the folder of the line goes too
// once it is empty.
const char* const kNoRootFolder = "Something Random that never is part of a user path";

struct TreeRun {
    TMagicCleaner& engine;
    const QStringList* protection;
    QString root;
    uid_t user = RunUser();
    bool anyFile = false;
    bool stopped = false;
};

QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool folderIsEmpty(int fd, const vx::base::FolderVolume& volume) {
    std::vector<vx::base::FolderEntry> entries;
    return vx::base::ReadFolderEntries(fd, volume, entries) && entries.empty();
}

// The folder Name of Parent (shown as Folder) and everything below it. Top: the folder of the
// line, whose mount becomes the walk's. Shared: a folder above it is shared, and so is it then.
bool deleteTreeAt(TreeRun& run, int parent, const QString& name, const QString& Folder,
                  vx::base::FolderVolume& volume, bool top, bool shared) {
    TMagicCleaner& engine = run.engine;
    vx::base::FolderFd fd = top ? vx::base::OpenStartFolderAt(parent, QFile::encodeName(name).toStdString(), volume)
                                : vx::base::OpenChildFolder(parent, name, volume);
    if (!fd.ok()) {
        // A folder that is gone has nothing left to delete; one that cannot be opened (a link
        // now, closed to us, another mount) is not deleted.
        struct stat st{};
        return ::fstatat(parent, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
               errno == ENOENT;
    }
    struct stat self{};
    if (::fstat(fd.get(), &self) != 0) return false;
    // Another user's folder where others share the parent is his to keep, empty or not.
    const bool othersFolder = shared && self.st_uid != run.user;
    shared = shared || walk::isSharedFolder(self, run.user);
    std::vector<vx::base::FolderEntry> entries;
    if (!vx::base::ReadFolderEntries(fd.get(), volume, entries)) return false;
    bool result = true;
    for (const vx::base::FolderEntry& entry : entries) {
        const QString path = joined(Folder, entry.name);
        if (entry.otherVolume) continue;  // a mount point: neither entered nor removed
        if (engine.IsProtectedItem(path, run.protection)) {
            if (!engine.CollectionMode() && entry.kind != vx::base::FolderEntryKind::Folder) ++engine.FileTally().Left;
            continue;
        }
        if (entry.kind == vx::base::FolderEntryKind::Folder && !entry.symlink) {
            if (!deleteTreeAt(run, fd.get(), entry.name, path, volume, false, shared)) result = false;
            if (run.stopped) return false;
            continue;
        }
        // A file, a link or another entry that is no folder.
        if (run.anyFile && CancelAsked(engine)) {
            run.stopped = true;
            ReportStopped(engine);
            return false;
        }
        run.anyFile = true;
        if (!QualifiesByAgeOf(engine, &entry.st)) continue;
        // What the owner rule keeps stays, with its row; the folder then stays too, and that is
        // no failure.
        if (const auto verdict = walk::judgeEntry(entry.st, shared, run.user); verdict != walk::EntryVerdict::Take) {
            ReportKept(engine, path, verdict);
            continue;
        }
        if (engine.IsCountedElsewhere(entry.st.st_dev, entry.st.st_ino)) continue;
        const int64_t size = S_ISREG(entry.st.st_mode) || S_ISLNK(entry.st.st_mode) ? int64_t(entry.st.st_size) : 0;
        engine.AddCollectedSize(size);
        if (engine.CollectionMode()) continue;
        if (engine.Report()) {
            ++engine.FileTally().Removed;
            continue;
        }
        walk::EntryVerdict kept = walk::EntryVerdict::Take;
        const int32_t code = ShredEntry(engine, path, shared, kept);
        if (code == SHRED_OK) {
            ++engine.FileTally().Removed;
            continue;
        }
        // What stayed is not freed.
        engine.AddCollectedSize(-size);
        if (kept != walk::EntryVerdict::Take) {
            ReportKept(engine, path, kept);
            continue;
        }
        ++engine.FileTally().Failed;
        result = false;
        QString text;
        if (vx::base::WipeResultToText(code, text))
            engine.ReportError(QStringLiteral("Aktion Datei: Fehler ") + text);
        if (code == SHRED_STOPPED) {
            run.stopped = true;
            ReportStopped(engine);
            return false;
        }
    }
    if (engine.CollectionMode() || engine.Report() || !result) return result;
    if (withSlash(Folder).compare(withSlash(run.root), Qt::CaseInsensitive) == 0) return result;
    if (engine.IsProtectedItem(Folder, run.protection) || othersFolder) return result;
    // A folder that still holds a protected or too young file stays; that is no failure.
    if (!folderIsEmpty(fd.get(), volume)) return result;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return false;
    fd.reset();
    return engine.Writes().Perform(TWriteKind::Folder, Folder, [&] {
        return walk::removeEntryIf(parent, QFile::encodeName(name).toStdString(), st.st_dev, st.st_ino,
                                   true) == 0;
    });
}

}  // namespace

bool DeletePathTree(TMagicCleaner& Engine, const QString& Folder, QString& RootFolder,
                    const QStringList* ProtectionList) {
    if (Engine.IsProtectedItem(Folder, ProtectionList)) return true;
    QString folder = vx::base::RemoveTrailingBackslash(Folder);
    if (folder.isEmpty()) folder = QStringLiteral("/");
    if (RootFolder.isEmpty()) RootFolder = folder;
    walk::HeldEntry held;
    if (!walk::holdEntry(Native(folder), held)) return errno == ENOENT;
    TreeRun run{Engine, ProtectionList, RootFolder};
    vx::base::FolderVolume volume;
    return deleteTreeAt(run, held.folder.get(), QFile::decodeName(held.name.c_str()), folder, volume, true, false);
}

bool PathAction(TMagicCleaner& Engine, const QString& Line, const QStringList* ProtectionList) {
    Engine.TraceMessage(QStringLiteral("Aktion Verzeichnis: START"));
    const QStringList fields = LineFields(Line);
    if (fields.size() < 2) {
        Engine.ReportError(QStringLiteral("Aktion Verzeichnis: Fehler > zu wenige Parameter"));
        return false;
    }
    const QString kind = fields[0].toLower();
    const QString folder = ExpandPathText(fields[1]);
    if (Engine.CollectionMode() && kind != QLatin1String("deletepath")) return false;
    // A variable that stayed as written leaves a relative path: never below the working folder.
    if (!folder.startsWith(QLatin1Char('/'))) {
        Engine.ReportError(QStringLiteral("Aktion Verzeichnis: Fehler > Pfad ist nicht absolut: ") + folder);
        return false;
    }

    bool result = false;
    if (kind == QLatin1String("deletepath")) {
        Engine.TraceMessage(QStringLiteral("Aktion Verzeichnis: actiontype DELETEPATH"));
        const int leftBefore = Engine.FileTally().Left;
        if (Engine.Report()) {
            // Measuring counts what a real run would take: old enough, not protected and given up
            // by the owner rule; a simulation names what would stay.
            QString root = folder;
            DeletePathTree(Engine, folder, root, ProtectionList);
            const int left = Engine.FileTally().Left - leftBefore;
            Engine.LogMessage(left == 0 ? QStringLiteral("Lösche Pfad %1").arg(folder)
                                        : QStringLiteral("Bereinige Pfad %1, %2 Einträge bleiben").arg(folder).arg(left));
            result = true;
        } else {
            QString root = folder;
            if (fields.size() == 3 && fields[2].toUpper() == QLatin1String("INCLUDEPATH"))
                root = QString::fromLatin1(kNoRootFolder);
            if (DeletePathTree(Engine, folder, root, ProtectionList)) {
                const int left = Engine.FileTally().Left - leftBefore;
                Engine.LogMessage(left == 0
                                      ? QStringLiteral("Lösche Pfad: %1 erfolgreich").arg(folder)
                                      : QStringLiteral("Pfad %1 bereinigt, %2 Einträge belassen").arg(folder).arg(left));
                result = true;
            } else {
                Engine.ReportError(QStringLiteral("Aktion Verzeichnis: Fehler > Verzeichnisbaum nicht gelöscht: ") + Line);
            }
        }
    } else if (kind == QLatin1String("createpath")) {
        Engine.TraceMessage(QStringLiteral("Aktion Verzeichnis: actiontype CreatePath"));
        if (Engine.Report()) {
            Engine.LogMessage(QStringLiteral("Erstelle Pfad %1").arg(folder));
            result = true;
        } else if (Engine.Writes().Perform(TWriteKind::Folder, folder,
                                           [&] { return walk::makeFolders(Native(folder)) == 0; })) {
            Engine.LogMessage(QStringLiteral("Aktion Pfad: Erstelle Pfad %1 erfolgreich").arg(folder));
            result = true;
        } else {
            Engine.ReportError(QStringLiteral("Aktion Verzeichnis: Fehler > Pfad nicht angelegt: ") + folder);
        }
    } else {
        Engine.ReportError(QStringLiteral("Aktion Verzeichnis: Fehler > unbekannter Aktionstyp: ") + Line);
    }
    Engine.TraceMessage(QStringLiteral("Aktion Verzeichnis: ENDE"));
    return result;
}

}  // namespace vx::cleaning
