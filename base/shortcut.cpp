#include "base/shortcut.h"

#include "base/code_pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <optional>

namespace vx::base {

namespace {

// The shell-link format: a 76-byte header with the link class identifier, then optional parts
// whose presence the header's flags announce.
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t HasLinkTargetIDList = 0x001;
constexpr uint32_t HasLinkInfo = 0x002;
constexpr uint32_t HasName = 0x004;
constexpr uint32_t HasRelativePath = 0x008;
constexpr uint32_t IsUnicode = 0x080;
constexpr uint32_t ForceNoLinkInfo = 0x100;
constexpr uint32_t VolumeIDAndLocalBasePath = 0x1;
constexpr uint32_t CommonNetworkRelativeLinkAndPathSuffix = 0x2;

// Bounds-checked little-endian reads; every failure is "no value".
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : b_(bytes) {}
    std::optional<uint32_t> u32(qsizetype at) const {
        if (at < 0 || at + 4 > b_.size()) return std::nullopt;
        const auto* p = reinterpret_cast<const uint8_t*>(b_.constData() + at);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    std::optional<uint16_t> u16(qsizetype at) const {
        if (at < 0 || at + 2 > b_.size()) return std::nullopt;
        const auto* p = reinterpret_cast<const uint8_t*>(b_.constData() + at);
        return uint16_t(p[0] | p[1] << 8);
    }
    // A zero-terminated ANSI text starting at `at`, not beyond `end`.
    QString ansiz(qsizetype at, qsizetype end) const {
        if (at < 0 || at >= end || end > b_.size()) return {};
        qsizetype stop = at;
        while (stop < end && b_[stop] != '\0') ++stop;
        return fromAnsi(QByteArrayView(b_.constData() + at, stop - at));
    }
    QString utf16z(qsizetype at, qsizetype end) const {
        QString out;
        for (qsizetype i = at; i + 1 < end && i + 1 < b_.size(); i += 2) {
            char16_t unit = char16_t(uint8_t(b_[i]) | uint8_t(b_[i + 1]) << 8);
            if (unit == 0) break;
            out += QChar(unit);
        }
        return out;
    }
    qsizetype size() const { return b_.size(); }
    const QByteArray& bytes() const { return b_; }

private:
    const QByteArray& b_;
};

QString joinWindows(const QString& base, const QString& suffix) {
    if (suffix.isEmpty()) return base;
    if (base.endsWith(QLatin1Char('\\'))) return base + suffix;
    return base + QLatin1Char('\\') + suffix;
}

QString linkInfoTarget(const Reader& r, qsizetype at) {
    auto size = r.u32(at), headerSize = r.u32(at + 4), flags = r.u32(at + 8);
    if (!size || !headerSize || !flags || *size < 0x1C || at + *size > r.size()) return {};
    const qsizetype end = at + *size;
    auto localOffset = r.u32(at + 16), networkOffset = r.u32(at + 20),
         suffixOffset = r.u32(at + 24);
    bool unicode = *headerSize >= 0x24;
    QString suffix;
    if (unicode && r.u32(at + 32) && *r.u32(at + 32) != 0)
        suffix = r.utf16z(at + *r.u32(at + 32), end);
    else if (suffixOffset && *suffixOffset != 0)
        suffix = r.ansiz(at + *suffixOffset, end);

    // The network form is preferred, as the shell does when asked for the UNC path.
    if ((*flags & CommonNetworkRelativeLinkAndPathSuffix) && networkOffset && *networkOffset != 0) {
        qsizetype cnrl = at + *networkOffset;
        auto netNameOffset = r.u32(cnrl + 8);
        QString netName;
        if (netNameOffset && *netNameOffset > 0x14 && r.u32(cnrl + 20) && *r.u32(cnrl + 20) != 0)
            netName = r.utf16z(cnrl + *r.u32(cnrl + 20), end);
        else if (netNameOffset)
            netName = r.ansiz(cnrl + *netNameOffset, end);
        if (!netName.isEmpty()) return joinWindows(netName, suffix);
    }
    if ((*flags & VolumeIDAndLocalBasePath) && localOffset && *localOffset != 0) {
        QString local;
        if (unicode && r.u32(at + 28) && *r.u32(at + 28) != 0)
            local = r.utf16z(at + *r.u32(at + 28), end);
        else
            local = r.ansiz(at + *localOffset, end);
        if (!local.isEmpty()) return local + suffix;
    }
    return {};
}

// One counted string of the string-data part; advances `at`.
std::optional<QString> countedString(const Reader& r, qsizetype& at, bool unicode) {
    auto count = r.u16(at);
    if (!count) return std::nullopt;
    at += 2;
    qsizetype bytes = qsizetype(*count) * (unicode ? 2 : 1);
    if (at + bytes > r.size()) return std::nullopt;
    QString text = unicode ? r.utf16z(at, at + bytes)
                           : fromAnsi(QByteArrayView(r.bytes().constData() + at, bytes));
    at += bytes;
    return text;
}

// Splits an Exec value into arguments by the desktop-entry quoting rules.
QStringList execArguments(const QString& exec) {
    QStringList args;
    QString current;
    bool quoted = false, any = false;
    for (int i = 0; i < exec.size(); ++i) {
        QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) current += exec[++i];
            else if (c == QLatin1Char('"')) quoted = false;
            else current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = any = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (any || !current.isEmpty()) args << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty()) args << current;
    return args;
}

// The program a desktop entry starts (the first word of Exec, looked up along PATH), or the URL of
// a link entry. TryExec is not the target: an entry whose TryExec is missing is hidden on purpose
// by its package until that program is installed, and still starts its Exec program. An entry
// marked Hidden counts as deleted and names nothing.
QString desktopEntryTarget(const QByteArray& bytes) {
    bool inEntry = false;
    QString type, exec, url;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || line.startsWith(QLatin1Char('#'))) continue;
        int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type")) type = value;
        else if (key == QLatin1String("Exec")) exec = value;
        else if (key == QLatin1String("URL")) url = value;
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true")) return {};
    }
    if (type == QLatin1String("Link")) {
        QUrl parsed(url);
        return parsed.isLocalFile() ? parsed.toLocalFile() : url;
    }
    QString program;
    const QStringList args = execArguments(exec);
    if (!args.isEmpty()) program = args.first();
    if (program.isEmpty() || program.startsWith(QLatin1Char('/'))) return program;
    QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

// A desktop entry is told by its name or, under another name, by its group header.
bool isDesktopEntry(const QString& file, const QByteArray& bytes) {
    if (file.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) return true;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        return line == "[Desktop Entry]";
    }
    return false;
}

QString symlinkTarget(const QString& file) {
    QByteArray native = QFile::encodeName(file);
    char buffer[4096];
    ssize_t n = ::readlink(native.constData(), buffer, sizeof(buffer));
    if (n <= 0 || n >= ssize_t(sizeof(buffer))) return {};
    QString target = QFile::decodeName(QByteArray(buffer, int(n)));
    if (!target.startsWith(QLatin1Char('/')))
        target = QDir::cleanPath(QFileInfo(file).absolutePath() + QLatin1Char('/') + target);
    return target;
}

}  // namespace

QString ReadShellLinkTarget(const QByteArray& bytes) {
    Reader r(bytes);
    if (r.size() < qsizetype(kHeaderSize) || r.u32(0).value_or(0) != kHeaderSize) return {};
    if (memcmp(bytes.constData() + 4, kLinkClsid, sizeof kLinkClsid) != 0) return {};
    const uint32_t flags = r.u32(0x14).value_or(0);
    qsizetype at = kHeaderSize;
    if (flags & HasLinkTargetIDList) {
        auto idListSize = r.u16(at);
        if (!idListSize) return {};
        at += 2 + *idListSize;
    }
    QString target;
    if ((flags & HasLinkInfo) && !(flags & ForceNoLinkInfo)) {
        auto size = r.u32(at);
        if (!size) return {};
        target = linkInfoTarget(r, at);
        at += *size;
    }
    if (target.isEmpty()) {
        // Without a link-info part the relative path is all there is to go by.
        bool unicode = flags & IsUnicode;
        if (flags & HasName) countedString(r, at, unicode);
        if (flags & HasRelativePath) target = countedString(r, at, unicode).value_or(QString());
    }
    return target;
}

QString WindowsPathToNative(const QString& path) {
    if (path.startsWith(QLatin1String("\\\\"))) return path;  // a network path stays one
    QString result = path;
    if (result.size() >= 2 && result[1] == QLatin1Char(':') && result[0].isLetter()) {
        QChar letter = result[0].toUpper();
        QString root;
        if (letter == QLatin1Char('C')) {
            root = QStringLiteral("/");
        } else {
            QByteArray name = "VELLUMTREX_DRIVE_" + QByteArray(1, char(letter.toLatin1()));
            const char* mapped = std::getenv(name.constData());
            if (mapped && *mapped == '/') root = QFile::decodeName(mapped);
        }
        if (!root.isEmpty()) {
            QString rest = result.mid(2);
            while (rest.startsWith(QLatin1Char('\\'))) rest.remove(0, 1);
            if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
            result = root + rest;
        }
    }
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

QString GetShortcutTarget(const QString& LinkFile, bool FixProgramFiles) {
    for (const char* marker : {"?", "url=", "http", "ftp"})
        if (LinkFile.contains(QLatin1String(marker), Qt::CaseInsensitive)) return {};
    QString target;
    struct stat st;
    QByteArray native = QFile::encodeName(LinkFile);
    if (LinkFile.isEmpty() || ::lstat(native.constData(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) {
        target = symlinkTarget(LinkFile);
    } else if (S_ISREG(st.st_mode)) {
        QFile f(LinkFile);
        // A shell link or a desktop entry is small; a huge file is no shortcut.
        if (st.st_size > (1 << 20) || !f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.read(1 << 20);
        QString raw = ReadShellLinkTarget(bytes);
        if (raw.isEmpty()) {
            if (isDesktopEntry(LinkFile, bytes)) target = desktopEntryTarget(bytes);
        } else {
            target = raw.startsWith(QLatin1String("\\\\")) || raw.contains(QLatin1Char(':'))
                         ? WindowsPathToNative(raw)
                         : QDir::cleanPath(QFileInfo(LinkFile).absolutePath() + QLatin1Char('/') +
                                           WindowsPathToNative(raw));
        }
    }
    if (!FixProgramFiles || target.isEmpty() || QFileInfo::exists(target)) return target;
    target.replace(QStringLiteral("Program Files (x86)"), QStringLiteral("Program Files"),
                   Qt::CaseInsensitive);
    return target;
}

}  // namespace vx::base
