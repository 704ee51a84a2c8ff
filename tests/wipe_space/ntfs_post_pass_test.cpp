#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::ImageFs;
using vxtest::ShredCall;
using vxtest::VolumeImage;

constexpr uint64_t kMiB = 1048576;

uint64_t freeBytes(const std::string& path) {
    struct statvfs v {};
    statvfs(path.c_str(), &v);
    return uint64_t{v.f_bfree} * v.f_frsize;
}

TEST(NtfsPostPass, WritesNothingOnOtherVolumes) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string file = image.mountPoint() + "/kept.txt";
    ASSERT_TRUE(vxtest::writeSynced(file, "kept"));
    const uint64_t before = freeBytes(image.mountPoint());

    ShredCall call;
    EXPECT_EQ(call.run(file, SHRED_METHOD_DEFAULT, 1, 0, 0, 0, /*postPassOnly=*/1), SHRED_OK);
    EXPECT_TRUE(call.progress.empty());
    EXPECT_EQ(vxtest::readFile(file), "kept");
    EXPECT_EQ(freeBytes(image.mountPoint()), before);
}

TEST(NtfsPostPass, FillsRecordsWipesTheLastMebibyteAndLeavesNothingBehind) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    VolumeImage image(ImageFs::Ntfs, 32 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string file = image.mountPoint() + "/kept.txt";
    ASSERT_TRUE(vxtest::writeSynced(file, "kept"));
    const uint64_t before = freeBytes(image.mountPoint());

    ShredCall call;
    EXPECT_EQ(call.run(file, SHRED_METHOD_RANDOM, 1, 0, 0, 0, /*postPassOnly=*/1), SHRED_OK);

    int smallFiles = 0;
    uint64_t innerFree = 0;
    const std::string recordsCaption = "Bereinige Dateisystemstruktur Laufwerk " + image.mountPoint() + "/";
    for (const auto& p : call.progress) {
        if (p.name == recordsCaption && p.total == 100) ++smallFiles;
        if (innerFree == 0 && p.name.rfind("Freispeicher Laufwerk", 0) == 0) innerFree = p.total;
    }
    EXPECT_EQ(smallFiles, 100);  // two rounds of 50
    // The inner free-space wipe saw only what the reserve left: about 1 MiB.
    EXPECT_GT(innerFree, 0u);
    EXPECT_LE(innerFree, 2 * kMiB);

    EXPECT_EQ(vxtest::readFile(file), "kept");
    struct stat st {};
    EXPECT_NE(lstat((image.mountPoint() + "/SHUGTEMP").c_str(), &st), 0);
    EXPECT_NE(lstat((image.mountPoint() + "/~SUMER.TMP").c_str(), &st), 0);
    // Everything taken is given back (the file table may have grown by a few records).
    EXPECT_GE(freeBytes(image.mountPoint()) + kMiB, before);
}

// The pass's own free-space wipe fails when its data cannot be synced; the pass does not call
// itself done then.
TEST(NtfsPostPass, AFailedSyncIsNotReportedAsSuccess) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    VolumeImage image(ImageFs::Ntfs, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string file = image.mountPoint() + "/kept.txt";
    ASSERT_TRUE(vxtest::writeSynced(file, "kept"));
    struct SyncFailure {
        SyncFailure() { vx::platform::failSyncsForTesting(EIO); }
        ~SyncFailure() { vx::platform::failSyncsForTesting(0); }
    };
    ShredCall call;
    {
        SyncFailure failing;
        EXPECT_EQ(call.run(file, SHRED_METHOD_RANDOM, 1, 0, 0, 0, /*postPassOnly=*/1), SHRED_FAILED);
    }
    bool told = false;
    for (const auto& e : call.errors)
        if (e.kind == 1 && e.text.find(vx::platform::errorText(EIO)) != std::string::npos) told = true;
    EXPECT_TRUE(told) << call.errorLines();
    struct stat st {};
    EXPECT_NE(lstat((image.mountPoint() + "/~SUMER.TMP").c_str(), &st), 0);
    EXPECT_EQ(vxtest::readFile(file), "kept");
}

}  // namespace
