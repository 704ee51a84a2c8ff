#include "cleaning/plugin_file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "cleaning/action_info.h"
#include "cleaning/plugin_tree.h"
#include "platform/descriptor_walk.h"
#include "platform/process.h"

namespace vx::cleaning {

namespace {

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// The desktop entry file of a desktop id in the data folders, the user's first.
QString desktopEntryFile(const QString& Id) {
    QStringList folders;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    folders << (dataHome.isEmpty() ? qEnvironmentVariable("HOME") + QStringLiteral("/.local/share") : dataHome);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QString file = withSlash(folder) + QStringLiteral("applications/") + Id;
        if (QFile::exists(file)) return file;
    }
    return {};
}

QString execLineOf(const QString& EntryFile) {
    QFile file(EntryFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
        } else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            // The general escapes of a desktop entry's strings come first.
            QString value = line.mid(5);
            value.replace(QLatin1String("\\\\"), QStringLiteral("\x01"));
            value.replace(QLatin1String("\\s"), QLatin1String(" "));
            value.replace(QLatin1String("\\t"), QLatin1String("\t"));
            value.replace(QChar(1), QLatin1Char('\\'));
            return value;
        }
    }
    return {};
}

}  // namespace

QString PluginFileInFolder(const QString& PluginFolder, const QString& FileName, bool* Refused) {
    bool refusedHere = false;
    bool& refused = Refused ? *Refused : refusedHere;
    refused = false;
    if (PluginFolder.isEmpty() || FileName.isEmpty()) return {};
    const QStringList parts = FileName.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    if (FileName.startsWith(QLatin1Char('/')) || FileName.startsWith(QLatin1Char('\\')) ||
        parts.isEmpty() || parts.contains(QStringLiteral(".."))) {
        refused = true;
        return {};
    }
    // The folder itself may lie behind a link (an installation's choice); below it, none counts.
    vx::platform::UniqueFd folder(open(native(PluginFolder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) return {};
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        vx::platform::UniqueFd next(
            openat(folder.get(), native(parts[i]).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC | (last ? 0 : O_DIRECTORY)));
        if (!next.ok()) {
            refused = errno != ENOENT;
            return {};
        }
        struct stat st {};
        if (fstat(next.get(), &st) != 0 || (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode))) {
            // A link (opened as itself), a folder or a device where a plug-in file should be.
            refused = true;
            return {};
        }
        folder = std::move(next);
    }
    return withSlash(PluginFolder) + parts.join(QLatin1Char('/'));
}

std::vector<std::string> ExecArguments(const QString& Exec, const QString& File) {
    std::vector<std::string> words;
    QString word;
    bool inWord = false, quoted = false, fileUsed = false;
    const auto flush = [&] {
        if (inWord) words.push_back(native(word));
        word.clear();
        inWord = false;
    };
    for (int i = 0; i < Exec.size(); ++i) {
        const QChar c = Exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < Exec.size()) {
                word += Exec[++i];
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = inWord = true;
        } else if (c.isSpace()) {
            flush();
        } else if (c == QLatin1Char('%') && i + 1 < Exec.size()) {
            const QChar code = Exec[++i];
            if (code == QLatin1Char('%')) {
                word += c;
                inWord = true;
            } else if (code == QLatin1Char('f') || code == QLatin1Char('F')) {
                word += File;
                inWord = fileUsed = true;
            } else if (code == QLatin1Char('u') || code == QLatin1Char('U')) {
                word += QUrl::fromLocalFile(File).toString(QUrl::FullyEncoded);
                inWord = fileUsed = true;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return {};
    flush();
    // An entry without a field code still gets the file, as launchers do.
    if (!words.empty() && !fileUsed) words.push_back(native(File));
    return words;
}

bool OpenAsText(const QString& File, QString& Error, vx::platform::ProcessObject* Started) {
    const vx::platform::RunResult query = vx::platform::runProgram({"xdg-mime", "query", "default", "text/plain"}, 10000);
    const QString id = QString::fromUtf8(query.output).trimmed().section(QLatin1Char(';'), 0, 0);
    const QString entry = id.isEmpty() || id.contains(QLatin1Char('/')) ? QString() : desktopEntryFile(id);
    const std::vector<std::string> words = entry.isEmpty() ? std::vector<std::string>() : ExecArguments(execLineOf(entry), File);
    if (words.empty()) {
        Error = QStringLiteral("Kein Programm zum Bearbeiten von Textdateien eingerichtet (text/plain)");
        return false;
    }
    const QString program = QStandardPaths::findExecutable(QFile::decodeName(words.front().c_str()));
    if (program.isEmpty()) {
        Error = QStringLiteral("Programm nicht gefunden: ") + QFile::decodeName(words.front().c_str());
        return false;
    }
    std::string why;
    vx::platform::ProcessObject process = vx::platform::startProgram(
        native(program), std::vector<std::string>(words.begin() + 1, words.end()), vx::platform::ShowState::Normal, {}, &why);
    if (!process.isValid()) {
        Error = QString::fromStdString(why);
        return false;
    }
    if (Started) *Started = process;
    return true;
}

bool OpenPluginFile(const QString& PluginFolder, const TPluginNode* Node, QString& Error,
                    vx::platform::ProcessObject* Started) {
    Error.clear();
    if (!Node || !Node->Parent || !Node->Action()) return false;
    const QString name = Node->Action()->PluginFileName;
    bool refused = false;
    const QString file = PluginFileInFolder(PluginFolder, name, &refused);
    if (refused) {
        Error = QStringLiteral("Die Plug-In Datei \"%1\" liegt nicht im Plug-In Ordner und wird nicht geöffnet").arg(name);
        return false;
    }
    if (file.isEmpty()) return false;
    if (OpenAsText(file, Error, Started)) return true;
    Error = QStringLiteral("Die Plug-In Datei %1 kann nicht geöffnet werden: %2").arg(file, Error);
    return false;
}

}  // namespace vx::cleaning
