#include "app/users_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_walk.h"
#include "platform/ipc.h"

namespace vx::app {

void GiveBackInUsersFolder(const QString& Path) {
    struct stat parent {};
    const QByteArray folder = QFile::encodeName(QFileInfo(Path).absolutePath());
    if (::stat(folder.constData(), &parent) == 0 && parent.st_uid == vx::platform::invokingUserId())
        vx::platform::giveToInvokingUser(QFile::encodeName(Path).toStdString());
}

bool MakeUsersFolder(const QString& Folder) {
    if (Folder.isEmpty() || !QFileInfo(Folder).isAbsolute()) return false;
    QStringList missing;
    for (QString path = QDir::cleanPath(Folder);
         !QFileInfo::exists(path) && path != QFileInfo(path).path(); path = QFileInfo(path).path())
        missing.prepend(path);
    if (vx::platform::makeFolders(QFile::encodeName(Folder).toStdString()) != 0) return false;
    // Top down: a folder given back makes its new child one in the user's folder.
    for (const QString& made : std::as_const(missing)) GiveBackInUsersFolder(made);
    return QFileInfo(Folder).isDir();
}

bool RemoveUsersFile(const QString& Path) {
    vx::platform::HeldEntry entry;
    struct stat st {};
    return vx::platform::holdEntry(QFile::encodeName(Path).toStdString(), entry) &&
           ::fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           vx::platform::removeEntryIf(entry.folder.get(), entry.name, st.st_dev, st.st_ino) == 0;
}

bool IsLinkAnElevatedRunMustNotFollow(const QString& Path) {
    struct stat st {};
    return ::geteuid() == 0 && vx::platform::invokingUserId() != 0 &&
           ::lstat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace vx::app
