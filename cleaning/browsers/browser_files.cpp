#include "cleaning/browsers/browser_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "base/file_deletion.h"
#include "base/folder_walks.h"
#include "base/string_list.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::cleaning::browsers {

namespace vp = vx::platform;

namespace {

bool LstatOf(const QString& Path, struct stat& st) {
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

QString ErrnoText(int Code) { return QString::fromStdString(vx::platform::errorText(Code)); }

}  // namespace

QString ResolveNoCase(const QString& Folder, const QString& Relative) {
    QString current = Folder;
    while (current.size() > 1 && current.endsWith(QLatin1Char('/'))) current.chop(1);
    if (current.isEmpty()) return {};
    struct stat st {};
    if (!LstatOf(current, st)) return {};
    const QStringList parts = QString(Relative).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString exact = current + QLatin1Char('/') + part;
        if (LstatOf(exact, st)) {
            current = exact;
            continue;
        }
        const QStringList entries =
            QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString& entry : entries) {
            if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        if (found.isEmpty()) return {};
        current += QLatin1Char('/') + found;
    }
    return current;
}

bool IsRealFolder(const QString& Path) {
    struct stat st {};
    return !Path.isEmpty() && LstatOf(Path, st) && S_ISDIR(st.st_mode);
}

bool TWipeList::AddFile(const QString& Path) {
    struct stat st {};
    if (Path.isEmpty() || !LstatOf(Path, st) || !S_ISREG(st.st_mode)) return false;
    if (Files.contains(Path)) return true;
    Files << Path;
    TotalBytes += st.st_size;
    return true;
}

bool TWipeList::AddNamed(const QString& Folder, const QString& Relative) {
    return AddFile(ResolveNoCase(Folder, Relative));
}

bool TWipeList::AddDatabase(const QString& Folder, const QString& Relative) {
    const QString database = ResolveNoCase(Folder, Relative);
    if (!AddFile(database)) return false;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QFileInfo info(database);
        AddFile(ResolveNoCase(info.path(), info.fileName() + QLatin1String(suffix)));
    }
    return true;
}

void TWipeList::AddFolder(IBrowserCleanerHost& Host, const QString& Folder) {
    if (!IsRealFolder(Folder)) return;
    vx::base::TStringList found;
    int count = 0;
    int64_t total = 0;
    vx::base::CollectFilesWithSize(Folder, count, found, total, true, 0,
                                   [&Host](const QString& Entered, intptr_t) {
                                       Host.ReportSearchFolder(Entered);
                                   });
    for (int i = 0; i < found.Count(); ++i) AddFile(found[i]);
}

QStringList SiteFolders(const QString& Folder, const QStringList& Prefixes) {
    QStringList out;
    if (!IsRealFolder(Folder)) return out;
    const QStringList entries = QDir(Folder).entryList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& entry : entries) {
        const bool site = std::any_of(Prefixes.cbegin(), Prefixes.cend(), [&entry](const QString& prefix) {
            return entry.startsWith(prefix, Qt::CaseInsensitive);
        });
        const QString path = Folder + QLatin1Char('/') + entry;
        if (site && IsRealFolder(path)) out << path;
    }
    return out;
}

void RemoveWipedFolders(const QStringList& Folders, bool Complete) {
    if (!Complete) return;
    for (const QString& folder : Folders)
        if (IsRealFolder(folder)) vx::base::DeleteFolderTree(folder, false, {}, false, {}, true, false);
}

void LogDeleteRows(IBrowserCleanerHost& Host, const TWipeList& List) {
    for (const QString& file : List.Files)
        Host.AddLogRow(QStringLiteral("Lösche ") + QFileInfo(file).fileName(), -1, LogKindPlain);
}

bool WipeList(IBrowserCleanerHost& Host, TWipeList& List, bool Simulate) {
    if (Simulate) Host.FilesToWipe(List.Files);
    if (Simulate || List.Files.isEmpty()) return true;
    Host.ShredFileList(List.Files, List.TotalBytes);
    return List.Files.isEmpty() && !Host.ShredderCanceled();
}

bool ReadWholeFile(const QString& Path, QByteArray& Content) {
    vp::UniqueFd fd(vp::openNoFollow(QFile::encodeName(Path).toStdString(), O_RDONLY));
    if (!fd.ok()) return false;
    Content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        Content.append(buffer, n);
    }
}

QList<QByteArray> SplitLines(const QByteArray& Content, bool& EndsWithNewline) {
    EndsWithNewline = Content.endsWith('\n');
    QList<QByteArray> lines = Content.split('\n');
    if (EndsWithNewline || Content.isEmpty()) lines.removeLast();
    return lines;
}

QByteArray JoinLines(const QList<QByteArray>& Lines, bool EndsWithNewline) {
    QByteArray out = Lines.join('\n');
    if (EndsWithNewline && !Lines.isEmpty()) out.append('\n');
    return out;
}

bool ReplaceFileWiping(const QString& Path, const TFreshWriter& Write, QString& Error) {
    const std::string path = QFile::encodeName(Path).toStdString();
    vp::HeldEntry held;
    if (!vp::holdEntry(path, held)) {
        Error = ErrnoText(errno);
        return false;
    }
    // The old copy stays reachable through this descriptor once the new file has its name.
    vp::UniqueFd old(vp::openEntry(held.folder.get(), held.name, O_RDWR));
    if (!old.ok()) {
        Error = ErrnoText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(old.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Error = QStringLiteral("keine reguläre Datei");
        return false;
    }
    // Zeroing the old copy would empty the file its further names still give.
    if (st.st_nlink > 1) {
        Error = QStringLiteral("die Datei hat %1 weitere Namen").arg(st.st_nlink - 1);
        return false;
    }
    const std::string oldPath = vp::entryPath(held.folder.get(), held.name);
    const int rc = vp::saveFileWith(oldPath, [&](int fresh, const std::string& freshPath) {
        return Write(TReplacedFile{old.get(), oldPath, fresh, freshPath});
    });
    if (rc != 0) {
        Error = ErrnoText(rc);
        return false;
    }
    // Overwritten where it lies, under no further name: a second name would move a small file's
    // data inside its NTFS file record and leave a copy in the record's unused tail. Its length is
    // read again: a writer may have made it longer meanwhile.
    if (::fstat(old.get(), &st) != 0) {
        Error = QStringLiteral("alte Fassung nicht überschrieben: ") + ErrnoText(errno);
        return false;
    }
    static const char zeros[65536] = {};
    off_t done = 0;
    while (done < st.st_size) {
        const size_t chunk = static_cast<size_t>(std::min<off_t>(st.st_size - done, sizeof zeros));
        const ssize_t n = ::pwrite(old.get(), zeros, chunk, done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Error = QStringLiteral("alte Fassung nicht überschrieben: ") + ErrnoText(n < 0 ? errno : EIO);
            return false;
        }
        done += n;
    }
    if (::fdatasync(old.get()) != 0) {
        Error = QStringLiteral("alte Fassung nicht überschrieben: ") + ErrnoText(errno);
        return false;
    }
    return true;
}

bool ReplaceFileWiping(IBrowserCleanerHost& /*Host*/, const QString& Path, const QByteArray& NewContent,
                       QString& Error) {
    return ReplaceFileWiping(
        Path,
        [&NewContent](const TReplacedFile& Files) {
            const char* p = NewContent.constData();
            size_t left = static_cast<size_t>(NewContent.size());
            while (left > 0) {
                const ssize_t n = ::write(Files.FreshFd, p, left);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return n < 0 ? errno : EIO;
                p += n;
                left -= static_cast<size_t>(n);
            }
            return 0;
        },
        Error);
}

}  // namespace vx::cleaning::browsers
