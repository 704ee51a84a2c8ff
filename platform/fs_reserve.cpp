#include "platform/fs_reserve.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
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

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The record is believed only when it is a plain file of ours holding a count: the state folder
// may lie among a user's files, and the value goes into a kernel setting.
bool readRecord(const std::string& path, std::string& value) {
    const int fd = openNoFollow(path, O_RDONLY);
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

// Written beside and renamed into place, each step on the medium before the next: a record that
// exists always holds a whole value, also after a crash. No link is followed on the way.
bool writeRecord(const std::string& path, const std::string& value) {
    const std::string folder = folderOf(path);
    if (int error = makeFolders(folderOf(folder), 0755); error != 0 || (error = makeFolders(folder, 0700)) != 0) {
        errno = error;
        return false;
    }
    const std::string text = value + "\n";
    SaveOptions options;
    options.newFileMode = 0600;
    const int error = saveFile(path, text.data(), text.size(), options);
    errno = error;
    return error == 0;
}

bool removeRecord(const std::string& path) {
    HeldEntry entry;
    if (!holdEntry(path, entry)) return errno == ENOENT;
    if (::unlinkat(entry.folder.get(), entry.name.c_str(), 0) != 0 && errno != ENOENT) return false;
    const int error = vx::platform::syncFolder(entry.folder.get());
    errno = error;
    return error == 0;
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
