// The free-space wipe on NTFS disks as they are usually mounted (ntfs-3g on a block device): by an
// ordinary user, who cannot read the device, and by root on a mount with uid=/gid=, where every
// file shows the mount's owner. Small deleted files live inside their file records there, so the
// record phase must run; a stopped run leaves nothing of its own behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "tests/support/ntfs_loop_volume.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::NtfsLoopVolume;
using vxtest::ShredCall;

constexpr int kSmallFiles = 300;
constexpr size_t kSmallBytes = 140;

// Small files holding the marker, each inside its own file record, deleted again.
void plantDeletedSmallFiles(const std::string& root, const std::string& marker) {
    const std::string folder = root + "/klein";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    for (int i = 0; i < kSmallFiles; ++i)
        ASSERT_TRUE(vxtest::writeSynced(folder + "/" + std::to_string(i) + ".txt",
                                        vxtest::markerContent(marker, kSmallBytes)));
    sync();
    for (int i = 0; i < kSmallFiles; ++i)
        ASSERT_EQ(unlink((folder + "/" + std::to_string(i) + ".txt").c_str()), 0);
    sync();
}

// What the job left in the root: its folder, or anything but the planted folder.
std::vector<std::string> leftovers(const std::string& root) {
    std::vector<std::string> names;
    if (DIR* d = opendir(root.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != "klein" && name[0] != '$') names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

bool sawRecordPhase(const ShredCall& call) {
    for (const auto& p : call.progress)
        if (p.name.find("Bereinige Dateisystemstruktur(MFT)") != std::string::npos) return true;
    return false;
}

TEST(FreeSpaceNtfs, AnOrdinaryUserLeavesNoSmallDeletedFileOnTheVolume) {
    VX_SKIP_UNLESS_NTFS_LOOP();
    NtfsLoopVolume volume(32 << 20);
    if (!volume.ok()) GTEST_SKIP() << volume.why;
    const std::string marker = vxtest::uniqueMarker();
    plantDeletedSmallFiles(volume.mountPoint, marker);
    ASSERT_TRUE(vxtest::letOthersReach(volume.mountPoint));

    const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
        // The case to show: the user cannot read the device that holds the volume.
        const bool deviceReadable = access(volume.loop.c_str(), R_OK) == 0;
        ShredCall call;
        const int32_t r = call.run(volume.mountPoint, SHRED_METHOD_RANDOM, 1, 1);
        return std::to_string(r) + " " + (deviceReadable ? "readable" : "closed") + " " +
               (sawRecordPhase(call) ? "records" : "no-records") + "\n" + call.errorLines();
    });
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "0 closed records") << run.output;
    EXPECT_TRUE(leftovers(volume.mountPoint).empty()) << leftovers(volume.mountPoint).front();
    ASSERT_TRUE(volume.unmount());
    EXPECT_FALSE(volume.imageContains(marker));
}

// Root on a mount that shows every file as the user's: the folders the job makes are its own
// although they do not show root as their owner.
TEST(FreeSpaceNtfs, RootOnAUidMappedMountWipesAndLeavesNothingBehind) {
    VX_SKIP_UNLESS_NTFS_LOOP();
    NtfsLoopVolume volume(32 << 20, "uid=1000,gid=1000");
    if (!volume.ok()) GTEST_SKIP() << volume.why;
    const std::string marker = vxtest::uniqueMarker();
    plantDeletedSmallFiles(volume.mountPoint, marker);

    ShredCall call;
    EXPECT_EQ(call.run(volume.mountPoint, SHRED_METHOD_RANDOM, 1, 1), SHRED_OK) << call.errorLines();
    EXPECT_TRUE(sawRecordPhase(call));
    EXPECT_TRUE(leftovers(volume.mountPoint).empty()) << leftovers(volume.mountPoint).front();

    // A run stopped in the middle of the fill removes its folder and every filler too.
    ShredCall stopped;
    stopped.onProgress = [](ShredCall&, size_t n) {
        if (n == 3) fnShredderStop(-1);
    };
    EXPECT_EQ(stopped.run(volume.mountPoint, SHRED_METHOD_RANDOM, 1, 1), SHRED_STOPPED);
    EXPECT_TRUE(leftovers(volume.mountPoint).empty()) << leftovers(volume.mountPoint).front();

    ASSERT_TRUE(volume.unmount());
    EXPECT_FALSE(volume.imageContains(marker));
}

}  // namespace
