#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"

using vxtest::ShredCall;

// On an ntfs-3g volume the user extended attributes are the file's NTFS named streams: after the
// shred neither the streams' data nor the file's is anywhere on the image.
TEST(NtfsStreams, NamedStreamsAndContentsAreWipedFromTheImage) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 32ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();

    // A small stream stays inside the file record, a large one gets clusters of its own; so do
    // small and large contents. Each file carries one stream: a second one would make NTFS move
    // the first inside the record, and the copy it leaves in the record's slack is no longer the
    // stream (the free-space wipe of the file records reaches that).
    struct File {
        std::string path;
        size_t size;
        std::string marker;
        std::string stream;
        size_t streamSize;
        std::string streamMarker = {};
    };
    std::vector<File> files = {{image.mountPoint() + "/bericht.txt", 20000, vxtest::uniqueMarker(), "Zone.Identifier", 200},
                               {image.mountPoint() + "/vorschau.txt", 30000, vxtest::uniqueMarker(), "Vorschau", 60000},
                               {image.mountPoint() + "/klein.txt", 600, vxtest::uniqueMarker(), "", 0}};
    for (auto& f : files) {
        ASSERT_TRUE(vxtest::writeSynced(f.path, vxtest::markerContent(f.marker, f.size)));
        if (f.stream.empty()) continue;
        f.streamMarker = vxtest::uniqueMarker();
        std::string value = vxtest::markerContent(f.streamMarker, f.streamSize);
        ASSERT_EQ(setxattr(f.path.c_str(), ("user." + f.stream).c_str(), value.data(), value.size(), 0), 0)
            << f.stream;
    }
    ASSERT_TRUE(image.unmount());
    for (const auto& f : files) {
        ASSERT_TRUE(image.imageContains(f.marker)) << "the test must see " << f.path;
        if (!f.stream.empty()) {
            ASSERT_TRUE(image.imageContains(f.streamMarker)) << "the test must see " << f.stream;
        }
    }
    ASSERT_TRUE(image.mount()) << image.error();

    for (const auto& f : files) {
        ShredCall call;
        EXPECT_EQ(call.run(f.path, 0), 0) << f.path;
        EXPECT_TRUE(call.errors.empty()) << call.errors[0].text;
        struct stat st {};
        EXPECT_NE(stat(f.path.c_str(), &st), 0);
    }
    ASSERT_TRUE(image.unmount());
    for (const auto& f : files) {
        EXPECT_FALSE(image.imageContains(f.marker)) << f.path;
        if (!f.stream.empty()) {
            EXPECT_FALSE(image.imageContains(f.streamMarker)) << f.stream;
        }
    }
}
