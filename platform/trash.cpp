#include "platform/trash.h"

#include "platform/percent_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/file_rename.h"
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

// A folder that exists (made with 0700 when missing), is no symbolic link and belongs to the
// Trash's owner.
bool ownPrivateDir(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0)
        giveToInvokingUser(path);
    else if (errno != EEXIST)
        return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == trashOwner();
}

bool trashDirUsable(const std::string& trash, dev_t device) {
    if (!ownPrivateDir(trash) || !ownPrivateDir(trash + "/files") ||
        !ownPrivateDir(trash + "/info"))
        return false;
    struct stat st {};
    return stat((trash + "/files").c_str(), &st) == 0 && st.st_dev == device;
}

bool makeDirs(const std::string& path) {
    std::string partial;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            partial = path.substr(0, pos);
            if (mkdir(partial.c_str(), 0700) == 0)
                giveToInvokingUser(partial);
            else if (errno != EEXIST)
                return false;
        }
    }
    return true;
}

// The Trash for a path on `device`, and the prefix its records drop from "Path" (empty: absolute).
bool findTrash(const std::string& path, dev_t device, std::string& trash, std::string& topdir) {
    const std::string home = homeTrashPath();
    const std::string dataHome = home.substr(0, home.rfind('/'));
    if (!dataHome.empty() && makeDirs(dataHome)) {
        struct stat st {};
        if (stat(dataHome.c_str(), &st) == 0 && st.st_dev == device) {
            trash = home;
            topdir.clear();
            return trashDirUsable(trash, device);
        }
    }
    std::string root = driveRootOf(path);
    if (root.empty()) return false;
    root = withoutTrailingSlashes(root);
    const std::string uid = std::to_string(trashOwner());
    const std::string base = root == "/" ? "" : root;

    // An administrator's shared $topdir/.Trash: sticky, no link; each user keeps a folder in it.
    const std::string shared = base + "/.Trash";
    struct stat st {};
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        trashDirUsable(shared + "/" + uid, device)) {
        trash = shared + "/" + uid;
        topdir = root;
        return true;
    }
    const std::string own = base + "/.Trash-" + uid;
    if (trashDirUsable(own, device)) {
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

TrashOutcome moveToTrash(const std::string& givenPath) {
    TrashOutcome outcome;
    const std::string path = absolutePath(givenPath);
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0) {
        outcome.error = TrashError::NotFound;
        outcome.sysError = errno;
        return outcome;
    }
    std::string trash, topdir;
    if (!findTrash(path, st.st_dev, trash, topdir)) {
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

    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? name : stem + "." + std::to_string(n) + extension;
        const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        const std::string filesPath = trash + "/files/" + candidate;
        // The record is created exclusively first: it reserves the name against other programs.
        const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            outcome.error = TrashError::Failed;
            outcome.sysError = errno;
            return outcome;
        }
        struct stat existing {};
        if (lstat(filesPath.c_str(), &existing) == 0) {
            close(fd);
            unlink(infoPath.c_str());
            continue;
        }
        const bool written = writeAll(fd, info) && fsync(fd) == 0;
        const int writeError = errno;
        close(fd);
        giveToInvokingUser(infoPath);
        if (!written) {
            unlink(infoPath.c_str());
            outcome.error = TrashError::Failed;
            outcome.sysError = writeError;
            return outcome;
        }
        if (const int renameError = renameNoReplace(path, filesPath); renameError != 0) {
            unlink(infoPath.c_str());
            if (renameError == EEXIST) continue;  // the name was taken meanwhile
            outcome.error = TrashError::Failed;
            outcome.sysError = renameError;
            return outcome;
        }
        outcome.trashedPath = filesPath;
        outcome.infoPath = infoPath;
        return outcome;
    }
    outcome.error = TrashError::Failed;
    outcome.sysError = EEXIST;
    return outcome;
}

}  // namespace vx::platform
