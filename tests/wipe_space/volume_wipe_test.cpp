#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/block_device.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::ImageFs;
using vxtest::ShredCall;
using vxtest::VolumeImage;

constexpr uint64_t kImageSize = 8 << 20;

bool isMounted(const std::string& mountPoint) {
    struct stat here {}, parent {};
    return stat(mountPoint.c_str(), &here) == 0 &&
           stat((mountPoint + "/..").c_str(), &parent) == 0 && here.st_dev != parent.st_dev;
}

// An unmounted ext4 image that held a file with the marker.
struct MarkedImage {
    std::string marker = vxtest::uniqueMarker();
    VolumeImage image{ImageFs::Ext4, kImageSize};
    bool prepare() {
        if (!image.ok()) return false;
        if (!vxtest::writeSynced(image.mountPoint() + "/secret.txt",
                                 vxtest::markerContent(marker, 300000)))
            return false;
        return image.unmount() && image.imageContains(marker);
    }
};

// Every byte of the file is `value`.
bool filledWith(const std::string& path, unsigned char value) {
    const std::string data = vxtest::readFile(path);
    if (data.empty()) return false;
    for (char c : data)
        if (static_cast<unsigned char>(c) != value) return false;
    return true;
}

struct MethodCase {
    int32_t code;
    int fill;  // the byte the last pass leaves everywhere, or -1 for random data
};

TEST(VolumeWipe, OverwritesAnUnmountedImageWithTheMethod) {
    VX_SKIP_UNLESS_MOUNT();
    const MethodCase cases[] = {{800, -1}, {801, -1}, {802, -1}, {901, 0xAA}};
    for (const auto& c : cases) {
        MarkedImage m;
        ASSERT_TRUE(m.prepare()) << m.image.error();
        ShredCall call;
        EXPECT_EQ(call.run(m.image.image(), c.code), SHRED_OK) << c.code;
        EXPECT_FALSE(m.image.imageContains(m.marker)) << c.code;
        EXPECT_FALSE(vx::platform::carriesFileSystem(m.image.image())) << c.code;
        if (c.fill >= 0) {
            EXPECT_TRUE(filledWith(m.image.image(), static_cast<unsigned char>(c.fill)));
        }
        ASSERT_FALSE(call.progress.empty());
        EXPECT_EQ(call.progress.front().total, kImageSize);
        EXPECT_EQ(call.progress.back().done, kImageSize);
        EXPECT_EQ(call.progress.back().percent, 100u);
    }
}

TEST(VolumeWipe, UnmountsAMountedVolumeAndWipesItsDevice) {
    VX_SKIP_UNLESS_MOUNT();
    MarkedImage m;
    ASSERT_TRUE(m.prepare()) << m.image.error();
    const std::string mountPoint = vxtest::Sandbox::current().makeDir("own-mount");
    ASSERT_EQ(vxtest::runCommand({"mount", "-o", "loop", m.image.image(), mountPoint}).exitCode, 0);
    ASSERT_TRUE(isMounted(mountPoint));

    ShredCall call;
    EXPECT_EQ(call.run(mountPoint + "/", 801), SHRED_OK);
    EXPECT_FALSE(isMounted(mountPoint));
    EXPECT_FALSE(m.image.imageContains(m.marker));
}

TEST(VolumeWipe, WaitsForTheDaemonOfAnNtfsMountBeforeWriting) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    VolumeImage image(ImageFs::Ntfs, kImageSize, /*mount=*/false);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string mountPoint = vxtest::Sandbox::current().makeDir("ntfs-mount");
    ASSERT_EQ(vxtest::runCommand({"ntfs-3g", image.image(), mountPoint}).exitCode, 0);
    const std::string marker = vxtest::uniqueMarker();
    ASSERT_TRUE(vxtest::writeSynced(mountPoint + "/secret.txt", vxtest::markerContent(marker, 200000)));

    ShredCall call;
    EXPECT_EQ(call.run(mountPoint, 901), SHRED_OK);
    EXPECT_FALSE(isMounted(mountPoint));
    EXPECT_FALSE(image.imageContains(marker));
    EXPECT_TRUE(filledWith(image.image(), 0xAA));
}

TEST(VolumeWipe, WipesALoopDevice) {
    VX_SKIP_UNLESS_MOUNT();
    MarkedImage m;
    ASSERT_TRUE(m.prepare()) << m.image.error();
    auto attach = vxtest::runCommand({"losetup", "--find", "--show", m.image.image()});
    if (attach.exitCode != 0) GTEST_SKIP() << "no loop device: " << attach.output;
    std::string device = attach.output.substr(0, attach.output.find('\n'));

    // While another holder has the device exclusively, it is not written.
    const int holder = open(device.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ShredCall held;
    EXPECT_EQ(held.run(device, 901), -103);
    close(holder);
    EXPECT_TRUE(m.image.imageContains(m.marker));

    ShredCall call;
    EXPECT_EQ(call.run(device, 901), SHRED_OK);
    vxtest::runCommand({"losetup", "-d", device});
    EXPECT_FALSE(m.image.imageContains(m.marker));
    EXPECT_TRUE(filledWith(m.image.image(), 0xAA));
}

// The same bytes mounted through a second loop device are the same volume: that mount goes first.
TEST(VolumeWipe, UnmountsTheVolumeWhereAnotherLoopDeviceShowsIt) {
    VX_SKIP_UNLESS_MOUNT();
    MarkedImage m;
    ASSERT_TRUE(m.prepare()) << m.image.error();
    auto attach = vxtest::runCommand({"losetup", "--find", "--show", m.image.image()});
    if (attach.exitCode != 0) GTEST_SKIP() << "no loop device: " << attach.output;
    const std::string device = attach.output.substr(0, attach.output.find('\n'));
    auto second = vxtest::runCommand({"losetup", "--find", "--show", m.image.image()});
    const std::string sibling = second.output.substr(0, second.output.find('\n'));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    ASSERT_NE(sibling, device);
    const std::string mountPoint = vxtest::Sandbox::current().makeDir("sibling-mount");
    ASSERT_EQ(vxtest::runCommand({"mount", sibling, mountPoint}).exitCode, 0);
    ASSERT_TRUE(isMounted(mountPoint));

    ShredCall call;
    EXPECT_EQ(call.run(device, 901), SHRED_OK);
    const bool stillMounted = isMounted(mountPoint);
    if (stillMounted) umount2(mountPoint.c_str(), 0);
    vxtest::runCommand({"losetup", "-d", sibling});
    vxtest::runCommand({"losetup", "-d", device});
    EXPECT_FALSE(stillMounted);
    EXPECT_FALSE(m.image.imageContains(m.marker));
}

TEST(VolumeWipe, StopsOnRequest) {
    VX_SKIP_UNLESS_MOUNT();
    MarkedImage m;
    ASSERT_TRUE(m.prepare()) << m.image.error();
    ShredCall call;
    call.onProgress = [](ShredCall&, size_t n) {
        if (n == 3) fnShredderStop(-1);
    };
    EXPECT_EQ(call.run(m.image.image(), 800), SHRED_STOPPED);
    EXPECT_LT(call.progress.back().done, kImageSize);
}

// A sync that fails leaves the passes in the device cache, maybe never on the medium: the wipe
// is then a failed write, whether the sync came between passes or after the last one.
TEST(VolumeWipe, AFailedSyncIsAFailedWrite) {
    VX_SKIP_UNLESS_MOUNT();
    struct SyncFailure {
        SyncFailure() { vx::platform::failSyncsForTesting(EIO); }
        ~SyncFailure() { vx::platform::failSyncsForTesting(0); }
    };
    for (const int32_t code : {801, 800}) {
        MarkedImage m;
        ASSERT_TRUE(m.prepare()) << m.image.error();
        ShredCall call;
        {
            SyncFailure failing;
            EXPECT_EQ(call.run(m.image.image(), code), SHRED_VOLUME_WRITE) << code;
        }
        bool told = false;
        for (const auto& e : call.errors)
            if (e.kind == 1 && e.text.find(vx::platform::errorText(EIO)) != std::string::npos) told = true;
        EXPECT_TRUE(told) << code << ": " << call.errorLines();
    }
}

TEST(VolumeWipe, RefusesWithoutAdministratorRights) {
    const std::string file = vxtest::Sandbox::current().writeFile("img.bin", "data");
    vx::platform::setAdministratorForTesting(false);
    ShredCall call;
    const int32_t result = call.run(file, 800);
    vx::platform::setAdministratorForTesting(std::nullopt);
    EXPECT_EQ(result, SHRED_NOT_ADMIN);
    EXPECT_TRUE(call.progress.empty());
    EXPECT_EQ(vxtest::readFile(file), "data");
}

TEST(VolumeWipe, RefusesTheSystemVolumeBeforeUnmountingAnything) {
    VX_SKIP_UNLESS_ROOT();
    ShredCall call;
    EXPECT_EQ(call.run("/", 801), -100);
    ASSERT_EQ(call.errors.size(), 1u);
    EXPECT_EQ(call.errors[0].kind, 1);
    EXPECT_EQ(call.errors[0].code, -100);
    EXPECT_NE(call.errors[0].text.find("liegt darauf"), std::string::npos) << call.errors[0].text;
    EXPECT_TRUE(call.progress.empty());

    // A plain file names the volume it lies on, not itself: that volume is refused or unknown,
    // and the file stays as it was.
    const std::string file = vxtest::Sandbox::current().writeFile("plain.bin", "plain data");
    ShredCall plain;
    const int32_t r = plain.run(file, 801);
    EXPECT_TRUE(r == -100 || r == -99) << r;
    EXPECT_EQ(vxtest::readFile(file), "plain data");

    ShredCall missing;
    EXPECT_EQ(missing.run("/no/such/volume/anywhere", 801), -99);
}

TEST(VolumeWipe, ABusyVolumeIsNotUnmountedAndNotWritten) {
    VX_SKIP_UNLESS_MOUNT();
    MarkedImage m;
    ASSERT_TRUE(m.prepare()) << m.image.error();
    const std::string mountPoint = vxtest::Sandbox::current().makeDir("busy-mount");
    ASSERT_EQ(vxtest::runCommand({"mount", "-o", "loop", m.image.image(), mountPoint}).exitCode, 0);
    int busy = open((mountPoint + "/secret.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);

    ShredCall call;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call.run(mountPoint, 801), -101);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_TRUE(isMounted(mountPoint));
    close(busy);
    ASSERT_EQ(umount2(mountPoint.c_str(), 0), 0);
    EXPECT_TRUE(m.image.imageContains(m.marker));
}

}  // namespace
