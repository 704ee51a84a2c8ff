#include "frame_api/users_folder.h"

#include <QFile>
#include <QFileInfo>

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

namespace {

// Called top down for each folder the walk made, so a folder given back makes its new child one
// in the user's folder too; the folder is reached by its descriptor, never by its name again.
bool giveBackMadeFolder(int fd) {
    struct stat parent {};
    if (::fstatat(fd, "..", &parent, 0) == 0 && parent.st_uid == vx::platform::invokingUserId())
        vx::platform::giveFdToInvokingUser(fd);
    return true;
}

}  // namespace

bool MakeUsersFolder(const QString& Folder) {
    if (Folder.isEmpty() || !QFileInfo(Folder).isAbsolute()) return false;
    if (vx::platform::makeFolders(QFile::encodeName(Folder).toStdString(), 0777, giveBackMadeFolder) != 0)
        return false;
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
