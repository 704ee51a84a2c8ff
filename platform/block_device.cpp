#include "platform/block_device.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <libmount/libmount.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <thread>

namespace vx::platform {
namespace {

std::string resolved(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return buf;
    return path;
}

std::string trimmedLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

}  // namespace

RawTarget rawTargetOf(const std::string& path) {
    RawTarget t;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return t;
    if (S_ISBLK(st.st_mode)) {
        t.kind = RawTarget::Kind::BlockDevice;
        t.rdev = st.st_rdev;
    } else if (S_ISREG(st.st_mode)) {
        t.kind = RawTarget::Kind::ImageFile;
        t.fileDev = st.st_dev;
        t.fileIno = st.st_ino;
    } else {
        return t;
    }
    t.path = resolved(path);
    return t;
}

bool carriesFileSystem(const std::string& path) {
    blkid_probe probe = blkid_new_probe_from_filename(path.c_str());
    if (!probe) return false;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_enable_partitions(probe, 1);
    const bool found = blkid_do_safeprobe(probe) == 0;
    blkid_free_probe(probe);
    return found;
}

std::vector<std::string> loopDevicesBackedBy(const RawTarget& image) {
    std::vector<std::string> out;
    if (image.kind != RawTarget::Kind::ImageFile) return out;
    DIR* dir = opendir("/sys/block");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.rfind("loop", 0) != 0) continue;
        std::string backing = trimmedLine("/sys/block/" + name + "/loop/backing_file");
        if (backing.empty()) continue;
        struct stat st {};
        // The backing path may have been renamed or deleted since; compare the file itself.
        if (stat(backing.c_str(), &st) == 0 && st.st_dev == image.fileDev &&
            st.st_ino == image.fileIno)
            out.push_back("/dev/" + name);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

std::string loopSysfsDir(const RawTarget& device) {
    if (device.kind != RawTarget::Kind::BlockDevice) return {};
    return "/sys/dev/block/" + std::to_string(major(device.rdev)) + ":" +
           std::to_string(minor(device.rdev)) + "/loop";
}

}  // namespace

std::vector<RawTarget> partitionsOf(const RawTarget& device) {
    std::vector<RawTarget> out;
    if (device.kind != RawTarget::Kind::BlockDevice) return out;
    const std::string dir = "/sys/dev/block/" + std::to_string(major(device.rdev)) + ":" +
                            std::to_string(minor(device.rdev));
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        if (stat((dir + "/" + name + "/partition").c_str(), &st) != 0) continue;
        RawTarget part = rawTargetOf("/dev/" + name);
        if (part.kind == RawTarget::Kind::BlockDevice) out.push_back(part);
    }
    closedir(d);
    return out;
}

std::vector<RawTarget> holdersOf(const RawTarget& device) {
    std::vector<RawTarget> out;
    if (device.kind != RawTarget::Kind::BlockDevice) return out;
    const std::string dir = "/sys/dev/block/" + std::to_string(major(device.rdev)) + ":" +
                            std::to_string(minor(device.rdev)) + "/holders";
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        // The entry names the holder's kernel name; its device number says which node it is.
        const std::string dev = trimmedLine(dir + "/" + name + "/dev");
        unsigned maj = 0, min = 0;
        RawTarget holder;
        if (sscanf(dev.c_str(), "%u:%u", &maj, &min) == 2) {
            holder.kind = RawTarget::Kind::BlockDevice;
            holder.rdev = makedev(maj, min);
            holder.path = "/dev/" + name;
            out.push_back(holder);
        }
    }
    closedir(d);
    return out;
}

bool loopBackingOf(const RawTarget& device, LoopBacking& out) {
    const std::string dir = loopSysfsDir(device);
    if (dir.empty()) return false;
    out = LoopBacking{};
    out.file = trimmedLine(dir + "/backing_file");
    if (out.file.empty() || out.file[0] != '/') return false;
    out.offset = strtoull(trimmedLine(dir + "/offset").c_str(), nullptr, 10);
    out.sizeLimit = strtoull(trimmedLine(dir + "/sizelimit").c_str(), nullptr, 10);
    out.autoclear = trimmedLine(dir + "/autoclear") == "1";
    return true;
}

bool waitForLoopDetach(const RawTarget& device, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    LoopBacking backing;
    while (loopBackingOf(device, backing)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool mountSourceIs(const std::string& source, const RawTarget& target) {
    if (source.empty() || source[0] != '/') return false;
    struct stat st {};
    if (stat(source.c_str(), &st) != 0) return false;
    if (target.kind == RawTarget::Kind::BlockDevice)
        return S_ISBLK(st.st_mode) && st.st_rdev == target.rdev;
    if (target.kind == RawTarget::Kind::ImageFile)
        return S_ISREG(st.st_mode) && st.st_dev == target.fileDev && st.st_ino == target.fileIno;
    return false;
}

std::vector<std::string> mountPointsOf(const RawTarget& target) {
    std::vector<std::string> out;
    if (target.kind == RawTarget::Kind::None) return out;
    libmnt_table* table = mnt_new_table();
    if (!table) return out;
    if (mnt_table_parse_mtab(table, nullptr) == 0) {
        libmnt_iter* it = mnt_new_iter(MNT_ITER_FORWARD);
        libmnt_fs* fs = nullptr;
        while (it && mnt_table_next_fs(table, it, &fs) == 0) {
            const char* src = mnt_fs_get_srcpath(fs);
            const char* target_ = mnt_fs_get_target(fs);
            if (!src || !target_) continue;
            bool match = mountSourceIs(src, target);
            // A block device mounted through a FUSE daemon shows the device path; the kernel's
            // own mounts give the device number, which catches renamed nodes as well.
            if (!match && target.kind == RawTarget::Kind::BlockDevice)
                match = mnt_fs_get_devno(fs) == target.rdev && target.rdev != 0;
            if (match) out.push_back(target_);
        }
        mnt_free_iter(it);
    }
    mnt_unref_table(table);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string systemUseOf(const RawTarget& target, const std::vector<std::string>& mountPoints) {
    if (target.kind == RawTarget::Kind::None) return {};
    std::vector<dev_t> mountedDevs;
    for (const auto& mp : mountPoints) {
        struct stat st {};
        if (stat(mp.c_str(), &st) == 0) mountedDevs.push_back(st.st_dev);
    }
    auto onTarget = [&](const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return false;
        if (target.kind == RawTarget::Kind::BlockDevice && st.st_dev == target.rdev) return true;
        return std::find(mountedDevs.begin(), mountedDevs.end(), st.st_dev) != mountedDevs.end();
    };
    for (const char* path : {"/", "/boot", "/usr", "/var"})
        if (onTarget(path)) return std::string("der Systemordner ") + path + " liegt darauf";
    if (onTarget("/proc/self/exe")) return "das laufende Programm liegt darauf";
    if (target.kind == RawTarget::Kind::ImageFile) {
        struct stat self {};
        if (stat("/proc/self/exe", &self) == 0 && self.st_dev == target.fileDev &&
            self.st_ino == target.fileIno)
            return "es ist das laufende Programm";
    }
    std::ifstream swaps("/proc/swaps");
    std::string line;
    std::getline(swaps, line);  // header
    while (std::getline(swaps, line)) {
        const std::string raw = line.substr(0, line.find_first_of(" \t"));
        // /proc/swaps escapes blanks in names as \040.
        std::string name;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw.compare(i, 4, "\\040") == 0) {
                name += ' ';
                i += 3;
            } else {
                name += raw[i];
            }
        }
        if (mountSourceIs(name, target) || onTarget(name)) return "der Auslagerungsbereich " + name + " liegt darauf";
    }
    return {};
}

int unmountWithRetries(const std::string& mountPoint, int retries,
                       std::chrono::milliseconds pause) {
    int err = 0;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(pause);
        if (umount2(mountPoint.c_str(), 0) == 0) return 0;
        err = errno;
        // Only a busy volume is worth waiting for; anything else will not change.
        if (err != EBUSY) break;
    }
    return err;
}

uint32_t blockSectorSize(int fd) {
    int sector = 0;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && ioctl(fd, BLKSSZGET, &sector) == 0 &&
        sector > 0)
        return static_cast<uint32_t>(sector);
    return 512;
}

std::optional<uint64_t> rawDeviceLength(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return std::nullopt;
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        if (ioctl(fd, BLKGETSIZE64, &bytes) == 0) return bytes;
        return std::nullopt;
    }
    if (S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
    return std::nullopt;
}

void flushRawDeviceCache(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISBLK(st.st_mode)) {
        fdatasync(fd);
        ioctl(fd, BLKFLSBUF, 0);
    } else {
        fdatasync(fd);
    }
}

}  // namespace vx::platform
