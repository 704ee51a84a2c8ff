#include "base/ui/file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/process.h"

namespace vx::ui {
namespace {

bool askFileManager(const QString& method, const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

bool openWithDesktop(const QString& folder) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && vx::platform::startProgram(QFile::encodeName(opener).toStdString(),
                                                           {QFile::encodeName(folder).toStdString()})
                                    .isValid();
}

}  // namespace

bool ShowFolderInFileManager(const QString& Folder) {
    if (Folder.isEmpty()) return false;
    return askFileManager(QStringLiteral("ShowFolders"), Folder) || openWithDesktop(Folder);
}

bool ShowPathInFileManager(const QString& Path) {
    if (Path.isEmpty()) return false;
    const QFileInfo info(Path);
    if (info.exists()) {
        if (askFileManager(QStringLiteral("ShowItems"), info.absoluteFilePath())) return true;
        return openWithDesktop(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    }
    const QString folder = info.absolutePath();
    return QFileInfo(folder).isDir() && openWithDesktop(folder);
}

}  // namespace vx::ui
