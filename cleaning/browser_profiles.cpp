#include "cleaning/browser_profiles.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include "platform/browser_folders.h"
#include "platform/browser_locks.h"

namespace vx::cleaning {
namespace {

namespace pf = vx::platform;

QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString browserFolder(pf::BrowserFolder which) {
    return withSlash(QFile::decodeName(pf::browserFolderPath(which).c_str()));
}

// The sections of an INI text, names and keys without regard to case; the first of equal
// names wins, as the profile functions read such files.
using Section = QHash<QString, QString>;
QHash<QString, Section> readIni(const QString& fileName) {
    QHash<QString, Section> out;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return out;
    Section* current = nullptr;
    QHash<QString, bool> seen;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            current = seen.contains(name) ? nullptr : &out[name];
            seen.insert(name, true);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (!current->contains(key)) current->insert(key, line.mid(eq + 1).trimmed());
    }
    return out;
}

// A Boolean as the profile functions read it: an integer, other than 0 for True; text that is
// no integer gives the default.
bool iniBool(const Section& section, const QString& key, bool fallback) {
    const auto it = section.find(key);
    if (it == section.end()) return fallback;
    bool ok = false;
    const int value = it->toInt(&ok);
    return ok ? value != 0 : fallback;
}

QString holderText(const pf::BrowserLockHolder& holder) {
    const QString program = QString::fromLocal8Bit(holder.program.c_str());
    return (program.isEmpty() ? QStringLiteral("PID %1") : program + QStringLiteral(" (PID %1)"))
        .arg(holder.pid);
}

}  // namespace

QString GetFirefoxRoamingFolder() { return browserFolder(pf::BrowserFolder::FirefoxProfiles); }

QString GetFirefoxLocalFolder() {
    const QString folder = browserFolder(pf::BrowserFolder::FirefoxCache);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QList<TFirefoxProfileEntry> ReadFirefoxProfileEntries() {
    QList<TFirefoxProfileEntry> out;
    for (const pf::BrowserPlace& place : pf::browserPlaces(pf::BrowserFamily::Firefox)) {
        const QString base = withSlash(QFile::decodeName(place.data.c_str()));
        const QString cacheRoot = withSlash(QFile::decodeName(place.cache.c_str()));
        const QString ini = base + QStringLiteral("profiles.ini");
        if (base.isEmpty() || !QFileInfo(base).isDir() || !QFileInfo(ini).isFile()) continue;
        const QHash<QString, Section> sections = readIni(ini);
        // Sections after a gap in the numbers are not read, as Firefox itself stops there.
        for (int n = 0;; ++n) {
            const auto it = sections.find(QStringLiteral("profile%1").arg(n));
            if (it == sections.end()) break;
            TFirefoxProfileEntry entry;
            entry.Name = it->value(QStringLiteral("name"));
            entry.IsRelative = iniBool(*it, QStringLiteral("isrelative"), true);
            entry.Path = withSlash(it->value(QStringLiteral("path")));
            // A section without a path names no profile: taken as one it would make the whole
            // Firefox folder (or "/") a profile for the cleaners.
            if (entry.Path.isEmpty()) continue;
            entry.Folder = entry.IsRelative ? base + entry.Path : entry.Path;
            entry.CacheFolder = entry.IsRelative && !cacheRoot.isEmpty() ? cacheRoot + entry.Path : entry.Folder;
            const bool listed = std::any_of(out.cbegin(), out.cend(), [&entry](const TFirefoxProfileEntry& e) {
                return e.Folder == entry.Folder;
            });
            if (!listed) out << entry;
        }
    }
    return out;
}

QStringList GetFirefoxProfiles() {
    QStringList out;
    for (const TFirefoxProfileEntry& entry : ReadFirefoxProfileEntries())
        out << entry.Name + QLatin1Char('=') + entry.Folder;
    return out;
}

std::optional<QStringList> GetFirefoxCacheFolders() {
    const std::vector<pf::BrowserPlace> places = pf::browserPlaces(pf::BrowserFamily::Firefox);
    if (std::none_of(places.cbegin(), places.cend(), [](const pf::BrowserPlace& place) {
            return QFileInfo(QFile::decodeName(place.cache.c_str())).isDir();
        }))
        return std::nullopt;
    QStringList out;
    for (const TFirefoxProfileEntry& entry : ReadFirefoxProfileEntries()) {
        const QString folder =
            entry.IsRelative ? withSlash(entry.CacheFolder + FirefoxCacheSubFolder) : entry.Folder;
        out << entry.Name + QLatin1Char('=') + folder;
    }
    return out;
}

QString GetOperaMainFolder() {
    const QString folder = browserFolder(pf::BrowserFolder::OperaUserData);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QStringList ParseOperaFile(const QString& FileName) {
    QStringList out;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return out;
    const QByteArray bytes = file.readAll();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i + 1 < size) {
        if (bytes[i] != '\x1E' || bytes[i + 1] != '\0') {
            ++i;
            continue;
        }
        i += 2;
        if (i >= size) break;
        const qsizetype length = quint8(bytes[i++]);
        const qsizetype available = qMin(length, size - i);
        out << QString::fromLatin1(bytes.constData() + i, available);
        i += available;
    }
    return out;
}

bool BrowserLockFileHeld(const QString& lockFile, QString* holder) {
    pf::BrowserLockHolder found;
    if (!pf::browserLockHeld(QFile::encodeName(lockFile).toStdString(), &found)) return false;
    if (holder) *holder = holderText(found);
    return true;
}

bool BrowserProfileInUse(const QString& profileFolder, QString* holder) {
    pf::BrowserLockHolder found;
    if (!pf::browserProfileLocked(QFile::encodeName(profileFolder).toStdString(), &found))
        return false;
    if (holder) *holder = holderText(found);
    return true;
}

}  // namespace vx::cleaning
