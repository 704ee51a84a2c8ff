// The volume lock of a mounted volume: remounted read-only for the rewrite and given back as it
// was. This kernel mounts no FAT, so an ext4 image stands in: the remount is the same call.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "wipe/fat_volume.h"

namespace {

// The per-mount options and the file system's own (superblock) options of a mount point.
struct MountOptions {
    std::string mount, super;
};

MountOptions optionsOf(const std::string& mountPoint) {
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, options;
        fields >> id >> parent >> devno >> root >> point >> options;
        if (point != mountPoint) continue;
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream rest(line.substr(dash + 3));
        std::string type, source, super;
        rest >> type >> source >> super;
        return {options, super};
    }
    return {};
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool canCreate(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    unlink(path.c_str());
    return true;
}

TEST(RemountLock, TheFileSystemItselfIsReadOnlyAndComesBackAsItWas) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string mp = image.mountPoint();
    const MountOptions before = optionsOf(mp);
    ASSERT_TRUE(startsWith(before.super, "rw")) << before.super;
    ASSERT_NE(before.mount.find("relatime"), std::string::npos) << before.mount;

    unsigned long restore = 0;
    ASSERT_TRUE(vx::wipe::RemountReadOnly(mp, restore));
    const MountOptions locked = optionsOf(mp);
    // Not only this mount point: the file system (its superblock) must be read-only, or it could
    // still write its own directory sectors behind the rewrite.
    EXPECT_TRUE(startsWith(locked.super, "ro")) << locked.super;
    EXPECT_TRUE(startsWith(locked.mount, "ro")) << locked.mount;
    EXPECT_FALSE(canCreate(mp + "/neu"));

    vx::wipe::RemountAsBefore(mp, restore);
    const MountOptions after = optionsOf(mp);
    EXPECT_EQ(after.mount, before.mount);
    EXPECT_EQ(after.super, before.super);
    EXPECT_TRUE(canCreate(mp + "/neu"));
}

// A read-only bind mount of a file system that is writable through its other mount: the path
// looks read-only, but the file system is not, so this is no lock and nothing may be written.
TEST(RemountLock, AReadOnlyBindMountOfAWritableFileSystemIsNoLock) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string bind = vxtest::Sandbox::current().makeDir("bind");
    ASSERT_EQ(vxtest::runCommand({"mount", "--bind", image.mountPoint(), bind}).exitCode, 0);
    struct Unmount {
        std::string dir;
        ~Unmount() { vxtest::runCommand({"umount", dir}); }
    } unmount{bind};
    ASSERT_EQ(vxtest::runCommand({"mount", "-o", "remount,bind,ro", bind}).exitCode, 0);
    ASSERT_TRUE(startsWith(optionsOf(bind).mount, "ro"));
    ASSERT_TRUE(startsWith(optionsOf(bind).super, "rw"));

    unsigned long restore = 0;
    EXPECT_FALSE(vx::wipe::RemountReadOnly(bind, restore));
    EXPECT_TRUE(startsWith(optionsOf(image.mountPoint()).super, "rw"));
    EXPECT_TRUE(canCreate(image.mountPoint() + "/neu"));

    // A file system that really is read-only counts as locked, and stays read-only afterwards.
    ASSERT_TRUE(vx::wipe::RemountReadOnly(image.mountPoint(), restore));
    unsigned long again = 0;
    EXPECT_TRUE(vx::wipe::RemountReadOnly(image.mountPoint(), again));
    vx::wipe::RemountAsBefore(image.mountPoint(), again);
    EXPECT_TRUE(startsWith(optionsOf(image.mountPoint()).super, "ro"));
    vx::wipe::RemountAsBefore(image.mountPoint(), restore);
    EXPECT_TRUE(startsWith(optionsOf(image.mountPoint()).super, "rw"));
}

TEST(RemountLock, AVolumeInUseForWritingIsNotLocked) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string mp = image.mountPoint();
    const int writer = open((mp + "/offen").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    unlink((mp + "/offen").c_str());  // open and unlinked: the remount must wait for it
    unsigned long restore = 0;
    EXPECT_FALSE(vx::wipe::RemountReadOnly(mp, restore));
    EXPECT_TRUE(startsWith(optionsOf(mp).super, "rw"));
    close(writer);
}

}  // namespace
