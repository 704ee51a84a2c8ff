#include "cleaning/thumbnail_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/shell_folders.h"
#include "platform/user_rights.h"

namespace vx::cleaning {

namespace {

namespace vp = vx::platform;

constexpr mode_t kAllowed = 0700;
constexpr mode_t kBlocked = 0500;

std::string native() { return QFile::encodeName(ThumbnailCacheFolder()).toStdString(); }

[[noreturn]] void fail(const QString& what, int error) {
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromStdString(vp::errorText(error))).toStdString());
}

// The folder and every folder below it get the mode; the folders are reached through the
// descriptors of their parents, never through a link. A folder below is changed before the
// one above loses its write permission, and gets it back before.
void setModes(int fd, const QString& shown, mode_t mode, uid_t user, int depth) {
    struct stat st {};
    if (fstat(fd, &st) != 0) fail(QStringLiteral("Der Ordner %1 ist nicht lesbar").arg(shown), errno);
    if (st.st_uid != user)
        throw std::runtime_error(
            QStringLiteral("Der Ordner %1 gehört einem anderen Benutzerkonto").arg(shown).toStdString());
    const bool opening = (mode & S_IWUSR) != 0;
    if (opening && vp::changeModeOf(fd, mode) != 0)
        fail(QStringLiteral("Die Rechte von %1 lassen sich nicht ändern").arg(shown), errno);
    if (depth < 8) {
        const int listFd = vp::reopenDescriptor(fd, O_RDONLY | O_DIRECTORY);
        DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0) close(listFd);
            fail(QStringLiteral("Der Ordner %1 ist nicht lesbar").arg(shown), errno);
        }
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            vp::UniqueFd child(vp::openEntry(fd, name, O_PATH | O_DIRECTORY));
            if (!child.ok()) continue;  // a file or a link: no folder to change
            setModes(child.get(), shown + QLatin1Char('/') + QFile::decodeName(name.c_str()), mode,
                     user, depth + 1);
        }
        closedir(dir);
    }
    if (!opening && vp::changeModeOf(fd, mode) != 0)
        fail(QStringLiteral("Die Rechte von %1 lassen sich nicht ändern").arg(shown), errno);
}

}  // namespace

QString ThumbnailCacheFolder() {
    const std::string cache = vp::locationPath(vp::FolderLocation::CacheHome);
    return cache.empty() ? QString() : QFile::decodeName(cache.c_str()) + QStringLiteral("/thumbnails");
}

void SetThumbnailCacheBlocked(bool Block) {
    const QString shown = ThumbnailCacheFolder();
    if (shown.isEmpty())
        throw std::runtime_error("Der Ordner für Miniaturansichten ist nicht bekannt (HOME fehlt)");
    // Run as root for a user (an elevated restart), the folders stay the user's and nothing of
    // root's is changed.
    const vp::UserFileRights rights;
    if (rights.failed())
        throw std::runtime_error("Die Dateirechte des Benutzers lassen sich nicht annehmen");
    const std::string path = native();
    if (Block) {
        if (const int error = vp::makeFolders(path, kAllowed); error != 0)
            fail(error == ELOOP || error == ENOTDIR
                     // a link or a file where the folder or one above it belongs
                     ? QStringLiteral("Der Ordner %1 ist nicht erreichbar").arg(shown)
                     : QStringLiteral("Der Ordner %1 lässt sich nicht anlegen").arg(shown),
                 error);
    }
    vp::UniqueFd folder(vp::openNoFollow(path, O_PATH | O_DIRECTORY));
    if (!folder.ok()) {
        if (!Block && errno == ENOENT) return;  // nothing kept, nothing blocked
        fail(QStringLiteral("Der Ordner %1 ist nicht erreichbar").arg(shown), errno);
    }
    setModes(folder.get(), shown, Block ? kBlocked : kAllowed, vp::invokingUserId(), 0);
}

bool ThumbnailCacheBlocked() {
    const std::string path = native();
    if (path.empty()) return false;
    vp::UniqueFd folder(vp::openNoFollow(path, O_PATH | O_DIRECTORY));
    struct stat st {};
    return folder.ok() && fstat(folder.get(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace vx::cleaning
