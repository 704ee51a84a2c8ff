#include "base/directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "platform/shell_folders.h"

namespace vx::base {
namespace {

// The arguments of this process, without the program: from the application when there is one.
QStringList processArguments() {
    if (QCoreApplication::instance()) return QCoreApplication::arguments().mid(1);
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList args;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& a : f.readAll().split('\0')) args.append(QString::fromLocal8Bit(a));
    if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    return args.mid(1);
}

}  // namespace

QString GetSpecialFolderPath(int FolderId) {
    vx::platform::ShellFolder folder = vx::platform::shellFolder(FolderId);
    if (!folder.known || folder.isVirtual || folder.path.empty()) return {};
    QString path = QString::fromStdString(folder.path);
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}

QString GetAppDataPath() { return GetSpecialFolderPath(vx::platform::CSIDL_APPDATA); }

QString GetExeFolder(const QString& FileName) { return GetFileFolder(FileName); }

QString GetAppDataSubFolder(const QString& ProgramFile, const QString& SubFolder) {
    // One data folder for the whole suite: the small programs must find the folder (and the
    // settings in it) exactly where the main program keeps it, also on a fresh account whose data
    // folder is still to be made, and elevated runs must leave what they make to the user.
    return GetUserDataFolder(ProgramFile, QString(SubFolder).replace('\\', '/'));
}

bool HasCmdLineSwitch(const QStringList& Arguments, const QString& Switch, bool IgnoreCase) {
    const QLocale locale = QLocale::system();
    const QString wanted = IgnoreCase ? locale.toLower(Switch) : Switch;
    for (const QString& arg : Arguments) {
        if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
        QString rest = arg.mid(1);
        if ((IgnoreCase ? locale.toLower(rest) : rest) == wanted) return true;
    }
    return false;
}

bool HasCmdLineSwitch(const QString& Switch, bool IgnoreCase) {
    return HasCmdLineSwitch(processArguments(), Switch, IgnoreCase);
}

}  // namespace vx::base
