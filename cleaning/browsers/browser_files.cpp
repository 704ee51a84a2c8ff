#include "cleaning/browsers/browser_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include "base/folder_walks.h"
#include "base/string_list.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"

namespace vx::cleaning::browsers {

namespace vp = vx::platform;

namespace {

bool LstatOf(const QString& Path, struct stat& st) {
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

QString ErrnoText(int Code) { return QString::fromLocal8Bit(std::strerror(Code)); }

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

void LogDeleteRows(IBrowserCleanerHost& Host, const TWipeList& List) {
    for (const QString& file : List.Files)
        Host.AddLogRow(QStringLiteral("Lösche ") + QFileInfo(file).fileName(), -1, LogKindPlain);
}

bool WipeList(IBrowserCleanerHost& Host, TWipeList& List, bool Simulate) {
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

bool ReplaceFileWiping(IBrowserCleanerHost& Host, const QString& Path, const QByteArray& NewContent,
                       QString& Error) {
    const std::string path = QFile::encodeName(Path).toStdString();
    vp::HeldEntry held;
    if (!vp::holdEntry(path, held)) {
        Error = ErrnoText(errno);
        return false;
    }
    struct stat old {};
    if (::fstatat(held.folder.get(), held.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        Error = ErrnoText(errno);
        return false;
    }
    if (!S_ISREG(old.st_mode)) {
        Error = QStringLiteral("keine reguläre Datei");
        return false;
    }
    // A second name for the old copy, so the rename of the new one does not free its blocks
    // unwiped.
    std::string keep;
    for (int attempt = 0; attempt < 100 && keep.empty(); ++attempt) {
        const std::string candidate =
            "." + held.name + ".vxold-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(held.folder.get(), held.name.c_str(), held.folder.get(), candidate.c_str(), 0) == 0)
            keep = candidate;
        else if (errno != EEXIST)
            break;
    }
    bool movedAside = false;
    if (keep.empty()) {
        // A volume without hard links: the old copy moves to the second name first and comes
        // back when the save fails.
        for (int attempt = 0; attempt < 100 && keep.empty(); ++attempt) {
            const std::string candidate = "." + held.name + ".vxold-" + std::to_string(::getpid()) +
                                          "-" + std::to_string(attempt);
            const int rc = vp::renameEntryNoReplace(held.folder.get(), held.name, held.folder.get(),
                                                    candidate);
            if (rc == 0) {
                keep = candidate;
                movedAside = true;
            } else if (rc != EEXIST) {
                Error = ErrnoText(rc);
                return false;
            }
        }
        if (keep.empty()) {
            Error = ErrnoText(EEXIST);
            return false;
        }
    }
    const int rc = vp::saveFile(vp::entryPath(held.folder.get(), held.name), NewContent.constData(),
                                static_cast<size_t>(NewContent.size()));
    if (rc != 0) {
        Error = ErrnoText(rc);
        if (movedAside)
            vp::renameEntryNoReplace(held.folder.get(), keep, held.folder.get(), held.name);
        else
            vp::removeEntryIf(held.folder.get(), keep, old.st_dev, old.st_ino);
        return false;
    }
    if (movedAside) {
        // The saved file is new: give it the old one's mode back.
        vp::UniqueFd fresh(vp::openEntry(held.folder.get(), held.name, O_PATH));
        if (fresh.ok()) vp::changeModeOf(fresh.get(), old.st_mode & 07777);
    }
    QStringList oldCopy{QFileInfo(Path).path() + QLatin1Char('/') + QFile::decodeName(keep.c_str())};
    Host.ShredFileList(oldCopy, old.st_size);
    if (!oldCopy.isEmpty()) {
        Error = QStringLiteral("alte Fassung nicht überschrieben");
        return false;
    }
    return true;
}

}  // namespace vx::cleaning::browsers
