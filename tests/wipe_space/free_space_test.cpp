#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::ImageFs;
using vxtest::ShredCall;
using vxtest::VolumeImage;

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Writes files of several sizes that hold the marker in every block, then deletes them.
void plantDeletedMarkers(const std::string& folder, const std::string& marker) {
    const size_t sizes[] = {3000, 70000, 1 << 20, 3 << 20};
    int n = 0;
    for (size_t size : sizes) {
        const std::string path = folder + "/secret" + std::to_string(n++) + ".txt";
        ASSERT_TRUE(vxtest::writeSynced(path, vxtest::markerContent(marker, size)));
    }
    sync();
    for (int i = 0; i < n; ++i) ASSERT_EQ(unlink((folder + "/secret" + std::to_string(i) + ".txt").c_str()), 0);
    sync();
}

bool anyCaptionContains(const ShredCall& call, const std::string& part) {
    for (const auto& p : call.progress)
        if (p.name.find(part) != std::string::npos) return true;
    return false;
}

TEST(FreeSpaceWipe, LeavesNoDeletedDataOnAnExt4Volume) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 64 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = vxtest::uniqueMarker();
    const std::string kept = vxtest::uniqueMarker();
    ASSERT_TRUE(vxtest::writeSynced(image.mountPoint() + "/kept.txt", kept));
    plantDeletedMarkers(image.mountPoint(), marker);

    ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint() + "/kept.txt", SHRED_METHOD_RANDOM, 1, /*freeSpace=*/1,
                       /*clusterTips=*/1),
              SHRED_OK);
    EXPECT_TRUE(anyCaptionContains(call, "Freispeicher Laufwerk " + image.mountPoint() + "/"));
    EXPECT_FALSE(anyCaptionContains(call, "(MFT)"));
    for (const auto& e : call.errors) EXPECT_NE(e.kind, 1) << e.text;
    EXPECT_FALSE(exists(image.mountPoint() + "/~SUMER.TMP"));
    EXPECT_EQ(vxtest::readFile(image.mountPoint() + "/kept.txt"), kept);

    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
    EXPECT_TRUE(image.imageContains(kept));
}

TEST(FreeSpaceWipe, FastModeWritesTheFillersForReal) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 32 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = vxtest::uniqueMarker();
    plantDeletedMarkers(image.mountPoint(), marker);

    ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_FAST_RANDOM, 1, 1), SHRED_OK);
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

TEST(FreeSpaceWipe, StopDuringTheFillStillRemovesTheFolder) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 64 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    ShredCall call;
    call.onProgress = [](ShredCall&, size_t n) {
        if (n == 5) fnShredderStop(-1);
    };
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DEFAULT, 1, 1), SHRED_STOPPED);
    EXPECT_FALSE(exists(image.mountPoint() + "/~SUMER.TMP"));
    EXPECT_TRUE(anyCaptionContains(call, "Beseitige temporäre Dateien Laufwerk"));
}

TEST(FreeSpaceWipe, PathsOffALocalVolumeAreRefused) {
    for (const std::string path : {"relative/folder", "\\\\server\\share\\x", ""}) {
        ShredCall call;
        const int32_t r = call.run(path, SHRED_METHOD_DEFAULT, 1, 1);
        if (path.empty())
            EXPECT_EQ(r, SHRED_FAILED);
        else
            EXPECT_EQ(r, SHRED_NO_LOCAL_VOLUME) << path;
        EXPECT_TRUE(call.progress.empty());
    }
}

TEST(FreeSpaceWipe, RunsTheRecordPhaseOnNtfsAndLeavesNoDeletedData) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    VolumeImage image(ImageFs::Ntfs, 48 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = vxtest::uniqueMarker();
    plantDeletedMarkers(image.mountPoint(), marker);

    ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_RANDOM, 1, 1), SHRED_OK);
    EXPECT_TRUE(anyCaptionContains(call, "Bereinige Dateisystemstruktur(MFT) Laufwerk"));
    EXPECT_FALSE(exists(image.mountPoint() + "/~SUMER.TMP"));
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

}  // namespace
