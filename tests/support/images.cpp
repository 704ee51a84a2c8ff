#include "tests/support/images.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/sandbox.h"

namespace vxtest {
namespace {

int g_counter = 0;

bool fileHeldOpen(const std::string& path) {
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool held = false;
    while (dirent* p = readdir(proc)) {
        if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
        std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = opendir(fdDir.c_str());
        if (!fds) continue;
        while (dirent* f = readdir(fds)) {
            struct stat st {};
            if (f->d_name[0] != '.' && stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 &&
                st.st_dev == target.st_dev && st.st_ino == target.st_ino)
                held = true;
        }
        closedir(fds);
        if (held) break;
    }
    closedir(proc);
    return held;
}

std::string mkfsError(const char* what, const CommandResult& r) {
    return std::string(what) + " failed (" + std::to_string(r.exitCode) + "): " + r.output;
}

}  // namespace

VolumeImage::VolumeImage(ImageFs fs, uint64_t bytes, bool mountIt, const std::string& label)
    : fs_(fs) {
    dir_ = Sandbox::current().makeDir("vol" + std::to_string(++g_counter));
    image_ = dir_ + "/volume.img";
    int fd = open(image_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        error_ = "cannot create the image file";
        if (fd >= 0) close(fd);
        return;
    }
    close(fd);

    CommandResult r;
    switch (fs) {
        case ImageFs::Ext4:
            r = runCommand({"mkfs.ext4", "-q", "-F", "-L", label, image_});
            if (r.exitCode != 0) error_ = mkfsError("mkfs.ext4", r);
            break;
        case ImageFs::Ntfs:
            r = runCommand({"mkntfs", "-F", "-Q", "-q", "-L", label, image_});
            if (r.exitCode != 0) error_ = mkfsError("mkntfs", r);
            break;
        case ImageFs::Fat12:
        case ImageFs::Fat16:
        case ImageFs::Fat32: {
            const char* bits = fs == ImageFs::Fat12 ? "12" : fs == ImageFs::Fat16 ? "16" : "32";
            r = runCommand({"mkfs.vfat", "-F", bits, "-n", label, image_});
            if (r.exitCode != 0) error_ = mkfsError("mkfs.vfat", r);
            mountIt = false;
            break;
        }
    }
    if (ok() && mountIt) mount();
}

bool VolumeImage::mount() {
    if (mounted_) return true;
    mountPoint_ = dir_ + "/mnt";
    mkdir(mountPoint_.c_str(), 0755);
    CommandResult r;
    if (fs_ == ImageFs::Ext4)
        r = runCommand({"mount", "-o", "loop", image_, mountPoint_});
    else if (fs_ == ImageFs::Ntfs)
        r = runCommand({"ntfs-3g", image_, mountPoint_});
    else
        r.output = "FAT images are not mounted here";
    if (r.exitCode != 0) {
        error_ = "mount failed: " + r.output;
        mountPoint_.clear();
        return false;
    }
    mounted_ = true;
    return true;
}

bool VolumeImage::unmount() {
    if (!mounted_) return true;
    sync();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (umount2(mountPoint_.c_str(), 0) == 0 ||
            runCommand({"umount", mountPoint_}).exitCode == 0) {
            mounted_ = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (mounted_) return false;
    if (fs_ == ImageFs::Ntfs) {
        // ntfs-3g on an image file is a plain FUSE mount: umount returns before the daemon has
        // flushed and closed the image, so wait until no process holds it open.
        for (int attempt = 0; attempt < 100 && fileHeldOpen(image_); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    mountPoint_.clear();
    return true;
}

VolumeImage::~VolumeImage() {
    unmount();
    unlink(image_.c_str());
    rmdir((dir_ + "/mnt").c_str());
    rmdir(dir_.c_str());
}

bool VolumeImage::imageContains(const std::string& needle) const {
    return fileContains(image_, needle);
}

bool fileContains(const std::string& path, const std::string& needle) {
    if (needle.empty()) return true;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t chunk = 4 << 20;
    std::vector<char> buf(chunk + needle.size());
    size_t carry = 0;
    bool found = false;
    for (;;) {
        ssize_t n = read(fd, buf.data() + carry, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size_t have = carry + static_cast<size_t>(n);
        std::string_view view(buf.data(), have);
        if (view.find(needle) != std::string_view::npos) {
            found = true;
            break;
        }
        carry = std::min(needle.size() - 1, have);
        std::copy(buf.data() + have - carry, buf.data() + have, buf.data());
    }
    close(fd);
    return found;
}

bool canMountNtfs(std::string* why) {
    static std::once_flag once;
    static bool ok = false;
    static std::string reason;
    std::call_once(once, [] {
        if (!canMount(&reason)) return;
        if (!haveProgram("mkntfs") || !haveProgram("ntfs-3g")) {
            reason = "mkntfs or ntfs-3g missing";
            return;
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            reason = "/dev/fuse not usable";
            return;
        }
        ok = true;
    });
    if (why) *why = reason;
    return ok;
}

bool canMountFuseFat(std::string* why) {
    const char* missing = !haveProgram("fusefat")          ? "the program fusefat is missing"
                          : !haveProgram("mkfs.vfat")      ? "the program mkfs.vfat is missing"
                          : access("/dev/fuse", R_OK | W_OK) ? "/dev/fuse cannot be opened"
                                                             : nullptr;
    if (missing && why) *why = missing;
    return !missing;
}

namespace {
// A folder of its own below the sandbox, so that several mounts in one test never meet.
std::string uniqueDir(const std::string& prefix) {
    std::string path = Sandbox::current().tmpDir() + "/" + prefix + "-XXXXXX";
    return mkdtemp(path.data()) ? path : std::string();
}
}  // namespace

FuseFatMount::FuseFatMount() {
    image_ = uniqueDir("fusefat-image") + "/fat.img";
    const int fd = ::open(image_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ftruncate(fd, 8 << 20) == 0;
    if (fd >= 0) ::close(fd);
    if (!sized || runCommand({"mkfs.vfat", image_}).exitCode != 0) {
        error_ = "cannot make the image";
        return;
    }
    mount("rw+");
}

FuseFatMount::FuseFatMount(const std::string& image, const std::string& options) : image_(image) { mount(options); }

void FuseFatMount::mount(const std::string& options) {
    mountPoint_ = uniqueDir("fusefat-mnt");
    const CommandResult r = runCommand({"fusefat", "-o", options, image_, mountPoint_});
    if (r.exitCode != 0) error_ = "fusefat: " + r.output;
    mounted_ = r.exitCode == 0;
}

bool FuseFatMount::unmount() {
    for (int i = 0; mounted_ && i < 50; ++i) {
        if (runCommand({"umount", mountPoint_}).exitCode == 0) mounted_ = false;
        else usleep(100000);
    }
    return !mounted_;
}

FuseFatMount::~FuseFatMount() { unmount(); }

}  // namespace vxtest
