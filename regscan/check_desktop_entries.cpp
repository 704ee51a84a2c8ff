#include "regscan/check_desktop_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/shell_folders.h"
#include "regscan/linux_places.h"

namespace vx::regscan {

namespace {

// A key file of an entry is a few kilobytes; one far larger is none.
constexpr qint64 kMaxKeyFile = 1024 * 1024;

QString dataHome() {
    return QFile::decodeName(vx::platform::locationPath(vx::platform::FolderLocation::DataHome).c_str());
}

// $XDG_CONFIG_HOME, as the platform resolves it for the user this process works for.
QString configHome() {
    const QString autostart =
        QFile::decodeName(vx::platform::locationPath(vx::platform::FolderLocation::Autostart).c_str());
    return autostart.isEmpty() ? QString() : QFileInfo(autostart).path();
}

QString unescapeDesktop(const QString& value) {
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar c = value[++i];
        if (c == QLatin1Char('s')) out += QLatin1Char(' ');
        else if (c == QLatin1Char('n')) out += QLatin1Char('\n');
        else if (c == QLatin1Char('t')) out += QLatin1Char('\t');
        else if (c == QLatin1Char('r')) out += QLatin1Char('\r');
        else if (c == QLatin1Char('\\')) out += QLatin1Char('\\');
        else out += QLatin1Char('\\') + c;  // kept for the Exec line's own quoting
    }
    return out;
}

// The names of a folder's entries of one kind (by suffix; empty: every entry), sorted.
QStringList entriesOf(const QString& folder, const QString& suffix) {
    QDir dir(folder);
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
        if (name.endsWith(suffix)) names << name;
    return names;
}

bool searchFolders(const QString& name) {
    // The user's own PATH, also in an elevated run: the entries are the user's.
    QStringList folders = QString::fromLocal8Bit(vx::platform::invokerSessionValue("PATH").c_str())
                              .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Where systemd looks for a unit's bare program name, and where every program of a package is.
    folders << QStringLiteral("/usr/local/sbin") << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/sbin")
            << QStringLiteral("/usr/bin") << QStringLiteral("/sbin") << QStringLiteral("/bin");
    for (const QString& folder : std::as_const(folders)) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) == 0 && S_ISREG(st.st_mode))
            return true;
    }
    return false;
}

TUserEntry entryFor(const QString& file, const QString& program) {
    TUserEntry entry;
    entry.Entry.File = file;
    entry.Entry.Program = program;
    entry.Dead = !program.isEmpty() && !ProgramExists(program);
    return entry;
}

// Nemo runs "<script>" from the action's own folder.
QString nemoProgram(const QString& folder, const QString& exec) {
    QString line = exec.trimmed();
    if (line.startsWith(QLatin1Char('<'))) {
        const int end = line.indexOf(QLatin1Char('>'));
        line = line.mid(1, end < 0 ? -1 : end - 1);
        const QString program = DesktopExecProgram(line);
        return program.isEmpty() || program.startsWith(QLatin1Char('/')) ? program : folder + QLatin1Char('/') + program;
    }
    return DesktopExecProgram(line);
}

std::vector<TUserEntry> readServiceMenus(const QString& folder) {
    std::vector<TUserEntry> entries;
    for (const QString& name : entriesOf(folder, QStringLiteral(".desktop"))) {
        const QString file = folder + QLatin1Char('/') + name;
        const QHash<QString, TKeyFileGroup> groups = ReadKeyFile(file, true);
        // One entry per menu file; its first action whose program is gone makes it dead.
        QStringList groupNames = groups.keys();
        groupNames.sort();
        TUserEntry entry = entryFor(file, QString());
        for (const QString& group : std::as_const(groupNames)) {
            if (group != QLatin1String("Desktop Entry") && !group.startsWith(QLatin1String("Desktop Action ")))
                continue;
            const TUserEntry action = entryFor(file, DesktopExecProgram(groups[group].value(QStringLiteral("Exec"))));
            if (entry.Entry.Program.isEmpty() || action.Dead) entry = action;
            if (entry.Dead) break;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<TUserEntry> readNemoActions(const QString& folder) {
    std::vector<TUserEntry> entries;
    for (const QString& name : entriesOf(folder, QStringLiteral(".nemo_action"))) {
        const QString file = folder + QLatin1Char('/') + name;
        const QHash<QString, TKeyFileGroup> groups = ReadKeyFile(file, true);
        entries.push_back(entryFor(file, nemoProgram(folder, groups.value(QStringLiteral("Nemo Action")).value(QStringLiteral("Exec")))));
    }
    return entries;
}

// Scripts may stand in sub-folders (they make sub-menus); linked folders are not entered.
void readScripts(const QString& folder, std::vector<TUserEntry>& entries, int depth) {
    if (depth > 8) return;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            readScripts(path, entries, depth + 1);
            continue;
        }
        TUserEntry entry;
        entry.Entry.File = path;
        if (S_ISLNK(st.st_mode)) {
            entry.Entry.Program = QFile::symLinkTarget(path);
            struct stat target {};
            entry.Dead = ::stat(native.constData(), &target) != 0;
        }
        entries.push_back(entry);
    }
}

}  // namespace

QHash<QString, TKeyFileGroup> ReadKeyFile(const QString& File, bool DesktopEscapes) {
    QHash<QString, TKeyFileGroup> groups;
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxKeyFile) return groups;
    QString group;
    QString pending;  // a unit's line continued with a final backslash
    for (const QByteArray& raw : file.read(kMaxKeyFile).split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        if (!DesktopEscapes) {
            if (line.endsWith(QLatin1Char('\\'))) {
                pending += line.chopped(1) + QLatin1Char(' ');
                continue;
            }
            line = pending + line;
            pending.clear();
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            groups[group];
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (group.isEmpty() || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.contains(QLatin1Char('['))) continue;  // a translation
        TKeyFileGroup& keys = groups[group];
        if (keys.contains(key)) continue;
        const QString value = line.mid(eq + 1).trimmed();
        keys.insert(key, DesktopEscapes ? unescapeDesktop(value) : value);
    }
    return groups;
}

QString DesktopExecProgram(const QString& Exec) {
    const QString line = Exec.trimmed();
    QString arg;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < line.size()) arg += line[++i];
            else arg += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c.isSpace()) {
            if (!arg.isEmpty()) break;
        } else {
            arg += c;
        }
    }
    arg.replace(QLatin1String("%%"), QLatin1String("%"));
    return arg;
}

QString UnitExecProgram(const QString& ExecStart) {
    QString line = ExecStart.trimmed();
    while (!line.isEmpty() && QStringLiteral("-@+!:").contains(line.front())) line.remove(0, 1);
    return DesktopExecProgram(line);
}

bool ProgramExists(const QString& Program) {
    if (Program.isEmpty()) return false;
    if (Program.startsWith(QLatin1Char('/'))) {
        struct stat st {};
        return ::stat(QFile::encodeName(Program).constData(), &st) == 0 && S_ISREG(st.st_mode);
    }
    // A path relative to a folder nobody names cannot be judged: it is taken as there.
    if (Program.contains(QLatin1Char('/'))) return true;
    return searchFolders(Program);
}

QStringList FileManagerActionFolders() {
    const QString data = dataHome();
    if (data.isEmpty()) return {};
    return {data + QStringLiteral("/kio/servicemenus"), data + QStringLiteral("/nemo/actions"),
            data + QStringLiteral("/nautilus/scripts")};
}

std::vector<TUserEntry> ReadFileManagerActions(const QString& Folder) {
    std::vector<TUserEntry> entries;
    if (Folder.endsWith(QLatin1String("/kio/servicemenus"))) return readServiceMenus(Folder);
    if (Folder.endsWith(QLatin1String("/nemo/actions"))) return readNemoActions(Folder);
    if (Folder.endsWith(QLatin1String("/nautilus/scripts"))) readScripts(Folder, entries, 0);
    return entries;
}

QString UserAutostartFolder() {
    return QFile::decodeName(vx::platform::locationPath(vx::platform::FolderLocation::Autostart).c_str());
}

std::vector<TUserEntry> ReadAutostartEntries(const QString& Folder) {
    std::vector<TUserEntry> entries;
    for (const QString& name : entriesOf(Folder, QStringLiteral(".desktop"))) {
        const QString file = Folder + QLatin1Char('/') + name;
        // A link to the entry of a package that was removed starts nothing any more.
        if (const QString missing = MissingLinkTarget(file); !missing.isEmpty()) {
            TUserEntry entry;
            entry.Entry.File = file;
            entry.Entry.Program = missing;
            entry.Entry.Name = QFileInfo(name).completeBaseName();
            entry.Entry.Exec = missing;
            entry.Dead = true;
            entries.push_back(entry);
            continue;
        }
        const TKeyFileGroup keys = ReadKeyFile(file, true).value(QStringLiteral("Desktop Entry"));
        if (keys.value(QStringLiteral("Hidden")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) continue;
        // A missing TryExec program is how an entry says it does not apply here.
        const QString tryExec = keys.value(QStringLiteral("TryExec")).trimmed();
        if (!tryExec.isEmpty() && !ProgramExists(tryExec)) continue;
        const QString exec = keys.value(QStringLiteral("Exec"));
        TUserEntry entry = entryFor(file, DesktopExecProgram(exec));
        entry.Entry.Name = keys.value(QStringLiteral("Name"), QFileInfo(name).completeBaseName());
        entry.Entry.Exec = exec;
        entries.push_back(entry);
    }
    return entries;
}

QString UserUnitFolder() {
    const QString config = configHome();
    return config.isEmpty() ? QString() : config + QStringLiteral("/systemd/user");
}

std::vector<TUserEntry> ReadUserUnits(const QString& Folder) {
    std::vector<TUserEntry> entries;
    for (const QString& name : entriesOf(Folder, QStringLiteral(".service"))) {
        const QString file = Folder + QLatin1Char('/') + name;
        entries.push_back(entryFor(file, UnitExecProgram(ReadKeyFile(file, false)
                                                              .value(QStringLiteral("Service"))
                                                              .value(QStringLiteral("ExecStart")))));
    }
    return entries;
}

TSoundThemes::TSoundThemes() {
    const QString data = dataHome();
    if (!data.isEmpty()) Folders << data + QStringLiteral("/sounds");
    Folders << QStringLiteral("/usr/share/sounds");
}

bool TSoundThemes::Contains(const QString& SoundText) {
    if (!built_) {
        built_ = true;
        for (const QString& folder : std::as_const(Folders)) {
            QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                // Every tail of the path below the folder: "bell.oga", "stereo/bell.oga", ...
                const QStringList parts = QDir(folder).relativeFilePath(it.next()).split(QLatin1Char('/'));
                for (int i = 0; i < parts.size(); ++i)
                    names_.insert(parts.mid(i).join(QLatin1Char('/')).toCaseFolded(), true);
            }
        }
    }
    QString text = SoundText.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (text.startsWith(QLatin1Char('/'))) text.remove(0, 1);
    return !text.isEmpty() && names_.contains(text.toCaseFolded());
}

}  // namespace vx::regscan
