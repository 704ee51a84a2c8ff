#include "platform/fs_reserve.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <string>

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
    close(fd);
    return ok;
}

}  // namespace

bool syncVolume(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = syncfs(fd) == 0;
    close(fd);
    return ok;
}

ReservedClustersLift::ReservedClustersLift(dev_t device) {
    if (device == 0 || geteuid() != 0) return;
    // ext4 names its sysfs folder after the kernel's name of the block device (sda1, dm-0, loop0).
    std::string link = "/sys/dev/block/" + std::to_string(major(device)) + ":" +
                       std::to_string(minor(device));
    char buf[PATH_MAX];
    if (!realpath(link.c_str(), buf)) return;
    std::string kernelName = buf;
    kernelName = kernelName.substr(kernelName.rfind('/') + 1);
    setting_ = "/sys/fs/ext4/" + kernelName + "/reserved_clusters";
    if (!readSetting(setting_, oldValue_)) return;
    if (oldValue_ == "0") return;
    lifted_ = writeSetting(setting_, "0");
}

ReservedClustersLift::~ReservedClustersLift() { restore(); }

void ReservedClustersLift::restore() {
    if (!lifted_) return;
    writeSetting(setting_, oldValue_);
    lifted_ = false;
}

}  // namespace vx::platform
