// A process that shreds one file after another: what it keeps between calls (volume facts, the
// buffers of each call) must never cost a file its overwrite.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/volume_facts.h"

namespace {

// Many small files, one library call each, in one process: no marker is left on the medium, also
// not in the slack of a file's last block.
TEST(ManyFiles, TwoThousandSmallFilesShreddedOneByOneLeaveNoMarker) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string dir = image.mountPoint() + "/viele";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    // One marker for all files, so that one pass over the image finds any of them.
    const std::string marker = vxtest::uniqueMarker();
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i) {
        const size_t size = 100 + static_cast<size_t>(i * 977) % 12000;  // mostly not whole blocks
        ASSERT_TRUE(vxtest::writeSynced(dir + "/m" + std::to_string(i), vxtest::markerContent(marker, size)));
    }
    ASSERT_TRUE(image.imageContains(marker)) << "the test must see the markers first";

    for (int i = 0; i < kFiles; ++i) {
        vxtest::ShredCall call;
        // Methods alternate so that the buffers of one call never serve the next with another pattern.
        const int32_t method = i % 3 == 0 ? 0 : (i % 3 == 1 ? SHRED_METHOD_RANDOM : 101);
        ASSERT_EQ(call.run(dir + "/m" + std::to_string(i), method), 0) << i << "\n" << call.errorLines();
    }
    EXPECT_EQ(rmdir(dir.c_str()), 0) << "every file is gone";
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

// Volume facts kept between calls are dropped when the mount table changes: a remount, or another
// medium at the same mount point (here even on the same loop device number), is seen anew.
TEST(ManyFiles, VolumeFactsFollowRemountsAndReplacedMedia) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage first(vxtest::ImageFs::Ext4, 16ull << 20);
    ASSERT_TRUE(first.ok()) << first.error();
    vxtest::VolumeImage second(vxtest::ImageFs::Ext4, 24ull << 20, false);
    ASSERT_TRUE(second.ok()) << second.error();
    const std::string point = first.mountPoint();

    vx::platform::Volume v;
    ASSERT_TRUE(vx::wipe::VolumeFactsOf(point, v));
    EXPECT_FALSE(v.readOnly);
    EXPECT_EQ(v.fileSystemKind, vx::platform::FsExt);

    ASSERT_EQ(vxtest::runCommand({"mount", "-o", "remount,ro", point}).exitCode, 0);
    ASSERT_TRUE(vx::wipe::VolumeFactsOf(point, v));
    EXPECT_TRUE(v.readOnly) << "a remount was not seen";
    ASSERT_EQ(vxtest::runCommand({"mount", "-o", "remount,rw", point}).exitCode, 0);
    ASSERT_TRUE(vx::wipe::VolumeFactsOf(point, v));
    EXPECT_FALSE(v.readOnly);
    const std::string firstSource = v.source;

    // The second medium on the same mount point, read-only so that its facts differ.
    ASSERT_TRUE(first.unmount());
    const auto mounted = vxtest::runCommand({"mount", "-o", "loop,ro", second.image(), point});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.output;
    struct Unmount {
        std::string point;
        ~Unmount() { umount2(point.c_str(), 0); }
    } unmount{point};
    ASSERT_TRUE(vx::wipe::VolumeFactsOf(point, v));
    EXPECT_TRUE(v.readOnly) << "the facts of the first medium (" << firstSource << ") were kept";
    uint64_t total = 0, free = 0, available = 0;
    ASSERT_TRUE(vx::platform::querySpace(point, total, free, available));
    EXPECT_GT(total, 16ull << 20) << "the second, larger medium is mounted";
}

}  // namespace
