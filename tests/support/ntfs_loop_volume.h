#pragma once
// An NTFS volume as a removable disk shows up: an image on a loop device, mounted through ntfs-3g
// (a "fuseblk" mount), optionally with uid=/gid= so that every file shows that owner. An ordinary
// user can use the mount but cannot read the device. Taken down again at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

namespace vxtest {

struct NtfsLoopVolume {
    std::string image, loop, mountPoint, why;

    NtfsLoopVolume(uint64_t bytes, const std::string& options = {}) {
        static int serial = 0;
        const auto& box = Sandbox::current();
        const std::string dir = box.makeDir("ntfsloop" + std::to_string(serial++));
        image = dir + "/volume.img";
        mountPoint = dir + "/mnt";
        mkdir(mountPoint.c_str(), 0755);
        const int fd = ::open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes)) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) { why = "cannot make the image"; return; }
        if (auto r = runCommand({"mkntfs", "-F", "-Q", "-q", "-L", "VXTEST", image}); r.exitCode != 0) {
            why = "mkntfs: " + r.output;
            return;
        }
        auto attach = runCommand({"losetup", "--find", "--show", image});
        if (attach.exitCode != 0) { why = "losetup: " + attach.output; return; }
        loop = attach.output.substr(0, attach.output.find('\n'));
        std::vector<std::string> mount{"ntfs-3g"};
        if (!options.empty()) mount.insert(mount.end(), {"-o", options});
        mount.insert(mount.end(), {loop, mountPoint});
        if (auto r = runCommand(mount); r.exitCode != 0) why = "ntfs-3g: " + r.output;
        else mounted = true;
    }
    ~NtfsLoopVolume() {
        unmount();
        if (!loop.empty()) runCommand({"losetup", "-d", loop});
        unlink(image.c_str());
    }
    bool ok() const { return why.empty(); }

    // Unmounts and waits until the daemon has let go of the device, so the image shows the truth.
    bool unmount() {
        if (!mounted) return true;
        sync();
        for (int attempt = 0; attempt < 50 && mounted; ++attempt) {
            if (runCommand({"umount", mountPoint}).exitCode == 0) mounted = false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int attempt = 0; attempt < 100 && !mounted; ++attempt) {
            if (runCommand({"fuser", "-s", loop}).exitCode != 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !mounted;
    }
    bool imageContains(const std::string& needle) const { return fileContains(image, needle); }

private:
    bool mounted = false;
};

// NTFS on a loop device needs root, losetup, mkntfs, ntfs-3g and /dev/fuse.
#define VX_SKIP_UNLESS_NTFS_LOOP()                                                            \
    do {                                                                                      \
        VX_SKIP_UNLESS_MOUNT();                                                               \
        VX_SKIP_UNLESS_NTFS();                                                                \
        if (!::vxtest::haveProgram("losetup")) GTEST_SKIP() << "losetup missing";             \
    } while (0)

}  // namespace vxtest
