// What each pass of a shred leaves on the medium, read from the image at the file's own blocks:
// every pass is complete there and synced before the next begins, and every random pass is a
// stream of its own, no 4 KiB block twice.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/extents.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/pass_patterns.h"
#include "tests/wipe/recording_target.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/engine.h"

namespace {

constexpr size_t kBlock = 4096;

// The seam: every fdatasync of this test program passes here. While a watch is set, a sync of the
// watched file takes a copy of the file's blocks as the image holds them.
struct SyncWatch {
    dev_t device = 0;
    ino_t inode = 0;
    std::string image;
    std::vector<vx::platform::Extent> extents;
    std::vector<std::string> snapshots;  // one per sync of the file, the extents in file order
};
SyncWatch* g_watch = nullptr;

std::string readExtentsOfImage(const SyncWatch& w) {
    std::string bytes;
    const int fd = open(w.image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    for (const auto& e : w.extents) {
        std::string piece(e.length, '\0');
        if (pread(fd, piece.data(), piece.size(), static_cast<off_t>(e.physical)) != static_cast<ssize_t>(piece.size()))
            piece.clear();
        bytes += piece;
    }
    close(fd);
    return bytes;
}

}  // namespace

extern "C" int fdatasync(int fd) {
    using Real = int (*)(int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
    const int result = real(fd);
    struct stat st {};
    if (g_watch && result == 0 && fstat(fd, &st) == 0 && st.st_dev == g_watch->device &&
        st.st_ino == g_watch->inode)
        g_watch->snapshots.push_back(readExtentsOfImage(*g_watch));
    return result;
}

using vxtest::expectedPasses;
using vxtest::patternOf;

TEST(PassesOnTheMedium, EachPassIsSyncedWholeAndEveryRandomPassIsAFreshStream) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 96ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();

    struct Case {
        int32_t method;
        uint32_t repeat;
        size_t size;
    } cases[] = {
        {1, 1, 6u << 20},    // one pass: nothing to sync before the delete's commit
        {1, 3, 3u << 20},    // a repetition is a pass of its own
        {0, 1, 6u << 20},    {100, 1, 3u << 20}, {101, 1, 1u << 20},
        {205, 1, 5u << 20},  {206, 2, 3u << 20}, {2, 1, 1u << 20},
        {0, 1, 10000},       // a file of a few blocks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + " repeat " + std::to_string(c.repeat) + ", " +
                     std::to_string(c.size) + " bytes");
        const std::string marker = vxtest::uniqueMarker();
        const std::string path = image.mountPoint() + "/akte.bin";
        ASSERT_TRUE(vxtest::writeSynced(path, vxtest::markerContent(marker, c.size)));

        SyncWatch watch;
        watch.image = image.image();
        {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            struct stat st {};
            ASSERT_EQ(fstat(fd, &st), 0);
            watch.device = st.st_dev;
            watch.inode = st.st_ino;
            ASSERT_EQ(vx::platform::readExtents(fd, 0, 1024, watch.extents), vx::platform::ExtentStatus::Ok);
            close(fd);
        }
        uint64_t mapped = 0;
        for (const auto& e : watch.extents) mapped += e.length;
        ASSERT_GE(mapped, c.size);

        vxtest::ShredCall call;
        g_watch = &watch;
        const int32_t result = call.run(path, c.method, static_cast<int32_t>(c.repeat));
        g_watch = nullptr;
        ASSERT_EQ(result, 0) << call.errorLines();

        // Every pass but the last synced once, the last one left to the delete's commit: what the
        // image holds after the shred.
        ASSERT_TRUE(image.unmount());
        watch.snapshots.push_back(readExtentsOfImage(watch));
        const std::vector<std::string> expected = expectedPasses(c.method, c.repeat);
        ASSERT_EQ(watch.snapshots.size(), expected.size());

        const size_t unit = vx::wipe::BlockSizeFor(c.method);
        std::set<std::string> randomBlocks;
        size_t repeats = 0;
        std::string firstRepeat;
        for (size_t pass = 0; pass < expected.size(); ++pass) {
            const std::string& bytes = watch.snapshots[pass];
            ASSERT_EQ(bytes.size(), mapped);
            EXPECT_EQ(patternOf(bytes, unit), expected[pass]) << "pass " << pass;
            EXPECT_EQ(bytes.find(marker), std::string::npos) << "pass " << pass << " left old data";
            if (expected[pass] != "random") continue;
            for (size_t at = 0; at + kBlock <= bytes.size(); at += kBlock)
                if (!randomBlocks.insert(bytes.substr(at, kBlock)).second && repeats++ == 0)
                    firstRepeat = "pass " + std::to_string(pass) + " at " + std::to_string(at);
        }
        EXPECT_EQ(repeats, 0u) << "blocks of random passes repeat, the first: " << firstRepeat;
        EXPECT_FALSE(image.imageContains(marker));
        ASSERT_TRUE(image.mount());
    }
}
