#include "filetools/dropped_folders.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/descriptor_walk.h"

namespace vx::filetools {

namespace {

using vx::platform::UniqueFd;

constexpr int MaxDepth = 256;

// Removes the empty folders below the open folder dirFd; true when it is empty afterwards.
bool emptyBelow(int dirFd, dev_t device, int depth) {
    if (depth > MaxDepth) return false;
    std::vector<std::string> names;
    {
        const int listFd = vx::platform::reopenDescriptor(dirFd, O_RDONLY | O_DIRECTORY);
        if (listFd < 0) return false;
        DIR* dir = fdopendir(listFd);
        if (!dir) {
            close(listFd);
            return false;
        }
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    bool empty = true;
    for (const std::string& name : names) {
        struct stat st {};
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) empty = false;
            continue;
        }
        // Files, links and what another volume brings stay, and so does their folder.
        if (!S_ISDIR(st.st_mode) || st.st_dev != device) {
            empty = false;
            continue;
        }
        UniqueFd sub(vx::platform::openEntry(dirFd, name, O_RDONLY | O_DIRECTORY));
        if (!sub.ok() || !emptyBelow(sub.get(), device, depth + 1)) {
            empty = false;
            continue;
        }
        sub.reset();
        if (vx::platform::removeEntryIf(dirFd, name, st.st_dev, st.st_ino, true) != 0) empty = false;
    }
    return empty;
}

// True when the folder is gone (or was gone already).
bool removeWhenEmptied(const std::string& folder) {
    vx::platform::HeldEntry held;
    if (!vx::platform::holdEntry(folder, held)) return errno == ENOENT;
    struct stat st {};
    if (fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return false;
    UniqueFd dir(vx::platform::openEntry(held.folder.get(), held.name, O_RDONLY | O_DIRECTORY));
    if (!dir.ok() || !emptyBelow(dir.get(), st.st_dev, 0)) return false;
    dir.reset();
    return vx::platform::removeEntryIf(held.folder.get(), held.name, st.st_dev, st.st_ino, true) == 0;
}

}  // namespace

QStringList RemoveEmptiedFolders(const QStringList& Folders) {
    QStringList stayed;
    for (const QString& folder : Folders) {
        QString path = folder;
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
        if (path.isEmpty() || path == QLatin1String("/")) {
            stayed.append(folder);
            continue;
        }
        if (!removeWhenEmptied(QFile::encodeName(path).toStdString())) stayed.append(folder);
    }
    return stayed;
}

}  // namespace vx::filetools
