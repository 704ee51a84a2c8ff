#include "cleaning/recycle_bin.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QHash>
#include <QSet>

#include <exception>
#include <vector>

#include "base/file_deletion.h"
#include "base/folder_walks.h"
#include "base/string_list.h"
#include "cleaning/log_row.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/trash.h"

namespace vx::cleaning {

namespace {

using vx::app::IRecycleBinReader;
using vx::app::TRecycleBinInfo;
using vx::app::TRecycleBinItemInfo;

enum class Kind { None, File, Folder, NoData };  // NoData: a link, pipe, socket or device

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// What the entry is, reached with no link followed anywhere on its path. Only an entry that is
// really absent counts as gone: one that cannot be reached (a link or a closed folder on the way)
// may still hold data, so it is no plain data and stays with its record.
Kind kindOf(const QString& path, struct stat* out = nullptr) {
    struct stat st {};
    if (path.isEmpty()) return Kind::None;
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(native(path), entry) ||
        fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Kind::None : Kind::NoData;
    if (out) *out = st;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    return Kind::NoData;
}

bool gone(const QString& path) { return kindOf(path) == Kind::None; }

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The account a bin owner stands for, by its login name ("S-1-22-1-<uid>" is how the bins name
// their owner; the user knows the login name).
QString accountOf(const QString& sid) {
    static const QString prefix = QStringLiteral("S-1-22-1-");
    bool ok = false;
    const uint uid = sid.startsWith(prefix) ? sid.mid(prefix.size()).toUInt(&ok) : 0;
    if (!ok) return sid;
    struct passwd pw {}, *found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(uid_t(uid), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("Nr. %1").arg(uid);
}

// The index entry that belongs to this item alone: a "$I" file or a ".trashinfo" record. The old
// shared index files ("INFO2", "INFO") hold every item and are never wiped for one of them.
QString ownIndexOf(const TRecycleBinItemInfo& item) {
    const QString name = fileNameOf(item.IndexFile);
    if (item.IndexFile.isEmpty() || item.IndexFile == item.PhysicalFile) return {};
    if (name.startsWith(QLatin1String("$I"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".trashinfo")))
        return item.IndexFile;
    return {};
}

// An old index file ("INFO2", "INFO") that lists this item among others.
QString sharedIndexOf(const TRecycleBinItemInfo& item) {
    if (!ownIndexOf(item).isEmpty() || item.IndexFile.isEmpty() || item.IndexFile == item.PhysicalFile) return {};
    return item.IndexFile;
}

// Removes an entry that holds no data (a link as a link, never its target).
bool removeNoDataEntry(const QString& path) {
    vx::platform::HeldEntry held;
    if (!vx::platform::holdEntry(native(path), held)) return false;
    struct stat st {};
    if (fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return false;
    return vx::platform::removeEntryIf(held.folder.get(), held.name, st.st_dev, st.st_ino) == 0;
}

// After the wipe: what is left of a folder item is folders and entries without data. They go;
// a regular file that is still there (its wipe failed, or it came meanwhile) keeps the folder.
bool removeEmptiedFolder(const QString& folder) {
    // The walk tells what each entry is as it holds it; a path looked at again could lead elsewhere.
    const auto keepFiles = [](const QString&, int Attributes) {
        return (Attributes & (vx::base::faSymLink | vx::base::faDevice)) != 0;
    };
    return vx::base::DeleteFolderTree(folder, false, keepFiles, false, QString(), true, false);
}

// A freedesktop Trash caches the sizes of the folders in its files/ by name in "directorysizes"
// ("size mtime name", the name percent-encoded): the lines of folders that left the bin go as
// well, so their names do not stay behind.
void dropDirectorySizes(const QString& trash, const QSet<QString>& names) {
    const std::string file = native(trash + QStringLiteral("/directorysizes"));
    vx::platform::UniqueFd fd(vx::platform::openNoFollow(file, O_RDONLY));
    if (!fd.ok()) return;
    QByteArray text;
    char buffer[16384];
    for (ssize_t n; (n = read(fd.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, int(n));
    QByteArray kept;
    bool dropped = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty()) continue;
        const QByteArray encoded = line.mid(line.lastIndexOf(' ') + 1);
        const QString name = QFile::decodeName(QByteArray::fromStdString(
            vx::platform::trashInfoDecodePath(encoded.toStdString())));
        if (line.count(' ') >= 2 && names.contains(name)) {
            dropped = true;
            continue;
        }
        kept += line + '\n';
    }
    if (dropped) vx::platform::saveFile(file, kept.constData(), size_t(kept.size()));
}

struct Item {
    TRecycleBinItemInfo info;
    Kind kind = Kind::None;
    QStringList dataFiles;  // the file, or the files of the folder
    QString index;          // its own index entry, when it has one
    QString trash;          // the freedesktop Trash it lies in; empty for other bins
    dev_t device = 0;       // the data's entry as it was listed
    ino_t inode = 0;
};

}  // namespace

TRecycleBinCleanResult CleanRecycleBin(IRecycleBinHost& Host, IRecycleBinReader& Reader,
                                       const QString& DriveRoot, bool bSimulate) {
    TRecycleBinCleanResult result;
    const auto row = [&](const QString& text, int image = -1, int kind = LogKindPlain) {
        Host.AddLogRow(text, image, kind);
    };
    const auto error = [&](const QString& text) { row(text, BinLogErrorImage, LogKindError); };

    row(QStringLiteral("Leere Papierkorb: Start"), BinLogImage);
    row(QStringLiteral("Sammle Einträge aus Systemdatenbank: Start"));

    std::vector<Item> items;
    QStringList checkErrors;  // of every bin checked so far, as the rows show them
    // Old index files shared by several items: how many items each lists, and how many of them
    // have left the bin. The file goes only with its last item: it names them all.
    QHash<QString, int> sharedListed, sharedLeft;
    const QString wanted = withSlash(DriveRoot);
    bool driveSeen = false;

    QStringList drives;
    try {
        drives = Reader.ListRecycleBinDrives();
    } catch (const std::exception& e) {
        error(QStringLiteral("Fehler: Laufwerke nicht lesbar: ") + QString::fromLocal8Bit(e.what()));
    }
    for (const QString& drive : drives) {
        if (Host.CancelRequested()) break;
        if (withSlash(drive) != wanted) continue;
        driveSeen = true;
        const QString sid = Reader.GetCurrentUserSid();
        row(QStringLiteral("Liste Papierkörbe des Benutzers ") + accountOf(sid) + QStringLiteral(" auf"));
        QList<TRecycleBinInfo> bins;
        try {
            bins = Reader.ListRecycleBins(drive, sid);
        } catch (const std::exception& e) {
            error(QStringLiteral("Fehler: ") + drive + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
        }
        result.Bins += int(bins.size());
        row(QStringLiteral("Anzahl Papierkörbe ") + QString::number(bins.size()));

        for (const TRecycleBinInfo& bin : bins) {
            if (Host.CancelRequested()) break;
            row(QStringLiteral("Papierkorb: ") + bin.FileOrDirectory);
            row(QStringLiteral("Ermittle Einträge im Papierkorb - das kann etwas dauern"));
            QList<TRecycleBinItemInfo> listed;
            bool checked = false;
            try {
                listed = Reader.ListItems(bin);
                row(QStringLiteral("Papierkorb: %1 Einträge gefunden").arg(listed.size()));
                row(QStringLiteral("Untersuche die Struktur des Papierkorbs auf Gültigkeit - kann etwas dauern"));
                checked = Reader.CheckIndexes(bin, checkErrors);
                if (!checked) {
                    error(QStringLiteral("Fehler: ") + bin.FileOrDirectory + QStringLiteral(" Strukturen sind ungültig"));
                    row(checkErrors.join(QLatin1Char('\n')));
                }
            } catch (const std::exception& e) {
                // A bin that cannot be read is left as it is; the others still run.
                error(QStringLiteral("Fehler: ") + bin.FileOrDirectory + QStringLiteral(": ") +
                      QString::fromLocal8Bit(e.what()));
                continue;
            }
            if (!checked) continue;
            if (listed.isEmpty()) {
                row(QStringLiteral("Papierkorb: ") + QStringLiteral("keine Einträge"));
                continue;
            }
            for (const TRecycleBinItemInfo& info : listed) {
                if (Host.CancelRequested()) break;
                Item item;
                item.info = info;
                item.index = ownIndexOf(info);
                if (item.index.endsWith(QLatin1String(".trashinfo"))) item.trash = bin.FileOrDirectory;
                struct stat listed {};
                item.kind = kindOf(info.PhysicalFile, &listed);
                item.device = listed.st_dev;
                item.inode = listed.st_ino;
                if (item.kind == Kind::File) {
                    item.dataFiles << info.PhysicalFile;
                } else if (item.kind == Kind::Folder) {
                    // Every file below it, with no link followed and no other volume entered.
                    int count = 0;
                    int64_t bytes = 0;
                    vx::base::TStringList files;
                    vx::base::CollectFilesWithSize(info.PhysicalFile, count, files, bytes, true);
                    for (int i = 0; i < files.Count(); ++i) item.dataFiles << files[i];
                }
                row(QStringLiteral("Datei erkannt: ") + info.PhysicalFile);
                row(QStringLiteral("Datei Ursprung: orig=") + info.Source);
                if (item.kind == Kind::Folder)
                    row(QStringLiteral("Ordner mit %1 Dateien").arg(item.dataFiles.size()));
                ++result.Items;
                if (const QString shared = sharedIndexOf(info); !shared.isEmpty()) {
                    ++sharedListed[shared];
                    if (info.RemovedEntry) ++sharedLeft[shared];
                }
                if (!info.RemovedEntry) items.push_back(std::move(item));
            }
        }
    }
    if (!driveSeen && !Host.CancelRequested())
        error(QStringLiteral("Fehler: Kein festes Laufwerk unter ") + wanted);

    if (Host.CancelRequested()) {
        result.Cancelled = true;
        return result;
    }
    if (!bSimulate) {
        // First the data of every item; an entry of the index only once its data is gone.
        QStringList wipe;
        for (const Item& item : items) wipe << item.dataFiles;
        // Each pass shows its own progress: the sizes of what it wipes.
        const auto shred = [&](QStringList& files) {
            int64_t bytes = 0;
            for (const QString& file : files) {
                struct stat st {};
                if (kindOf(file, &st) == Kind::File) bytes += st.st_size;
            }
            try {
                Host.ShredFileList(files, bytes);
            } catch (const std::exception& e) {
                error(QStringLiteral("Fehler: ") + QString::fromLocal8Bit(e.what()));
            } catch (...) {
                error(QStringLiteral("Fehler beim Löschen der Einträge des Papierkorbs"));
            }
        };
        shred(wipe);
        if (Host.CancelRequested() || Host.ShredderCanceled()) {
            result.Cancelled = true;
            return result;
        }
        std::vector<Item*> emptied;
        for (Item& item : items) {
            bool dataGone = true;
            for (const QString& file : item.dataFiles) dataGone = dataGone && gone(file);
            const QString& data = item.info.PhysicalFile;
            struct stat now {};
            const Kind kindNow = kindOf(data, &now);
            // Another entry under the item's name (swapped in meanwhile) is not what was wiped.
            if (kindNow != Kind::None && (item.kind != kindNow || now.st_dev != item.device || now.st_ino != item.inode))
                dataGone = false;
            if (dataGone) {
                switch (kindNow) {
                case Kind::None: break;
                case Kind::Folder: dataGone = removeEmptiedFolder(data); break;
                case Kind::NoData: dataGone = removeNoDataEntry(data); break;
                case Kind::File: dataGone = false; break;
                }
            }
            if (dataGone) {
                emptied.push_back(&item);
                if (const QString shared = sharedIndexOf(item.info); !shared.isEmpty()) ++sharedLeft[shared];
            } else {
                ++result.Kept;
                error(QStringLiteral("Fehler: Eintrag bleibt im Papierkorb, er konnte nicht vollständig "
                                     "überschrieben werden: ") +
                      item.info.PhysicalFile);
            }
        }
        QStringList indexes;
        for (const Item* item : emptied)
            if (kindOf(item->index) == Kind::File) indexes << item->index;
        QStringList sharedDone;
        for (auto it = sharedListed.cbegin(); it != sharedListed.cend(); ++it)
            if (sharedLeft.value(it.key()) == it.value() && kindOf(it.key()) == Kind::File) sharedDone << it.key();
        indexes << sharedDone;
        shred(indexes);
        if (Host.CancelRequested() || Host.ShredderCanceled()) {
            result.Cancelled = true;
            return result;
        }
        QHash<QString, QSet<QString>> leftFolders;
        for (const Item* item : emptied) {
            if (kindOf(item->index) == Kind::NoData) removeNoDataEntry(item->index);
            if (item->index.isEmpty() || gone(item->index)) {
                ++result.Removed;
                if (item->kind == Kind::Folder && !item->trash.isEmpty())
                    leftFolders[item->trash].insert(fileNameOf(item->info.PhysicalFile));
            } else {
                ++result.Kept;
                error(QStringLiteral("Fehler: Indexeintrag konnte nicht überschrieben werden: ") + item->index);
            }
        }
        for (const QString& shared : sharedDone)
            if (!gone(shared)) error(QStringLiteral("Fehler: Indexdatei konnte nicht überschrieben werden: ") + shared);
        for (auto it = leftFolders.cbegin(); it != leftFolders.cend(); ++it) dropDirectorySizes(it.key(), it.value());
    }
    row(QStringLiteral("Leere Papierkorb: Ende"), BinLogImage);
    return result;
}

}  // namespace vx::cleaning
