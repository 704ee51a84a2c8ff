#include "zones/monitor/zone_rules.h"

#include <sys/stat.h>

#include <QFile>

#include <climits>
#include <cstdlib>

#include "base/profile_ini_file.h"
#include "base/string_list.h"
#include "zones/zone_mask.h"

namespace vx::zones {
namespace {

QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

bool isFolder(const QString& path) {
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool matches(const QString& mask, const QString& text) {
    return maskMatches(mask.toUtf8().toStdString(), text.toUtf8().toStdString());
}

}  // namespace

bool IsPathInZone(const QStringList& Zones, const QString& Path) {
    if (Path.isEmpty()) return false;
    const qsizetype cut = Path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return false;
    const QString folder = Path.left(cut + 1);
    if (!isFolder(folder)) return false;
    const QString lowFolder = asciiLower(folder);
    const QString name = Path.mid(cut + 1);
    for (const QString& zone : Zones) {
        const QString low = asciiLower(zone.trimmed());
        if (low.isEmpty()) continue;
        const qsizetype at = low.lastIndexOf(QLatin1Char('/'));
        const QString mask = low.mid(at + 1);
        const QString dir = at >= 0 ? low.left(at + 1) : QString();
        // At the start of the file's folder, ending on a folder boundary: /tmp/ does not take
        // /home/anna/tmp/.
        if (!dir.isEmpty() && !lowFolder.startsWith(dir)) continue;
        // A zone stored without a mask is one whose every delete the user chose to catch.
        if (mask.isEmpty() || mask == QLatin1String("*.*") || matches(mask, name)) return true;
    }
    return false;
}

bool HasIndirectSteps(const QString& Path) {
    if (!Path.startsWith(QLatin1Char('/'))) return false;
    const QStringList steps = Path.mid(1).split(QLatin1Char('/'));
    for (const QString& s : steps)
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return true;
    return false;
}

QString ExpandShortPath(const QString& Path) {
    if (Path.contains(QLatin1Char('*')) || Path.contains(QLatin1Char('?'))) return {};
    const qsizetype cut = Path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return {};
    const QString name = Path.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
    const QByteArray folder = QFile::encodeName(cut == 0 ? QStringLiteral("/") : Path.left(cut));
    char resolved[PATH_MAX];
    if (!realpath(folder.constData(), resolved)) return {};
    QString full = QFile::decodeName(resolved);
    if (!full.endsWith(QLatin1Char('/'))) full += QLatin1Char('/');
    full += name;
    struct stat st {};
    if (lstat(QFile::encodeName(full).constData(), &st) != 0) return {};
    return full == Path ? QString() : full;
}

bool IsFileWhitelisted(const QStringList& IgnoreFileList, const QString& Path) {
    for (const QString& line : IgnoreFileList) {
        const QString mask = line.trimmed();
        if (!mask.isEmpty() && matches(mask, Path)) return true;
    }
    return false;
}

bool IsProgramWhitelisted(const QStringList& IgnoreAppList, const QString& Program) {
    const QString upper = Program.toUpper();
    for (const QString& line : IgnoreAppList) {
        const QString fragment = line.trimmed();
        if (!fragment.isEmpty() && upper.contains(fragment.toUpper())) return true;
    }
    return false;
}

bool ReadZoneFile(const QString& FileName, QStringList& Descriptions, QStringList& Zones,
                  QList<int>& Pictures) {
    if (!QFile::exists(FileName)) return false;
    base::TProfileIniFile ini(FileName);
    Descriptions.clear();
    Zones.clear();
    Pictures.clear();
    for (const QString& section : ini.ReadSections()) {
        Descriptions << ini.ReadString(section, QStringLiteral("Description"), QString());
        Zones << ini.ReadString(section, QStringLiteral("Zone"), QString());
        Pictures << ini.ReadInteger(section, QStringLiteral("Idx"), 27);
    }
    return true;
}

bool LoadZones(const QString& FileName, QStringList& Zones) {
    QStringList descriptions, zones;
    QList<int> pictures;
    if (!ReadZoneFile(FileName, descriptions, zones, pictures)) return false;
    Zones = zones;
    return true;
}

QStringList LoadWhiteList(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // The main program writes Windows-1252, or UTF-8 with a byte-order mark where an entry needs
    // it: read the way it writes, so "Müll" stays "Müll".
    QString text = vx::base::TStringList::decodeText(file.readAll(), vx::base::TextEncoding::Auto);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace vx::zones
