// Which wipe method 3 runs for a path, and what it answers where there is none.
#include <gtest/gtest.h>

#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/include/Rirozere.h"

namespace {

TEST(DeletedNamesDispatch, MethodThreeTakesPrecedenceOverTheOtherJobs) {
    if (!vxtest::haveProgram("mcopy")) GTEST_SKIP() << "mtools missing";
    vxtest::ScopedEnv skipCheck{"MTOOLS_SKIP_CHECK", "1"};
    vxtest::VolumeImage image(vxtest::ImageFs::Fat16, 32u << 20, false);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string local = vxtest::Sandbox::current().writeFile("x.txt", "x");
    ASSERT_EQ(vxtest::runCommand({"mcopy", "-i", image.image(), local, "::/QZXWVUTS.TXT"}).exitCode, 0);
    ASSERT_EQ(vxtest::runCommand({"mdel", "-i", image.image(), "::/QZXWVUTS.TXT"}).exitCode, 0);
    ASSERT_TRUE(image.imageContains("ZXWVUTS"));
    vxtest::ShredCall call;
    // FreeSpace, ClusterTips and PostPassOnly are all set: only the name wipe runs.
    EXPECT_EQ(call.run(image.image(), SHRED_METHOD_DELETED_NAMES, 1, 1, 1, 0, 1), SHRED_OK);
    EXPECT_FALSE(image.imageContains("ZXWVUTS"));
}

TEST(DeletedNamesDispatch, VolumesWithoutDeletedEntriesToClearGiveMinusOne) {
    const auto& box = vxtest::Sandbox::current();
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(box.tmpDir() + "/gibt/es/nicht", SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    // An image file without any file system stands for nothing: its own volume is asked.
    const std::string blank = box.writeFile("leer.img", std::string(1 << 20, '\0'));
    EXPECT_EQ(call.run(blank, SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    EXPECT_EQ(vxtest::readFile(blank), std::string(1 << 20, '\0'));

    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage ext4(vxtest::ImageFs::Ext4, 16u << 20);
    ASSERT_TRUE(ext4.ok()) << ext4.error();
    vxtest::ShredCall onExt4;
    EXPECT_EQ(onExt4.run(ext4.mountPoint(), SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    // The caller learns why nothing was cleared.
    ASSERT_EQ(onExt4.errors.size(), 1u);
    EXPECT_EQ(onExt4.errors[0].kind, 1);
    EXPECT_NE(onExt4.errors[0].text.find(ext4.mountPoint()), std::string::npos);
}

}  // namespace
