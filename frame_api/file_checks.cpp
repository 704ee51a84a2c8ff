#include "frame_api/file_checks.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <system_error>

#include "platform/file_checks.h"
#include "platform/files.h"

namespace vx::app {
namespace {

QString& systemDriveRoot() {
    static QString root = QStringLiteral("/");
    return root;
}

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

bool isExistingFile(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

QString withTrailingSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

struct ContentRow {
    QByteArray start;  // letters compare without regard to case
    const char* text;
    bool executable;
};

const ContentRow kContentRows[] = {
    {QByteArray("MZ"), "Anwendung/DLL/Treiber", true},
    {QByteArray("\x7F"
                "ELF"),
     "Anwendung/DLL/Treiber", true},
    {QByteArray("PK\x03\x04"), "ZIP-Archiv", false},
    {QByteArray("RAR!"), "RAR-Archiv", false},
    {QByteArray("%PDF"), "PDF-Dokument", false},
    {QByteArray("\xD0\xCF\x11\xE0\xA1"), "Office-Dokument", false},
    {QByteArray("BM"), "Bild - BMP-Datei", false},
    {QByteArray("\xFF\xD8\xFF"), "Bild - JPG-Datei", false},
    {QByteArray("GIF89a"), "Bild - GIF-Datei", false},
    {QByteArray("\x89PNG\x0D"), "Bild - PNG-Datei", false},
    {QByteArray("[ZoneTransf"), "System - Zonen Identifizierer", false},
};

bool startsWithIgnoringCase(const QByteArray& header, const QByteArray& start) {
    if (header.size() < start.size()) return false;
    for (qsizetype i = 0; i < start.size(); ++i) {
        char a = header[i], b = start[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

qint64 valueOf(const QString& line) {
    const qsizetype at = line.indexOf(QLatin1Char('='));
    bool ok = false;
    const qint64 value = at < 0 ? 0 : line.mid(at + 1).trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

int compareDescending(qint64 a, qint64 b) {
    return a < b ? 1 : (a > b ? -1 : 0);
}

}  // namespace

const QString& SystemDriveRoot() {
    return systemDriveRoot();
}
void SetSystemDriveRoot(const QString& Root) {
    systemDriveRoot() = withTrailingSlash(Root);
}

bool CanOpenExclusive(const QString& FileName) {
    vx::platform::ExclusiveProbeOptions options;
    options.clearAttributes = true;
    return vx::platform::probeExclusiveOpen(native(FileName), options) == 0;
}

bool CheckFileAccess(const QString& FileName, QString& ErrorText, int& ErrorCode) {
    ErrorText.clear();
    if (!isExistingFile(FileName)) return false;
    const int error = vx::platform::probeExclusiveOpen(native(FileName));
    if (error == 0) return true;
    ErrorCode = error;
    ErrorText = QString::fromLocal8Bit(vx::platform::errorText(error).c_str());
    return false;
}

bool IsSystemFile(const QString& Path) {
    vx::platform::FileAttributes attributes;
    return vx::platform::readFileAttributes(native(Path), attributes) && attributes.system;
}

bool IsDriverFile(const QString& FileName) {
    return vx::platform::elfHasSection(native(FileName), ".modinfo");
}

bool ClassifyProtectedFile(const QString& FileName, bool CheckImportantPaths,
                           const QStringList* ImportantPaths, uint8_t& Kind) {
    Kind = pkNone;
    if (!isExistingFile(FileName)) return false;
    const QFileInfo info(FileName);
    const QString name = info.fileName();
    if (name.compare(QLatin1String("pagefile.sys"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("hiberfil.sys"), Qt::CaseInsensitive) == 0 ||
        vx::platform::isActiveSwapFile(native(FileName)) || IsSystemFile(FileName))
        Kind = pkSystem;
    else if (IsDriverFile(FileName))
        Kind = pkDriver;
    else if (FileName.compare(SystemDriveRoot() + name, Qt::CaseInsensitive) == 0)
        Kind = pkDriveRoot;
    if (CheckImportantPaths && Kind == pkNone && ImportantPaths &&
        PathInList(*ImportantPaths, withTrailingSlash(info.path()), false))
        Kind = pkImportant;
    return true;
}

bool PathInList(const QStringList& List, const QString& Path, bool ExactMatch) {
    for (const QString& item : List) {
        const QString entry = withTrailingSlash(item);
        if (ExactMatch ? Path.compare(entry, Qt::CaseInsensitive) == 0
                       : Path.startsWith(entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString GuessContentType(QString& TypeText, const QByteArray& Header, bool& IsExecutable) {
    TypeText = QStringLiteral("unbekannt");
    IsExecutable = false;
    for (const ContentRow& row : kContentRows) {
        if (!startsWithIgnoringCase(Header, row.start)) continue;
        TypeText = QString::fromUtf8(row.text);
        IsExecutable = row.executable;
        break;
    }
    return TypeText;
}

bool IsInPrefetchFolder(const QString& /*Path*/) {
    return false;
}

bool IsProcessElevated() {
    return geteuid() == 0;
}

bool IsVistaOrLater() {
    return true;
}

bool GetCurrentUserAndDomain(QString& Domain, QString& User) {
    Domain.clear();
    User.clear();
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return false;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return false;
    Domain = QString::fromLocal8Bit(host);
    User = QString::fromLocal8Bit(found->pw_name);
    return true;
}

QString GetShortPathText(const QString& LongPath) {
    return LongPath;
}

QString GetLongPathText(const QString& ShortPath) {
    struct stat st {};
    if (lstat(QFile::encodeName(ShortPath).constData(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), ShortPath.toStdString());
    return ShortPath;
}

int CompareValuesDescending(const QStringList& List, int Index1, int Index2) {
    return compareDescending(valueOf(List.at(Index1)), valueOf(List.at(Index2)));
}

int CompareValuesDescending(const vx::base::TStringList& List, int Index1, int Index2) {
    return compareDescending(valueOf(List.Strings(Index1)), valueOf(List.Strings(Index2)));
}

}  // namespace vx::app
