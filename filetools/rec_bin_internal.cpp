#include "filetools/rec_bin_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include "base/file_deletion.h"
#include "platform/descriptor_walk.h"

namespace vx::filetools::rbdetail {

namespace vp = vx::platform;

namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

EntryType entryType(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || lstat(native(path).c_str(), &st) != 0) return EntryType::None;
    if (S_ISREG(st.st_mode)) return EntryType::File;
    if (S_ISDIR(st.st_mode)) return EntryType::Folder;
    return EntryType::Other;
}

bool isGone(const QString& path) {
    struct stat st {};
    return lstat(native(path).c_str(), &st) != 0 && errno == ENOENT;
}

QStringList folderEntries(const QString& folder) {
    QStringList names;
    vp::UniqueFd fd(open(native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.ok()) return names;
    DIR* dir = fdopendir(fd.get());
    if (!dir) return names;
    fd.release();
    while (const dirent* entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String("..")) names << name;
    }
    closedir(dir);
    return names;
}

QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString childNamed(const QString& folder, const QString& name) {
    // The name as the folder lists it: a case-blind file system (FAT) also answers to the other
    // spelling, and the paths shown should be the real ones.
    const QStringList entries = folderEntries(folder);
    if (entries.contains(name)) return joinPath(folder, name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return joinPath(folder, entry);
    // A folder that can be passed but not read.
    if (entryType(joinPath(folder, name)) != EntryType::None) return joinPath(folder, name);
    return {};
}

QString fileNameOf(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

bool removeEntry(const QString& path) {
    vp::HeldEntry held;
    if (!vp::holdEntry(native(path), held)) return false;
    struct stat st {};
    if (fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // A folder goes through the walk that stops at every mount inside it.
    if (S_ISDIR(st.st_mode)) return vx::base::DeleteDirectory(path);
    return vp::removeEntryIf(held.folder.get(), held.name, st.st_dev, st.st_ino) == 0;
}

vx::base::TDateTime fileTimeToDateTime(int64_t fileTime) {
    constexpr int64_t kTicksPerSecond = 10000000;
    constexpr int64_t kUnixEpochInFileTime = 11644473600LL;
    if (fileTime <= 0) return 0;
    const int64_t unixSeconds = fileTime / kTicksPerSecond - kUnixEpochInFileTime;
    const quint32 dos = vx::base::DateTimeToFileDate(vx::base::UnixToDateTime(unixSeconds));
    vx::base::TDateTime result = 0;
    if (dos == 0 || !vx::base::TryFileDateToDateTime(dos, result)) return 0;
    return result;
}

QString windowsExtension(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int separator = std::max({path.lastIndexOf(QLatin1Char('\\')),
                                    path.lastIndexOf(QLatin1Char('/')),
                                    path.lastIndexOf(QLatin1Char(':'))});
    return dot > separator ? path.mid(dot) : QString();
}

void processPendingMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

int64_t readInt64(const QByteArray& data, int offset) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(offset + i < data.size() ? data[offset + i] : 0);
    return static_cast<int64_t>(value);
}

uint32_t readUInt32(const QByteArray& data, int offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(offset + i < data.size() ? data[offset + i] : 0);
    return value;
}

QString readUtf16Z(const QByteArray& data, int offset, int maxUnits) {
    QString text;
    for (int unit = 0; unit < maxUnits; ++unit) {
        const int at = offset + 2 * unit;
        if (at + 1 >= data.size()) break;
        const char16_t c = static_cast<char16_t>(static_cast<uint8_t>(data[at]) |
                                                 static_cast<uint8_t>(data[at + 1]) << 8);
        if (c == 0) break;
        text.append(QChar(c));
    }
    return text;
}

}  // namespace vx::filetools::rbdetail
