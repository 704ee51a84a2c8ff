#include "app/portable_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/start_switches.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::app {

namespace {

namespace walk = vx::platform;

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString errnoText(int error) { return QString::fromStdString(vx::platform::errorText(error)); }

// Reads a whole file, reached with no link followed. 0 or the errno.
int readWhole(const QString& path, QByteArray& bytes) {
    walk::UniqueFd fd(walk::openNoFollow(native(path), O_RDONLY));
    if (fd.get() < 0) return errno;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    bytes.clear();
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        bytes.append(buffer, got);
    }
}

// Removes the tree below an open folder; the folder itself stays. Nothing is followed: every
// entry is acted on by name inside its held folder.
bool clearFolder(int dirFd) {
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            walk::UniqueFd sub(walk::openEntry(dirFd, name, O_RDONLY | O_DIRECTORY));
            if (sub.get() < 0 || !clearFolder(sub.get())) ok = false;
            if (walk::removeEntryIf(dirFd, name, st.st_dev, st.st_ino, true) != 0) ok = false;
        } else if (walk::removeEntryIf(dirFd, name, st.st_dev, st.st_ino) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

bool removePath(const QString& path, bool folder) {
    walk::HeldEntry entry;
    struct stat st {};
    if (!walk::holdEntry(native(path), entry) ||
        ::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (folder && !S_ISDIR(st.st_mode)) return false;
    return walk::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino, folder) == 0;
}

bool lexists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// What one run made, so that a failed run takes back exactly that.
struct RunLog {
    QStringList files;    // files that did not exist before
    QStringList folders;  // folders made, outermost first

    void takeBack() const {
        for (auto it = files.crbegin(); it != files.crend(); ++it) removePath(*it, false);
        for (auto it = folders.crbegin(); it != folders.crend(); ++it) removePath(*it, true);
    }
};

// Makes the folder and its missing parents, noting each that this run made.
int makeFolder(const QString& folder, RunLog& log) {
    QStringList missing;
    QString at = QDir::cleanPath(folder);
    while (!at.isEmpty() && at != QLatin1String("/") && !lexists(at)) {
        missing.prepend(at);
        at = QFileInfo(at).path();
    }
    const int error = walk::makeFolders(native(folder), 0755);
    // A walk that failed half way has made the outer ones: they are this run's too.
    for (const QString& made : std::as_const(missing))
        if (error == 0 || lexists(made)) log.folders << made;
    return error;
}

// Writes the bytes as the target, whole, with the mode it needs.
int writeTarget(const QString& target, const QByteArray& bytes, bool executable, RunLog& log) {
    const bool existed = lexists(target);
    vx::platform::SaveOptions options;
    options.newFileMode = executable ? 0755 : 0644;
    const int error =
        vx::platform::saveFile(native(target), bytes.constData(), size_t(bytes.size()), options);
    if (error != 0) return error;
    if (!existed) log.files << target;
    if (executable) {
        // An earlier copy's file keeps its mode through the save; a program must run.
        walk::UniqueFd fd(walk::openNoFollow(native(target), O_PATH));
        if (fd.get() < 0) return errno;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return errno;
        const mode_t mode = st.st_mode & 07777;
        const mode_t wanted = mode | ((mode & 0444) >> 2);
        if (wanted != mode) return walk::changeModeOf(fd.get(), wanted);
    }
    return 0;
}

QStringList filesIn(const QString& folder, const QString& suffix) {
    QDir dir(folder);
    QStringList names;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                                                   QDir::Name))
        if (suffix.isEmpty() || info.fileName().endsWith(suffix, Qt::CaseInsensitive))
            names << info.fileName();
    return names;
}

}  // namespace

QVector<TPortableCopyRow> PortableCopyTable(TPortableBuild Build) {
    const bool is64 = Build == TPortableBuild::Bit64;
    const QString folder = is64 ? StoredBuild64Folder : StoredBuild32Folder;
    const QString suffix = is64 ? QStringLiteral("_64") : QStringLiteral("_32");
    const QString library = is64 ? QStringLiteral("libVudevare64.so.8")
                         : QStringLiteral("libDodedeva32.so.8");
    auto program = [&](const char* name, bool main, bool optional) {
        const QString base = QString::fromLatin1(name);
        return TPortableCopyRow{folder + QLatin1Char('/') + base + suffix, base, main, true, optional};
    };
    auto data = [](const char* name) {
        const QString file = QString::fromLatin1(name);
        return TPortableCopyRow{file, file, false, false, true};
    };
    return {
        program("Quillmark", true, false),
        program("Quarantine", false, true),
        program("Rpmaker", false, true),
        {folder + QLatin1Char('/') + library, library, false, true, false},
        program("Thumbscope", false, true),
        data("company.ini"),
        data("brand.bin"),
        data("dupfinderextensions.bin"),
        data("VXShredderGE.xml"),
        data("VXShredder.chm"),
        data("Roommaker.lst"),
    };
}

QString PortableFolderName(TPortableBuild Build) {
    return Build == TPortableBuild::Bit64 ? QStringLiteral("Vellumtrex Roamkit 8_64")
                                          : QStringLiteral("Vellumtrex Roamkit 8_32");
}

QByteArray StripIniSection(const QByteArray& Text, const QString& Section) {
    const QByteArray header = '[' + Section.toUtf8().toLower() + ']';
    QByteArray out;
    bool skipping = false;
    QList<QByteArray> lines = Text.split('\n');
    if (Text.endsWith('\n')) lines.removeLast();  // the piece after the last line break
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) skipping = trimmed.toLower() == header;
        if (!skipping) out += line + '\n';
    }
    if (!Text.endsWith('\n') && out.endsWith('\n')) out.chop(1);
    return out;
}

TPortableCopyResult CreatePortableCopy(const TPortableCopyRequest& Request,
                                       const TPortableCopyObserver& Observer) {
    auto entry = [&](const QString& text) { if (Observer.Entry) Observer.Entry(text); };
    auto current = [&](const QString& text) { if (Observer.Current) Observer.Current(text); };
    auto progress = [&](int percent) { if (Observer.Progress) Observer.Progress(percent); };

    TPortableCopyResult result;
    const QString programFolder = withSlash(Request.ProgramFolder);
    const QString portable = withSlash(withSlash(Request.TargetFolder) + PortableFolderName(Request.Build));
    result.PortableFolder = portable;
    const QVector<TPortableCopyRow> table = PortableCopyTable(Request.Build);
    const QString pluginSource = programFolder + QStringLiteral("Plugins/");
    const QString themeSource = programFolder + QStringLiteral("Themes/");
    const QStringList plugins = filesIn(pluginSource, QString());
    const QStringList themes = filesIn(themeSource, QStringLiteral(".vsf"));

    // The sizes for the progress, from the directory entries.
    qint64 total = 0;
    for (const TPortableCopyRow& row : table) total += QFileInfo(programFolder + row.Source).size();
    for (const QString& name : plugins) total += QFileInfo(pluginSource + name).size();
    for (const QString& name : themes) total += QFileInfo(themeSource + name).size();
    qint64 copied = 0;
    auto step = [&](qint64 size) {
        copied += size;
        progress(total > 0 ? int(copied * 100 / total) : 0);
    };

    RunLog log;
    auto fail = [&](const QString& name, int error) {
        result.Failed << QStringLiteral("%1: %2").arg(name, errnoText(error));
    };
    for (const QString& folder : {portable, portable + QStringLiteral("Plugins"),
                                  portable + QStringLiteral("Themes")}) {
        if (const int error = makeFolder(folder, log)) {
            fail(folder, error);
            log.takeBack();
            return result;
        }
    }

    const QString basics = QStringLiteral("Kopiere: Vellumtrex Rirozere Basisdateien");
    entry(basics);
    current(basics);
    for (const TPortableCopyRow& row : table) {
        const QString source = programFolder + row.Source;
        QByteArray bytes;
        if (const int error = readWhole(source, bytes)) {
            if (!(row.Optional && error == ENOENT)) fail(row.Source, error);
            continue;
        }
        if (row.ProgramFile) {
            const qint32 marker = PortableMarker;
            const unsigned char tail[4] = {uchar(marker & 0xff), uchar((marker >> 8) & 0xff),
                                           uchar((marker >> 16) & 0xff), uchar((marker >> 24) & 0xff)};
            bytes.append(reinterpret_cast<const char*>(tail), 4);
        }
        if (const int error = writeTarget(portable + row.Target, bytes, row.Executable, log)) {
            fail(row.Target, error);
            continue;
        }
        step(QFileInfo(source).size());
        entry(QStringLiteral("Kopiere: Mobile Version %1").arg(row.Target));
        current(row.Target);
    }

    auto copyGroup = [&](const QString& title, const QString& each, const QString& from,
                         const QString& to, const QStringList& names) {
        entry(title);
        current(title);
        progress(-1);
        for (const QString& name : names) {
            QByteArray bytes;
            int error = readWhole(from + name, bytes);
            if (error == 0) error = writeTarget(portable + to + name, bytes, false, log);
            if (error != 0) {
                fail(to + name, error);
                continue;
            }
            copied += bytes.size();
            entry(each.arg(name));
            current(name);
        }
    };
    copyGroup(QStringLiteral("Erzeuge Pluginsystem"), QStringLiteral("Kopiere: Plugin %1"),
              pluginSource, QStringLiteral("Plugins/"), plugins);
    copyGroup(QStringLiteral("Erzeuge Themes und Styles"), QStringLiteral("Kopiere: Theme %1"),
              themeSource, QStringLiteral("Themes/"), themes);
    progress(0);

    if (!Request.SettingsFile.isEmpty() && QFileInfo::exists(Request.SettingsFile)) {
        QByteArray bytes;
        int error = readWhole(Request.SettingsFile, bytes);
        if (error == 0)
            error = writeTarget(portable + QStringLiteral("Rirozere.ini"),
                                StripIniSection(bytes, QStringLiteral("Layout")), false, log);
        if (error != 0) fail(QStringLiteral("Rirozere.ini"), error);
    }

    result.Ok = result.Failed.isEmpty();
    if (!result.Ok) log.takeBack();
    return result;
}

bool RemoveStoredBuild(const QString& ProgramFolder, TPortableBuild Build) {
    const QString folder = withSlash(ProgramFolder) +
                           (Build == TPortableBuild::Bit64 ? StoredBuild64Folder : StoredBuild32Folder);
    walk::UniqueFd fd(walk::openNoFollow(native(folder), O_RDONLY | O_DIRECTORY));
    if (fd.get() < 0) return false;
    const bool cleared = clearFolder(fd.get());
    return removePath(folder, true) && cleared;
}

}  // namespace vx::app
