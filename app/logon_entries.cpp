#include "app/logon_entries.h"

#include <QFile>
#include <QFileInfo>

#include "frame_api/users_folder.h"
#include "platform/file_save.h"
#include "platform/shell_folders.h"

namespace vx::app {

QString AutostartFolder() {
    return QString::fromStdString(
        vx::platform::locationPath(vx::platform::FolderLocation::Autostart));
}

QString LogonEntryPath(const QString& Name) {
    const QString folder = AutostartFolder();
    if (folder.isEmpty()) return QString();
    return folder + QLatin1Char('/') + Name + QStringLiteral(".desktop");
}

namespace {

QString quoteExecArgument(const QString& argument) {
    // Inside double quotes the format reserves '"', '`', '$' and '\'; the entry's own escape
    // level then doubles every backslash once more.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // '%' starts a field code wherever it stands.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString singleLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

}  // namespace

QString DesktopExecLine(const QString& Program, const QStringList& Arguments) {
    QString line = quoteExecArgument(Program);
    for (const QString& argument : Arguments) line += QLatin1Char(' ') + quoteExecArgument(argument);
    return singleLine(line);
}

QString LogonEntryText(const TLogonEntry& Entry) {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                          "X-GNOME-Autostart-enabled=true\nX-Vellumtrex-Entry=%3\n")
        .arg(singleLine(Entry.Title), DesktopExecLine(Entry.Program, Entry.Arguments),
             singleLine(Entry.Name));
}

bool WriteLogonEntry(const TLogonEntry& Entry) {
    const QString path = LogonEntryPath(Entry.Name);
    if (path.isEmpty() || IsLinkAnElevatedRunMustNotFollow(path)) return false;
    if (!MakeUsersFolder(AutostartFolder())) return false;
    const QByteArray bytes = LogonEntryText(Entry).toUtf8();
    if (vx::platform::saveFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                               static_cast<size_t>(bytes.size())) != 0)
        return false;
    GiveBackInUsersFolder(path);
    return IsLogonEntryPresent(Entry.Name);
}

bool RemoveLogonEntry(const QString& Name) {
    const QString path = LogonEntryPath(Name);
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    RemoveUsersFile(path);
    return !IsLogonEntryPresent(Name) && !QFileInfo(path).isSymLink();
}

bool IsLogonEntryPresent(const QString& Name) {
    const QString path = LogonEntryPath(Name);
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink();
}

QString MainProgramLogonCaption(bool Registered) {
    return Registered ? QStringLiteral("Rirozere NICHT automatisch bei der Anmeldung starten")
                      : QStringLiteral("Rirozere automatisch bei der Anmeldung starten");
}

QString TaskStarterLogonCaption(bool Registered) {
    return Registered ? QStringLiteral("Aufgabenstarter NICHT automatisch bei der Anmeldung starten")
                      : QStringLiteral("Aufgabenstarter automatisch bei der Anmeldung starten");
}

}  // namespace vx::app
