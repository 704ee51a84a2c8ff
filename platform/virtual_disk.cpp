#include "platform/virtual_disk.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace vx::platform {

namespace {

std::string lowerTrimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    s.erase(0, start);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return lowerTrimmed(line);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool isVirtualDisk(const std::string& diskDir) {
    const std::string name = diskDir.substr(diskDir.find_last_of('/') + 1);
    // virtio-blk and Xen's front end name their disks themselves.
    if (startsWith(name, "vd") || startsWith(name, "xvd")) return true;

    // The bus the disk hangs on: virtio-scsi, Xen's vbd, Hyper-V's VMBus.
    char buf[PATH_MAX];
    if (realpath((diskDir + "/device").c_str(), buf)) {
        const std::string bus = lowerTrimmed(buf);
        for (const char* mark : {"/virtio", "/vmbus", "/xen", "/vbd-"})
            if (bus.find(mark) != std::string::npos) return true;
    }

    // SCSI and ATA disks emulated by a hypervisor name it in their vendor or model.
    const std::string vendor = firstLine(diskDir + "/device/vendor");
    const std::string model = firstLine(diskDir + "/device/model");
    for (const char* maker : {"qemu", "vbox", "vmware", "msft", "xen", "red hat", "bochs"})
        if (startsWith(vendor, maker) || startsWith(model, maker)) return true;
    for (const char* product : {"virtual disk", "virtual hd", "harddisk virtual", "virtio"})
        if (model.find(product) != std::string::npos) return true;
    return false;
}

}  // namespace vx::platform
