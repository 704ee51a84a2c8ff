// What each pass of the free-space, cluster-tip and whole-volume wipes leaves on the medium, read
// from the image at every sync: a multi-pass method puts each pass on the medium whole before the
// next one goes over the same blocks, every random pass is a stream of its own (no 4 KiB block
// twice), and the old data is nowhere on the image afterwards.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/extents.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/pass_patterns.h"
#include "tests/wipe/recording_target.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/engine.h"
#include "wipe/include/Rirozere.h"
#include "wipe/volume_wipe.h"

namespace {

// Called after every successful fdatasync of this test program while set.
std::function<void(int fd)> g_onSync;

}  // namespace

extern "C" int fdatasync(int fd) {
    using Real = int (*)(int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fdatasync"));
    const int result = real(fd);
    if (result == 0 && g_onSync) g_onSync(fd);
    return result;
}

namespace {

using vxtest::expectedPasses;
using vxtest::ImageFs;
using vxtest::patternOf;
using vxtest::ShredCall;
using vxtest::VolumeImage;

constexpr size_t kBlock = 4096;

struct SyncHook {
    explicit SyncHook(std::function<void(int)> f) { g_onSync = std::move(f); }
    ~SyncHook() { g_onSync = nullptr; }
};

std::string readImage(const std::string& image, uint64_t offset, uint64_t length) {
    std::string bytes(length, '\0');
    const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    close(fd);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// The 4 KiB blocks of all random passes seen so far; a block seen twice is no fresh stream.
struct RandomBlocks {
    std::unordered_set<size_t> seen;
    size_t repeats = 0;
    std::string first;
    void add(const std::string& bytes, const std::string& where) {
        for (size_t at = 0; at + kBlock <= bytes.size(); at += kBlock)
            if (!seen.insert(std::hash<std::string_view>{}(std::string_view(bytes).substr(at, kBlock))).second &&
                repeats++ == 0)
                first = where + " at " + std::to_string(at);
    }
};

std::string caseName(int32_t method, uint32_t repeat) {
    return "method " + std::to_string(method) + " repeat " + std::to_string(repeat);
}

}  // namespace

// The image is written pass by pass in spans: at each sync between passes the span just written
// holds that pass whole. The ext4 image of 80 MiB has two spans.
TEST(PassesOnTheMedium, AWholeVolumeGetsEachPassSyncedBeforeTheNext) {
    VX_SKIP_UNLESS_MOUNT();
    struct Case {
        ImageFs fs;
        uint64_t size;
        int32_t method;
        uint32_t repeat;
    } cases[] = {
        {ImageFs::Ext4, 16ull << 20, 0, 1},
        {ImageFs::Fat16, 16ull << 20, 2, 1},
        {ImageFs::Ext4, 80ull << 20, 1, 2},
        {ImageFs::Fat32, 40ull << 20, 101, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(caseName(c.method, c.repeat) + ", " + std::to_string(c.size) + " bytes");
        VolumeImage image(c.fs, c.size);
        ASSERT_TRUE(image.ok()) << image.error();
        const std::string marker = vxtest::uniqueMarker();
        if (image.mounted()) {
            ASSERT_TRUE(vxtest::writeSynced(image.mountPoint() + "/akte.bin", vxtest::markerContent(marker, 3u << 20)));
            ASSERT_TRUE(image.unmount());
        } else {
            // FAT images are not mounted here: the old data goes straight into the image.
            const int fd = open(image.image().c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const std::string old = vxtest::markerContent(marker, 1u << 20);
            ASSERT_EQ(pwrite(fd, old.data(), old.size(), 4 << 20), static_cast<ssize_t>(old.size()));
            close(fd);
        }
        ASSERT_TRUE(image.imageContains(marker));
        struct stat imageStat {};
        ASSERT_EQ(stat(image.image().c_str(), &imageStat), 0);

        const std::vector<std::string> expected = expectedPasses(c.method, c.repeat);
        const uint64_t span = vx::wipe::kVolumePassSpan;
        const uint64_t spans = (c.size + span - 1) / span;
        const uint64_t between = expected.size() - 1;
        const size_t unit = vx::wipe::BlockSizeFor(c.method);
        std::vector<std::string> seen;  // the written span's pattern at each sync between passes
        size_t finalSyncs = 0;
        RandomBlocks random;
        int32_t result = 0;
        ShredCall call;
        {
            SyncHook hook([&](int fd) {
                struct stat st {};
                if (fstat(fd, &st) != 0 || st.st_dev != imageStat.st_dev || st.st_ino != imageStat.st_ino) return;
                const size_t k = seen.size();
                if (k >= spans * between) {
                    ++finalSyncs;
                    return;
                }
                const uint64_t start = k / between * span;
                const size_t pass = k % between;
                const std::string bytes = readImage(image.image(), start, std::min(span, c.size - start));
                seen.push_back(patternOf(bytes, unit));
                if (expected[pass] == "random") random.add(bytes, "pass " + std::to_string(pass));
            });
            result = call.run(image.image(), 800 + c.method, static_cast<int32_t>(c.repeat));
        }
        ASSERT_EQ(result, SHRED_OK) << call.errorLines();
        ASSERT_EQ(seen.size(), spans * between);
        EXPECT_GE(finalSyncs, 1u);
        for (size_t k = 0; k < seen.size(); ++k)
            EXPECT_EQ(seen[k], expected[k % between]) << "span " << k / between << " pass " << k % between;
        for (uint64_t start = 0; start < c.size; start += span) {
            const std::string bytes = readImage(image.image(), start, std::min(span, c.size - start));
            EXPECT_EQ(patternOf(bytes, unit), expected.back()) << "span at " << start;
            if (expected.back() == "random") random.add(bytes, "last pass");
        }
        EXPECT_EQ(random.repeats, 0u) << "blocks of random passes repeat, the first: " << random.first;
        EXPECT_FALSE(image.imageContains(marker));
        EXPECT_EQ(call.progress.back().done, c.size);
    }
}

// Each filler gets its passes one after the other over all of it, a sync after each but the last
// (the last filler, written through, also after the last); the sync's copy of the filler's blocks
// holds that pass.
TEST(PassesOnTheMedium, FreeSpaceFillersGetEachPassSyncedBeforeTheNext) {
    VX_SKIP_UNLESS_MOUNT();
    struct Case {
        int32_t method;
        uint32_t repeat;
    } cases[] = {{0, 1}, {1, 2}, {206, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(caseName(c.method, c.repeat));
        VolumeImage image(ImageFs::Ext4, 32ull << 20);
        ASSERT_TRUE(image.ok()) << image.error();
        const std::string marker = vxtest::uniqueMarker();
        const std::string old = image.mountPoint() + "/alt.bin";
        ASSERT_TRUE(vxtest::writeSynced(old, vxtest::markerContent(marker, 8u << 20)));
        ASSERT_EQ(unlink(old.c_str()), 0);
        sync();
        struct stat volumeStat {};
        ASSERT_EQ(stat(image.mountPoint().c_str(), &volumeStat), 0);

        const std::vector<std::string> expected = expectedPasses(c.method, c.repeat);
        const size_t unit = vx::wipe::BlockSizeFor(c.method);
        std::map<ino_t, std::vector<std::string>> fillers;  // each sync's pattern of the filler
        RandomBlocks random;
        int32_t result = 0;
        ShredCall call;
        {
            SyncHook hook([&](int fd) {
                struct stat st {};
                if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != volumeStat.st_dev) return;
                std::vector<vx::platform::Extent> extents;
                if (vx::platform::readExtents(fd, 0, 4096, extents) != vx::platform::ExtentStatus::Ok ||
                    extents.empty())
                    return;
                std::string bytes;
                for (const auto& e : extents) bytes += readImage(image.image(), e.physical, e.length);
                auto& syncs = fillers[st.st_ino];
                syncs.push_back(patternOf(bytes, unit));
                const size_t pass = syncs.size() - 1;
                if (pass < expected.size() && expected[pass] == "random")
                    random.add(bytes, "filler " + std::to_string(st.st_ino) + " pass " + std::to_string(pass));
            });
            result = call.run(image.mountPoint(), c.method, static_cast<int32_t>(c.repeat), /*freeSpace=*/1);
        }
        ASSERT_EQ(result, SHRED_OK) << call.errorLines();
        ASSERT_FALSE(fillers.empty());
        size_t synced = 0;
        for (const auto& [inode, syncs] : fillers) {
            // passes − 1 syncs between the passes; one more where the filler is written through
            EXPECT_TRUE(syncs.size() == expected.size() - 1 || syncs.size() == expected.size())
                << "filler " << inode << ": " << syncs.size() << " syncs";
            for (size_t k = 0; k < syncs.size() && k < expected.size(); ++k)
                EXPECT_EQ(syncs[k], expected[k]) << "filler " << inode << " pass " << k;
            if (syncs.size() >= expected.size() - 1) ++synced;
        }
        EXPECT_EQ(synced, fillers.size());
        EXPECT_EQ(random.repeats, 0u) << "blocks of random passes repeat, the first: " << random.first;
        ASSERT_TRUE(image.unmount());
        EXPECT_FALSE(image.imageContains(marker));
    }
}

// A tip gets its passes one after the other, each synced: the copy of the slack at every sync of
// the file holds the pass just written, and the remnant planted there is gone.
TEST(PassesOnTheMedium, ClusterTipsGetEachPassSyncedBeforeTheNext) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 16ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    struct Planted {
        std::string path;
        uint64_t size;
        uint64_t slack = 0, slackLength = 0;
        ino_t inode = 0;
    };
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &vfs), 0);
    const uint64_t unit = vfs.f_bsize;
    std::vector<Planted> files{{image.mountPoint() + "/a", 1}, {image.mountPoint() + "/b", unit + 900},
                               {image.mountPoint() + "/c", 3 * unit + 7}};
    for (auto& f : files) {
        ASSERT_TRUE(vxtest::writeSynced(f.path, std::string(f.size, 'k')));
        const int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<vx::platform::Extent> extents;
        ASSERT_EQ(vx::platform::readExtents(fd, 0, 64, extents), vx::platform::ExtentStatus::Ok);
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        close(fd);
        ASSERT_FALSE(extents.empty());
        const auto& last = extents.back();
        const uint64_t tail = f.size % unit;
        f.slack = last.physical + (f.size - tail - last.logical) + tail;
        f.slackLength = unit - tail;
        f.inode = st.st_ino;
    }
    const std::string remnant = vxtest::uniqueMarker();
    ASSERT_TRUE(image.unmount());
    {
        const int fd = open(image.image().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (const auto& f : files)
            ASSERT_EQ(pwrite(fd, remnant.data(), remnant.size(), static_cast<off_t>(f.slack)),
                      static_cast<ssize_t>(remnant.size()));
        close(fd);
    }
    ASSERT_TRUE(image.mount()) << image.error();
    // Taken after the remount: the image may come back on another loop device when a parallel
    // test took the old one meanwhile, and the syncs would be looked for on the wrong volume.
    struct stat volumeStat {};
    ASSERT_EQ(stat(image.mountPoint().c_str(), &volumeStat), 0);
    const dev_t volume = volumeStat.st_dev;

    struct Case {
        int32_t method;
        uint32_t repeat;
    } cases[] = {{0, 1}, {101, 1}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(caseName(c.method, c.repeat));
        const std::vector<std::string> expected = expectedPasses(c.method, c.repeat);
        std::map<ino_t, std::vector<std::string>> syncs;
        int32_t result = 0;
        ShredCall call;
        {
            SyncHook hook([&](int fd) {
                struct stat st {};
                if (fstat(fd, &st) != 0 || st.st_dev != volume) return;
                for (const auto& f : files)
                    if (f.inode == st.st_ino) {
                        const std::string bytes = readImage(image.image(), f.slack, f.slackLength);
                        syncs[f.inode].push_back(vxtest::classify(std::vector<uint8_t>(bytes.begin(), bytes.end())));
                    }
            });
            result = call.run(image.mountPoint(), c.method, static_cast<int32_t>(c.repeat), 0, /*clusterTips=*/1);
        }
        ASSERT_EQ(result, SHRED_OK) << call.errorLines();
        // passes − 1 syncs between the passes and the file's own sync after the last
        for (const auto& f : files) EXPECT_EQ(syncs[f.inode], expected) << f.path;
    }
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(remnant));
}
