#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vxtest;

TEST(Sandbox, EnvironmentPointsIntoAFreshPrivateTree) {
    const auto& sb = Sandbox::current();
    ASSERT_FALSE(sb.root().empty());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR", "TMPDIR", "VELLUMTREX_REGISTRY_DIR"}) {
        const char* v = getenv(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(std::string(v).rfind(sb.root(), 0), 0u) << name << "=" << v;
        struct stat st {};
        EXPECT_EQ(stat(v, &st), 0) << name;
    }
    struct stat st {};
    ASSERT_EQ(stat(sb.runtimeDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing a test does reaches the machine's services, preload list or spool.
    for (const char* name : {"VELLUMTREX_SYSTEM_RUN_DIR", "VELLUMTREX_PRELOAD_LIST", "VELLUMTREX_SPOOL_DIR"}) {
        const char* v = getenv(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(std::string(v).rfind(sb.root() + "/", 0), 0u) << name << "=" << v;
    }
}

TEST(Sandbox, IsRemovedAfterTheTestAndEnvironmentRestored) {
    // Simulate one test's life cycle inside this one.
    Sandbox inner;
    const std::string outerHome = getenv("HOME");
    inner.create();
    std::string root = inner.root();
    inner.writeFile("a/b/c.txt", "data");
    EXPECT_NE(std::string(getenv("HOME")), outerHome);
    inner.destroy();
    EXPECT_NE(access(root.c_str(), F_OK), 0);
    EXPECT_EQ(std::string(getenv("HOME")), outerHome);
}

TEST(Images, Ext4ImageMountsAndUnmountsAndShowsWhatWasWritten) {
    VX_SKIP_UNLESS_MOUNT();
    std::string root;
    {
        VolumeImage vol(ImageFs::Ext4, 16 << 20);
        ASSERT_TRUE(vol.ok()) << vol.error();
        ASSERT_TRUE(vol.mounted());
        Sandbox::current().writeFile(vol.mountPoint() + "/f.txt", "VX-MARKER-7f3a");
        ASSERT_TRUE(vol.unmount());
        EXPECT_TRUE(vol.imageContains("VX-MARKER-7f3a"));
        EXPECT_FALSE(vol.imageContains("VX-NOT-THERE-11"));
        root = vol.image();
    }
    EXPECT_NE(access(root.c_str(), F_OK), 0);
}

TEST(Images, SandboxUnmountsWhatATestLeftMounted) {
    VX_SKIP_UNLESS_MOUNT();
    Sandbox inner;
    inner.create();
    std::string point = inner.makeDir("m");
    std::string image = inner.writeFile("i.img", std::string(4 << 20, '\0'));
    ASSERT_EQ(system(("mkfs.ext4 -q -F " + image + " && mount -o loop " + image + " " + point).c_str()), 0);
    std::string root = inner.root();
    inner.destroy();
    EXPECT_NE(access(root.c_str(), F_OK), 0);
}

TEST(Images, NtfsImageMountsThroughNtfs3g) {
    VX_SKIP_UNLESS_NTFS();
    VolumeImage vol(ImageFs::Ntfs, 16 << 20);
    ASSERT_TRUE(vol.ok()) << vol.error();
    Sandbox::current().writeFile(vol.mountPoint() + "/n.txt", "VX-NTFS-MARK-42");
    ASSERT_TRUE(vol.unmount());
    EXPECT_TRUE(vol.imageContains("VX-NTFS-MARK-42"));
}

TEST(Images, FatImagesAreMadeForEachWidth) {
    for (auto [fs, size] : {std::pair{ImageFs::Fat12, 1u << 20}, std::pair{ImageFs::Fat16, 16u << 20},
                            std::pair{ImageFs::Fat32, 64u << 20}}) {
        VolumeImage vol(fs, size);
        ASSERT_TRUE(vol.ok()) << vol.error();
        EXPECT_FALSE(vol.mounted());
    }
}

TEST(Sandbox, ThePowerAndSessionVerbsOfTheManagersAreRefused) {
    const std::string bin = Sandbox::current().root() + "/bin/";
    // Found before the machine's own, by every program a test starts.
    const CommandResult which = runCommand({"sh", "-c", "for t in systemctl loginctl poweroff; do command -v $t; done"});
    EXPECT_EQ(which.output, bin + "systemctl\n" + bin + "loginctl\n" + bin + "poweroff\n");
    // Asked by their sandbox path only: were the refusal to fail, nothing reaches the machine.
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{bin + "systemctl", "poweroff"}, {bin + "systemctl", "--no-block", "reboot"},
          {bin + "loginctl", "terminate-session", "1"}, {bin + "reboot"},
          // The administrator's cleaning never empties the machine's package cache or journal.
          {bin + "apt-get", "clean"}, {bin + "apt-get", "-q", "autoclean"},
          {bin + "journalctl", "--directory=/var/log/journal", "--vacuum-size=100M"}}) {
        const CommandResult r = runCommand(call);
        EXPECT_EQ(r.exitCode, 1) << call[0];
        EXPECT_NE(r.output.find("refused in the test sandbox"), std::string::npos) << r.output;
    }
    // Everything else goes to the real tool where it is installed.
    if (access("/usr/bin/systemctl", X_OK) == 0 || access("/bin/systemctl", X_OK) == 0) {
        const CommandResult version = runCommand({bin + "systemctl", "--version"});
        EXPECT_EQ(version.exitCode, 0) << version.output;
        EXPECT_NE(version.output.find("systemd"), std::string::npos);
    }
}
