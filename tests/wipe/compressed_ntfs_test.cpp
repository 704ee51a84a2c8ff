// A compressed file on an NTFS volume mounted by ntfs-3g: its clusters hold transformed data that
// no write through the file reaches. Whoever runs the shred, the file goes with one behaviour:
// deleted, the caller told that nothing was overwritten, and why.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ntfs_loop_volume.h"
#include "tests/support/other_user.h"
#include "tests/wipe/wipe_test_support.h"

namespace {

// NTFS attribute bits as ntfs-3g shows them, big-endian in "system.ntfs_attrib_be": new files
// of a compressed folder are compressed.
bool makeCompressedFolder(const std::string& path) {
    const unsigned char attributes[4] = {0, 0, 0x08, 0x10};  // compressed | directory
    return mkdir(path.c_str(), 0777) == 0 &&
           setxattr(path.c_str(), "system.ntfs_attrib_be", attributes, sizeof attributes, 0) == 0;
}

bool isCompressed(const std::string& path) {
    unsigned char attributes[4] = {};
    return getxattr(path.c_str(), "system.ntfs_attrib_be", attributes, sizeof attributes) == 4 &&
           (attributes[2] & 0x08);
}

}  // namespace

TEST(CompressedNtfsFile, IsDeletedWithoutOverwriteAndSaysSoForRootAndForAUser) {
    VX_SKIP_UNLESS_NTFS_LOOP();
    vxtest::NtfsLoopVolume volume(64ull << 20, "compression");
    ASSERT_TRUE(volume.ok()) << volume.why;
    ASSERT_TRUE(vxtest::letOthersReach(volume.mountPoint));
    const std::string folder = volume.mountPoint + "/komprimiert";
    ASSERT_TRUE(makeCompressedFolder(folder));
    for (const bool asUser : {false, true}) {
        const std::string path = folder + (asUser ? "/user.txt" : "/root.txt");
        ASSERT_TRUE(vxtest::writeSynced(path, vxtest::markerContent(vxtest::uniqueMarker(), 100000)));
        if (!isCompressed(path)) GTEST_SKIP() << "this ntfs-3g does not compress new files";
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        auto shred = [&] {
            vxtest::ShredCall call;
            const int32_t result = call.run(path, 206);
            return std::to_string(result) + "\n" + call.errorLines();
        };
        const std::string report = asUser ? vxtest::runAsUser(vxtest::kNobody, shred).output : shred();
        SCOPED_TRACE(asUser ? "as a user" : "as root");
        EXPECT_EQ(report.substr(0, report.find('\n')), "-1") << report;
        EXPECT_NE(report.find("konnten nicht überschrieben werden"), std::string::npos) << report;
        EXPECT_NE(report.find("ohne Überschreiben gelöscht"), std::string::npos) << report;
        EXPECT_NE(access(path.c_str(), F_OK), 0) << report;
    }
}
