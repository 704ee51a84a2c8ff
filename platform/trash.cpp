#include "platform/trash.h"

#include "platform/percent_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/shell_folders.h"
#include "platform/volumes.h"

namespace vx::platform {
namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return withoutTrailingSlashes(path);
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return withoutTrailingSlashes(std::string(buffer) + "/" + path);
}

// Whose Trash this is: an elevated run works for the user who started it, whose Trash must stay
// theirs to open and empty.
uid_t trashOwner() { return geteuid() == 0 ? invokingUserId() : geteuid(); }

// A Trash held open: its files/ and info/ folders as they were checked. Every later step is taken
// through these, so a folder swapped for a link meanwhile (in a user's space, where an elevated
// run may work) sends nothing anywhere else.
struct HeldTrash {
    UniqueFd files, info;
};

// The folder `name` below the held folder (made with 0700 when missing, and then given to the
// Trash's owner): a folder, no link, belonging to the Trash's owner. Invalid otherwise.
UniqueFd ownPrivateDirAt(int parentFd, const std::string& name) {
    const bool made = mkdirat(parentFd, name.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) return UniqueFd();
    UniqueFd dir(openEntry(parentFd, name, O_PATH | O_DIRECTORY));
    if (!dir.ok()) return dir;
    if (made) giveFdToInvokingUser(dir.get());
    struct stat st {};
    if (fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != trashOwner()) return UniqueFd();
    return dir;
}

bool trashDirUsable(const std::string& trash, dev_t device, HeldTrash& held) {
    HeldEntry entry;
    if (!holdEntry(trash, entry)) return false;
    UniqueFd top = ownPrivateDirAt(entry.folder.get(), entry.name);
    if (!top.ok()) return false;
    held.files = ownPrivateDirAt(top.get(), "files");
    held.info = ownPrivateDirAt(top.get(), "info");
    struct stat st {};
    return held.files.ok() && held.info.ok() && fstat(held.files.get(), &st) == 0 && st.st_dev == device;
}

// The Trash for a path on `device`, and the prefix its records drop from "Path" (empty: absolute).
bool findTrash(const std::string& path, dev_t device, std::string& trash, std::string& topdir,
               HeldTrash& held) {
    const std::string home = homeTrashPath();
    const std::string dataHome = home.substr(0, home.rfind('/'));
    if (!dataHome.empty() && makeFolders(dataHome, 0700, giveFdToInvokingUser) == 0) {
        UniqueFd data(openNoFollow(dataHome, O_PATH | O_DIRECTORY));
        struct stat st {};
        if (data.ok() && fstat(data.get(), &st) == 0 && st.st_dev == device) {
            trash = home;
            topdir.clear();
            return trashDirUsable(trash, device, held);
        }
    }
    std::string root = driveRootOf(path);
    if (root.empty()) return false;
    root = withoutTrailingSlashes(root);
    const std::string uid = std::to_string(trashOwner());
    const std::string base = root == "/" ? "" : root;

    // An administrator's shared $topdir/.Trash: sticky, no link; each user keeps a folder in it.
    const std::string shared = base + "/.Trash";
    UniqueFd sharedDir(openNoFollow(shared, O_PATH | O_DIRECTORY));
    struct stat st {};
    if (sharedDir.ok() && fstat(sharedDir.get(), &st) == 0 && (st.st_mode & S_ISVTX) &&
        trashDirUsable(entryPath(sharedDir.get(), uid), device, held)) {
        trash = shared + "/" + uid;
        topdir = root;
        return true;
    }
    const std::string own = base + "/.Trash-" + uid;
    if (trashDirUsable(own, device, held)) {
        trash = own;
        topdir = root;
        return true;
    }
    return false;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string homeTrashPath() {
    const std::string dataHome = locationPath(FolderLocation::DataHome);
    return dataHome.empty() ? std::string() : dataHome + "/Trash";
}

std::string trashInfoEncodePath(const std::string& path) { return percentEncode(path, "-._~/"); }

std::string trashInfoDecodePath(const std::string& value) { return percentDecode(value); }

TrashOutcome moveToTrash(const std::string& givenPath) {
    TrashOutcome outcome;
    const std::string path = absolutePath(givenPath);
    // The item is reached with no link followed on the way, and moved from the folder held here.
    HeldEntry item;
    struct stat st {};
    if (path.empty() || !holdEntry(path, item) ||
        fstatat(item.folder.get(), item.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        outcome.error = TrashError::NotFound;
        outcome.sysError = errno;
        return outcome;
    }
    std::string trash, topdir;
    HeldTrash held;
    if (!findTrash(path, st.st_dev, trash, topdir, held)) {
        outcome.error = TrashError::NoTrashOnVolume;
        return outcome;
    }
    // Neither a volume's root nor a Trash (or anything holding one) goes into the Trash.
    const std::string root = withoutTrailingSlashes(driveRootOf(path));
    if (path == "/" || path == root || trash == path || trash.rfind(path + "/", 0) == 0 ||
        path.rfind(trash + "/", 0) == 0) {
        outcome.error = TrashError::Refused;
        return outcome;
    }

    std::string recorded = path;
    if (!topdir.empty() && topdir != "/" && path.rfind(topdir + "/", 0) == 0)
        recorded = path.substr(topdir.size() + 1);
    const std::string info = "[Trash Info]\nPath=" + trashInfoEncodePath(recorded) +
                             "\nDeletionDate=" + deletionDate() + "\n";

    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();

    const int infoDir = held.info.get(), filesDir = held.files.get();
    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + extension;
        const std::string infoName = candidate + ".trashinfo";
        // The record is created exclusively first: it reserves the name against other programs.
        const int fd = openEntry(infoDir, infoName, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            outcome.error = TrashError::Failed;
            outcome.sysError = errno;
            return outcome;
        }
        struct stat existing {};
        if (fstatat(filesDir, candidate.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            close(fd);
            unlinkat(infoDir, infoName.c_str(), 0);
            continue;
        }
        const bool written = writeAll(fd, info) && syncAll(fd) == 0;
        const int writeError = errno;
        giveFdToInvokingUser(fd);
        close(fd);
        if (!written) {
            unlinkat(infoDir, infoName.c_str(), 0);
            outcome.error = TrashError::Failed;
            outcome.sysError = writeError;
            return outcome;
        }
        if (const int renameError = renameEntryNoReplace(item.folder.get(), item.name, filesDir, candidate);
            renameError != 0) {
            unlinkat(infoDir, infoName.c_str(), 0);
            if (renameError == EEXIST) continue;  // the name was taken meanwhile
            outcome.error = TrashError::Failed;
            outcome.sysError = renameError;
            return outcome;
        }
        outcome.trashedPath = trash + "/files/" + candidate;
        outcome.infoPath = trash + "/info/" + infoName;
        return outcome;
    }
    outcome.error = TrashError::Failed;
    outcome.sysError = EEXIST;
    return outcome;
}

}  // namespace vx::platform
