// The registrations Linux keeps in files, each naming a program or a folder: D-Bus services,
// native-messaging hosts, systemd units and their links, library lists and font folders.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/stat.h>

#include "regscan/check_desktop_entries.h"
#include "regscan/linux_entries.h"
#include "regscan/linux_places.h"

namespace vx::regscan {

namespace {

// A registration file is a few kilobytes; one far larger is none.
constexpr qint64 kMaxFile = 1024 * 1024;

QByteArray readSmallFile(const QString& Path) {
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFile) return {};
    return file.read(kMaxFile);
}

QStringList filesIn(const QString& Folder, const QString& Suffix) {
    QStringList out;
    if (Folder.isEmpty()) return out;
    for (const QString& name : QDir(Folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
        if (name.endsWith(Suffix)) out << Folder + QLatin1Char('/') + name;
    return out;
}

bool isFolder(const QString& Path) {
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first value of Key in Group of a key file, with its line (1-based; 0 when missing). A unit's
// lines continued with a final backslash count from their first line.
struct TKeyLine {
    QString Value;
    int Line = 0;
};
TKeyLine keyLine(const QByteArray& Content, const QString& Group, const QString& Key, bool Continuations) {
    QString group;
    const QList<QByteArray> lines = Content.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int first = i + 1;
        QString line = QString::fromUtf8(lines[i]).trimmed();
        while (Continuations && line.endsWith(QLatin1Char('\\')) && i + 1 < lines.size())
            line = line.chopped(1) + QLatin1Char(' ') + QString::fromUtf8(lines[++i]).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (group != Group || eq <= 0 || line.left(eq).trimmed() != Key) continue;
        return {line.mid(eq + 1).trimmed(), first};
    }
    return {};
}

// A link in a unit folder whose unit is gone; one that masks a unit (to /dev/null) is there.
void addUnitLinks(const QString& Folder, std::vector<TLinuxEntry>& Out) {
    for (const QString& name : QDir(Folder).entryList(QDir::System | QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                          QDir::Hidden,
                                                      QDir::Name)) {
        const QString path = Folder + QLatin1Char('/') + name;
        if (!QFileInfo(path).isSymLink()) continue;
        TLinuxEntry entry;
        entry.File = path;
        entry.Target = MissingLinkTarget(path);
        entry.Dead = !entry.Target.isEmpty();
        if (!entry.Dead) entry.Target = QFileInfo(path).symLinkTarget();
        Out.push_back(entry);
    }
}

void unitFolder(const QString& Folder, std::vector<TLinuxEntry>& Out) {
    if (Folder.isEmpty() || !isFolder(Folder)) return;
    for (const QString& file : filesIn(Folder, QStringLiteral(".service"))) {
        if (QFileInfo(file).isSymLink()) continue;  // a link is tested as a link below
        const TKeyLine exec = keyLine(readSmallFile(file), QStringLiteral("Service"), QStringLiteral("ExecStart"), true);
        const QString program = UnitExecProgram(exec.Value);
        // Specifiers ("%h/bin/x") name a place only systemd knows: such a program is taken as there.
        if (program.isEmpty() || program.contains(QLatin1Char('%'))) continue;
        Out.push_back({file, exec.Line, program, {}, {}, !ProgramExists(program)});
    }
    addUnitLinks(Folder, Out);
    for (const QString& name : QDir(Folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (name.endsWith(QLatin1String(".wants")) || name.endsWith(QLatin1String(".requires")) ||
            name.endsWith(QLatin1String(".upholds")))
            if (!QFileInfo(Folder + QLatin1Char('/') + name).isSymLink()) addUnitLinks(Folder + QLatin1Char('/') + name, Out);
}

// The line of the first occurrence of Needle in Content, 1-based; 0 when it does not occur.
int lineOf(const QByteArray& Content, const QByteArray& Needle) {
    const int at = Content.indexOf(Needle);
    return at < 0 ? 0 : int(Content.left(at).count('\n')) + 1;
}

QString decodeXmlText(QString Text) {
    Text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    Text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    Text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    Text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    Text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return Text;
}

// The folder a fontconfig <dir> names, as fontconfig reads it; empty when it cannot be judged.
QString fontconfigFolder(const QString& Raw, const QString& Attributes, const QString& ConfigFile) {
    const QString text = decodeXmlText(Raw.trimmed());
    static const QRegularExpression prefix(QStringLiteral("prefix\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QString kind = prefix.match(Attributes).captured(1);
    if (text.isEmpty()) return {};
    if (kind == QLatin1String("xdg")) return UserDataHome().isEmpty() ? QString() : UserDataHome() + QLatin1Char('/') + text;
    if (kind == QLatin1String("relative")) return QFileInfo(ConfigFile).path() + QLatin1Char('/') + text;
    if (text == QLatin1String("~")) return UserHome();
    if (text.startsWith(QLatin1String("~/"))) return UserHome().isEmpty() ? QString() : UserHome() + text.mid(1);
    return text.startsWith(QLatin1Char('/')) ? text : QString();
}

void fontconfigFile(const QString& File, std::vector<TLinuxEntry>& Out) {
    const QByteArray bytes = readSmallFile(File);
    if (bytes.isEmpty()) return;
    // Comments are blanked (their line breaks kept), so a <dir> in one is no entry.
    QString text = QString::fromUtf8(bytes);
    for (qsizetype at = text.indexOf(QLatin1String("<!--")); at >= 0; at = text.indexOf(QLatin1String("<!--"), at)) {
        qsizetype end = text.indexOf(QLatin1String("-->"), at);
        end = end < 0 ? text.size() : end + 3;
        for (qsizetype i = at; i < end; ++i)
            if (text[i] != QLatin1Char('\n')) text[i] = QLatin1Char(' ');
        at = end;
    }
    static const QRegularExpression dir(QStringLiteral("<dir(\\s[^>]*)?>([^<]*)</dir\\s*>"));
    for (auto it = dir.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString folder = fontconfigFolder(m.captured(2), m.captured(1), File);
        if (folder.isEmpty()) continue;
        const int line = int(text.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
        Out.push_back({File, line, folder, m.captured(2), QLatin1String(kSectionFontconfig), !isFolder(folder)});
    }
}

}  // namespace

std::vector<TLinuxEntry> DbusServiceEntries(bool System) {
    QStringList folders;
    if (!UserDataHome().isEmpty()) folders << UserDataHome() + QStringLiteral("/dbus-1/services");
    if (System)
        for (const char* folder : {"/usr/share/dbus-1/services", "/usr/local/share/dbus-1/services",
                                   "/usr/share/dbus-1/system-services", "/usr/local/share/dbus-1/system-services"})
            folders << SystemPath(QLatin1String(folder));
    std::vector<TLinuxEntry> out;
    for (const QString& folder : std::as_const(folders))
        for (const QString& file : filesIn(folder, QStringLiteral(".service"))) {
            const TKeyLine exec = keyLine(readSmallFile(file), QStringLiteral("D-BUS Service"), QStringLiteral("Exec"), false);
            const QString program = DesktopExecProgram(exec.Value);
            if (program.isEmpty()) continue;
            out.push_back({file, exec.Line, program, {}, {}, !ProgramExists(program)});
        }
    return out;
}

std::vector<TLinuxEntry> NativeMessagingEntries(bool System) {
    QStringList folders;
    if (!UserHome().isEmpty()) folders << UserHome() + QStringLiteral("/.mozilla/native-messaging-hosts");
    if (!UserConfigHome().isEmpty())
        folders << UserConfigHome() + QStringLiteral("/chromium/NativeMessagingHosts")
                << UserConfigHome() + QStringLiteral("/google-chrome/NativeMessagingHosts");
    if (System)
        for (const char* folder : {"/usr/lib/mozilla/native-messaging-hosts", "/usr/lib64/mozilla/native-messaging-hosts",
                                   "/etc/chromium/native-messaging-hosts", "/etc/opt/chrome/native-messaging-hosts"})
            folders << SystemPath(QLatin1String(folder));
    std::vector<TLinuxEntry> out;
    for (const QString& folder : std::as_const(folders))
        for (const QString& file : filesIn(folder, QStringLiteral(".json"))) {
            const QByteArray bytes = readSmallFile(file);
            // A manifest that cannot be read names nothing the browser could start either.
            const QJsonDocument doc = QJsonDocument::fromJson(bytes);
            QString path = doc.object().value(QStringLiteral("path")).toString();
            if (path.isEmpty()) continue;
            if (!path.startsWith(QLatin1Char('/'))) path = folder + QLatin1Char('/') + path;
            struct stat st {};
            const bool there = ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
            out.push_back({file, lineOf(bytes, "\"path\""), path, {}, {}, !there});
        }
    return out;
}

std::vector<TLinuxEntry> SystemdUnitEntries(bool System) {
    std::vector<TLinuxEntry> out;
    if (!UserConfigHome().isEmpty()) unitFolder(UserConfigHome() + QStringLiteral("/systemd/user"), out);
    if (System) unitFolder(SystemPath(QStringLiteral("/etc/systemd/system")), out);
    return out;
}

std::vector<TLinuxEntry> LdConfigEntries(TPackageFiles& Packages) {
    std::vector<TLinuxEntry> out;
    QStringList files{SystemPath(QStringLiteral("/etc/ld.so.conf"))};
    files << filesIn(SystemPath(QStringLiteral("/etc/ld.so.conf.d")), QStringLiteral(".conf"));
    for (const QString& file : std::as_const(files)) {
        // A package's list names folders its package may fill one day; ldconfig passes over them.
        if (Packages.Contains(file)) continue;
        const QList<QByteArray> lines = readSmallFile(file).split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromUtf8(lines[i]).trimmed();
            if (!line.startsWith(QLatin1Char('/')) || line.contains(QRegularExpression(QStringLiteral("\\s"))))
                continue;
            out.push_back({file, i + 1, line, line, QLatin1String(kSectionLdConf), !isFolder(line)});
        }
    }
    return out;
}

std::vector<TLinuxEntry> FontconfigDirEntries(bool System, TPackageFiles& Packages) {
    QStringList files;
    if (!UserConfigHome().isEmpty())
        files << UserConfigHome() + QStringLiteral("/fontconfig/fonts.conf")
              << filesIn(UserConfigHome() + QStringLiteral("/fontconfig/conf.d"), QStringLiteral(".conf"));
    if (!UserHome().isEmpty()) files << UserHome() + QStringLiteral("/.fonts.conf");
    if (System) {
        QStringList machine{SystemPath(QStringLiteral("/etc/fonts/local.conf"))};
        machine << filesIn(SystemPath(QStringLiteral("/etc/fonts/conf.d")), QStringLiteral(".conf"));
        // The packages' files list the folders fonts may come to (~/.fonts among them).
        for (const QString& file : std::as_const(machine))
            if (!Packages.Contains(file)) files << file;
    }
    std::vector<TLinuxEntry> out;
    for (const QString& file : std::as_const(files)) fontconfigFile(file, out);
    return out;
}

}  // namespace vx::regscan
