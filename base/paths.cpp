#include "base/paths.h"

#include "base/code_pages.h"
#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/shell_folders.h"
#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

namespace vx::base {

namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool lstatPath(const QString& path, struct stat& st) {
    return !path.isEmpty() && ::lstat(native(path).c_str(), &st) == 0;
}

// Opens FileName (never through a final symlink) and asks whether any other descriptor holds it.
// -1: cannot be opened; 0: free; 1: in use (or cannot be told, which counts as in use).
int openExclusively(const QString& FileName, int accessFlags) {
    vx::platform::File file;
    if (!file.open(native(FileName), accessFlags | O_NOFOLLOW | O_NONBLOCK)) return -1;
    return vx::platform::otherHandlesOpen(file.fd()) == vx::platform::OpenByOthers::No ? 0 : 1;
}

qint64 roundUp(qint64 size, qint64 unit) {
    if (size <= 0 || unit <= 0) return size;
    return ((size + unit - 1) / unit) * unit;
}

// Wildcards of a single name ("*", "?") as a regular expression.
QRegularExpression nameWildcard(const QString& mask) {
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(
        mask, QRegularExpression::UnanchoredWildcardConversion) + QStringLiteral("\\z"),
        QRegularExpression::NoPatternOption);
}

}  // namespace

// --- file state ---

int GetFileAccessMode(const QString& FileName) {
    struct stat st;
    if (!lstatPath(FileName, st) || S_ISDIR(st.st_mode)) return 0;
    vx::platform::FileAttributes attributes;
    if (vx::platform::readFileAttributes(native(FileName), attributes) && attributes.readOnly)
        return 1;
    if (openExclusively(FileName, O_RDWR) == 0) return 2;
    if (openExclusively(FileName, O_RDONLY) == 0) return 1;
    return 0;
}

int GetFileLockState(const QString& FileName) {
    struct stat st;
    if (!lstatPath(FileName, st)) return 0;
    return openExclusively(FileName, O_RDWR) == 0 ? 2 : 1;
}

bool FileAttrLettersContain(const QString& FileName, const QString& Letters) {
    vx::platform::FileAttributes a;
    if (FileName.isEmpty() || !vx::platform::readFileAttributes(native(FileName), a)) return false;
    // Linux keeps no archive bit; the other letters come from their Linux counterparts.
    QString letters;
    if (a.compressed) letters += QLatin1Char('C');
    if (a.directory) letters += QLatin1Char('D');
    if (a.hidden) letters += QLatin1Char('H');
    if (a.readOnly) letters += QLatin1Char('R');
    if (a.system) letters += QLatin1Char('S');
    if (letters.isEmpty()) return false;
    return letters.contains(Letters, Qt::CaseInsensitive);
}

qint64 GetFileSizeByName(const QString& FileName, bool RoundToCluster) {
    if (FileName.isEmpty()) return 0;
    QString full = QFileInfo(FileName).absoluteFilePath();
    qint64 size = -1;
    struct stat st;
    QString name = full.mid(full.lastIndexOf(QLatin1Char('/')) + 1);
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        if (!lstatPath(full, st)) return 0;
        size = (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? static_cast<qint64>(st.st_size)
                                                             : 0;
    } else {
        QDir folder(GetFileFolder(full));
        QRegularExpression match = nameWildcard(name);
        QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot,
                                             QDir::Name);
        for (const QString& entry : names) {
            if (!match.match(entry).hasMatch()) continue;
            if (!lstatPath(folder.filePath(entry), st)) continue;
            size = (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ? static_cast<qint64>(st.st_size)
                                                                 : 0;
            break;
        }
        if (size < 0) return 0;
    }
    if (RoundToCluster && size > 0) size = roundUp(size, GetClusterSize(GetFileFolder(full)));
    return size;
}

qint64 GetClusterSize(const QString& Drive) {
    if (Drive.isEmpty()) return 0;
    uint64_t total = 0, free = 0, available = 0;
    uint32_t cluster = 0;
    if (!vx::platform::querySpace(native(Drive), total, free, available, &cluster)) return 0;
    return cluster;
}

qint64 GetFilesSizeOfArray(const QStringList& Names) {
    qint64 sum = 0;
    struct stat st;
    for (const QString& name : Names)
        if (lstatPath(name, st) && !S_ISDIR(st.st_mode)) sum += GetFileSizeByName(name, false);
    return sum;
}

qint64 GetFilesSizeOfList(const TStringList* List, bool RoundToCluster) {
    if (!List) return 0;
    qint64 sum = 0;
    struct stat st;
    for (int i = 0; i < List->Count(); ++i) {
        const QString& name = List->Strings(i);
        if (lstatPath(name, st) && !S_ISDIR(st.st_mode)) sum += GetFileSizeByName(name, RoundToCluster);
    }
    return sum;
}

QString LoadFileToString(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    return fromAnsi(bytes);
}

// --- path texts ---

QString RemoveTrailingBackslash(const QString& Path) {
    if (Path.endsWith(QLatin1Char('/'))) return Path.left(Path.size() - 1);
    return Path;
}

QString IncludeTrailingBackslash(const QString& Path) {
    QString result = Path;
    while (result.endsWith(QLatin1String("//"))) result.chop(1);
    if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    return result;
}

QString GetFileFolder(const QString& FileName) {
    int slash = FileName.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {};
    return FileName.left(slash + 1);
}

QString RebasePath(const QString& Path, const QString& OldRoot, const QString& NewRoot) {
    QString rest = Path;
    if (!OldRoot.isEmpty()) rest.remove(OldRoot, Qt::CaseSensitive);
    if (rest.isEmpty()) return {};
    QString joined = IncludeTrailingBackslash(NewRoot) + rest;
    QString result;
    result.reserve(joined.size());
    for (int i = 0; i < joined.size(); ++i) {
        if (joined[i] == QLatin1Char('/') && i + 1 < joined.size() &&
            joined[i + 1] == QLatin1Char('/')) {
            result += QLatin1Char('/');
            ++i;  // one pair at a time, as a single left-to-right replacement does
            continue;
        }
        result += joined[i];
    }
    return result;
}

bool SplitStreamPath(const QString& Path, QString& FilePath, QString& StreamName) {
    struct stat st;
    if (lstatPath(Path, st)) return false;
    int slash = Path.lastIndexOf(QLatin1Char('/'));
    int colon = Path.lastIndexOf(QLatin1Char(':'));
    if (colon <= slash + 1 || colon == Path.size() - 1) return false;
    QString file = Path.left(colon);
    if (!lstatPath(file, st) || S_ISLNK(st.st_mode)) return false;
    FilePath = file;
    StreamName = Path.mid(colon + 1);
    return true;
}

// --- system folders and drives ---

QString GetShellFolder(int CSIDL, void* /*Owner*/) {
    vx::platform::ShellFolder folder = vx::platform::shellFolder(CSIDL);
    if (!folder.known || folder.isVirtual) return {};
    QString path = QFile::decodeName(folder.path.c_str());
    if (!QFileInfo(path).isDir()) return {};
    return IncludeTrailingBackslash(path);
}

QString GetAppDataFolder() { return GetShellFolder(vx::platform::CSIDL_APPDATA); }
QString GetLocalAppDataFolder() { return GetShellFolder(vx::platform::CSIDL_LOCAL_APPDATA); }

QString GetSystemDir() {
    return QFile::decodeName(vx::platform::locationPath(vx::platform::FolderLocation::System).c_str());
}

QString GetSystemWow64Dir() {
    const QString lib32 = QStringLiteral("/usr/lib32");
    return QFileInfo(lib32).isDir() ? lib32 : QString();
}

QString GetWindowsDir() {
    return QFile::decodeName(vx::platform::locationPath(vx::platform::FolderLocation::Windows).c_str());
}

QString GetTempDir() {
    return IncludeTrailingBackslash(QFile::decodeName(
        vx::platform::locationPath(vx::platform::FolderLocation::Temp).c_str()));
}

bool IsRemovableOrCDDrive(const QString& Drive) {
    vx::platform::Volume volume;
    if (Drive.isEmpty() || !vx::platform::volumeOfPath(native(Drive), volume)) return false;
    return volume.kind == vx::platform::DriveKind::Removable ||
           volume.kind == vx::platform::DriveKind::Optical;
}

bool IsDriveReady(const QString& Drive) {
    if (!Drive.startsWith(QLatin1Char('/'))) return false;
    struct statvfs info;
    return ::statvfs(native(Drive).c_str(), &info) == 0 && info.f_blocks > 0;
}

namespace {

// Makes a folder with its missing parents. Below the user's data folder, what an elevated process
// makes is given back to the user it works for, who must keep writing there.
bool makeFolder(const QString& folder, const QString& userArea) {
    QStringList missing;
    for (QString path = RemoveTrailingBackslash(folder); !path.isEmpty() && !QFileInfo::exists(path);
         path = RemoveTrailingBackslash(GetFileFolder(path)))
        missing.prepend(path);
    if (vx::platform::makeFolders(native(folder)) != 0) return false;
    for (const QString& made : missing) {
        bool inUserArea = !userArea.isEmpty() &&
                          (made == userArea || made.startsWith(IncludeTrailingBackslash(userArea)));
        if (inUserArea) vx::platform::giveToInvokingUser(native(made));
    }
    return QFileInfo(folder).isDir();
}

}  // namespace

QString GetUserDataFolder(const QString& /*ExeName*/, const QString& SubFolder) {
    // The XDG data folder may not exist yet on a fresh account; it is ours to create (mode 0700,
    // as the base-directory rules ask). The program's own folder is never a stand-in: it may be
    // writable by others, and settings, copies and backups of the user would land there.
    const std::string dataHome = vx::platform::locationPath(vx::platform::FolderLocation::DataHome);
    if (dataHome.empty())
        throw EUserDataFolderError(QStringLiteral(
            "Beenden Sie bitte die Anwendung. Ihr Benutzerordner ist unbekannt: HOME ist nicht "
            "gesetzt und die Benutzerdatenbank nennt keinen."));
    const QString userArea = QFile::decodeName(dataHome.c_str());
    if (!QFileInfo(userArea).isDir() && makeFolder(userArea, userArea)) {
        const vx::platform::UniqueFd made(vx::platform::openNoFollow(dataHome, O_PATH | O_DIRECTORY));
        if (made.ok()) vx::platform::changeModeOf(made.get(), S_IRWXU);
    }
    QString folder = IncludeTrailingBackslash(userArea);
    if (!SubFolder.isEmpty()) folder = IncludeTrailingBackslash(folder + SubFolder);

    QFileInfo info(folder);
    // A folder that could not be made is reported, never handed out as if it were there.
    if (!info.isDir() && (info.exists() || !makeFolder(folder, userArea)))
        throw EUserDataFolderError(
            QStringLiteral("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte im "
                           "Verzeichnis: ") +
            folder);
    return folder;
}

}  // namespace vx::base
