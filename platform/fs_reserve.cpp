#include "platform/fs_reserve.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/files.h"

namespace vx::platform {
namespace {

bool readSetting(const std::string& path, std::string& value) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[64];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    value.assign(buf, static_cast<size_t>(n));
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return !value.empty();
}

bool writeSetting(const std::string& path, const std::string& value) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    const int err = errno;
    close(fd);
    errno = err;
    return ok;
}

bool isCount(const std::string& text) {
    return !text.empty() && text.size() < 21 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Makes every missing folder of `path`; the last one private.
bool makeFolders(const std::string& path) {
    for (size_t at = 1; at != std::string::npos;) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), at == std::string::npos ? 0700 : 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The record is believed only when it is a plain file of ours holding a count: the state folder
// may lie among a user's files, and the value goes into a kernel setting.
bool readRecord(const std::string& path, std::string& value) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char buf[32];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
        n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0) return false;
    value.assign(buf, static_cast<size_t>(n));
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return isCount(value);
}

bool syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = syncAll(fd) == 0;
    const int err = errno;
    close(fd);
    errno = err;
    return ok;
}

// Written beside and renamed into place, each step on the medium before the next: a record that
// exists always holds a whole value, also after a crash.
bool writeRecord(const std::string& path, const std::string& value) {
    const std::string folder = folderOf(path);
    if (!makeFolders(folder)) return false;
    const std::string temp = path + ".neu";
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = value + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              syncAll(fd) == 0;
    int err = errno;
    close(fd);
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0 && syncFolder(folder);
    if (!ok) {
        err = errno;
        unlink(temp.c_str());
    }
    errno = err;
    return ok;
}

bool removeRecord(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return syncFolder(folderOf(path));
}

std::string recordName(dev_t device, const std::string& volumeId) {
    std::string key;
    for (char c : volumeId)
        if (isalnum(static_cast<unsigned char>(c)) || c == '-') key += c;
    if (key.empty())
        key = "dev-" + std::to_string(major(device)) + "-" + std::to_string(minor(device));
    return "ext4-reserve-" + key;
}

}  // namespace

bool syncVolume(const std::string& path, int* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && syncFileSystem(fd) == 0;
    const int err = errno;
    if (fd >= 0) close(fd);
    if (error) *error = ok ? 0 : err;
    return ok;
}

std::string suiteStateFolder() {
    const char* state = getenv("XDG_STATE_HOME");
    if (state && *state == '/') return std::string(state) + "/vellumtrex";
    if (geteuid() == 0) return "/var/lib/vellumtrex";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.local/state/vellumtrex";
}

ReservedClustersLift::ReservedClustersLift(dev_t device, const std::string& volumeId) {
    if (device == 0 || geteuid() != 0) return;
    // ext4 names its sysfs folder after the kernel's name of the block device (sda1, dm-0, loop0).
    std::string link = "/sys/dev/block/" + std::to_string(major(device)) + ":" +
                       std::to_string(minor(device));
    char buf[PATH_MAX];
    if (!realpath(link.c_str(), buf)) return;
    std::string kernelName = buf;
    kernelName = kernelName.substr(kernelName.rfind('/') + 1);
    setting_ = "/sys/fs/ext4/" + kernelName + "/reserved_clusters";
    std::string current;
    if (!readSetting(setting_, current)) return;
    record_ = suiteStateFolder() + "/" + recordName(device, volumeId);

    // A record means a run was killed while the pool was lowered: what the volume shows now is
    // that run's zero, not the value to go back to.
    std::string recorded;
    if (readRecord(record_, recorded)) {
        oldValue_ = recorded;
    } else {
        if (current == "0") return;
        if (!writeRecord(record_, current)) {
            error_ = errno;
            return;
        }
        oldValue_ = current;
    }
    if (oldValue_ == "0") {
        removeRecord(record_);
        return;
    }
    if (current != "0" && !writeSetting(setting_, "0")) {
        error_ = errno;
        // The pool is as it was; only the record of a lift that did not happen goes.
        if (recorded.empty()) removeRecord(record_);
        return;
    }
    lifted_ = true;
}

ReservedClustersLift::~ReservedClustersLift() { restore(); }

bool ReservedClustersLift::restore() {
    if (!lifted_) return true;
    lifted_ = false;
    if (!writeSetting(setting_, oldValue_)) {
        error_ = errno;
        return false;
    }
    if (!removeRecord(record_)) error_ = errno;
    return true;
}

}  // namespace vx::platform
