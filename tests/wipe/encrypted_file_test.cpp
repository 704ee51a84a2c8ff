#include <fcntl.h>
#include <linux/fscrypt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/extents.h"
#include "platform/files.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"

using vxtest::ShredCall;

namespace {

// Puts an fscrypt policy with a fresh key on an empty folder of the mounted volume.
bool encryptFolder(const std::string& mountPoint, const std::string& folder, std::string& why) {
    int mnt = open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY);
    if (mnt < 0) return why = "cannot open the mount point", false;
    alignas(fscrypt_add_key_arg) char buffer[sizeof(fscrypt_add_key_arg) + 64] = {};
    auto* key = reinterpret_cast<fscrypt_add_key_arg*>(buffer);
    key->key_spec.type = FSCRYPT_KEY_SPEC_TYPE_IDENTIFIER;
    key->raw_size = 64;
    for (int i = 0; i < 64; ++i) key->raw[i] = static_cast<uint8_t>(i * 7 + 1);
    const bool added = ioctl(mnt, FS_IOC_ADD_ENCRYPTION_KEY, key) == 0;
    close(mnt);
    if (!added) return why = "the kernel takes no encryption key", false;
    if (mkdir(folder.c_str(), 0755) != 0) return why = "cannot make the folder", false;
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    fscrypt_policy_v2 policy{};
    policy.version = FSCRYPT_POLICY_V2;
    policy.contents_encryption_mode = FSCRYPT_MODE_AES_256_XTS;
    policy.filenames_encryption_mode = FSCRYPT_MODE_AES_256_CTS;
    policy.flags = FSCRYPT_POLICY_FLAGS_PAD_32;
    std::memcpy(policy.master_key_identifier, key->key_spec.u.identifier, sizeof policy.master_key_identifier);
    const bool set = ioctl(dir, FS_IOC_SET_ENCRYPTION_POLICY, &policy) == 0;
    close(dir);
    if (!set) why = "the kernel sets no encryption policy";
    return set;
}

}  // namespace

// An encrypted file's blocks are overwritten on the device: the ciphertext that stood there is
// nowhere on the image afterwards.
TEST(EncryptedFile, ItsCiphertextIsOverwrittenThroughItsExtents) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20, /*mount=*/false);
    ASSERT_TRUE(image.ok()) << image.error();
    auto tune = vxtest::runCommand({"tune2fs", "-O", "encrypt", image.image()});
    if (tune.exitCode != 0) GTEST_SKIP() << "tune2fs cannot enable encryption: " << tune.output;
    ASSERT_TRUE(image.mount()) << image.error();
    const std::string folder = image.mountPoint() + "/verschluesselt";
    std::string why;
    if (!encryptFolder(image.mountPoint(), folder, why)) GTEST_SKIP() << why;

    const std::string path = folder + "/brief.txt";
    ASSERT_TRUE(vxtest::writeSynced(path, vxtest::markerContent(vxtest::uniqueMarker(), 300000)));
    const std::string note(100, 'n');
    ASSERT_EQ(setxattr(path.c_str(), "user.Notiz", note.data(), note.size(), 0), 0);
    vx::platform::FileAttributes attributes;
    ASSERT_TRUE(vx::platform::readFileAttributes(path, attributes));
    ASSERT_TRUE(attributes.encrypted);

    // A sample of the ciphertext as it lies in the image.
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::vector<vx::platform::Extent> extents;
    ASSERT_EQ(vx::platform::readExtents(fd, 0, 16, extents), vx::platform::ExtentStatus::Ok);
    close(fd);
    ASSERT_FALSE(extents.empty());
    int img = open(image.image().c_str(), O_RDONLY);
    std::string sample(64, '\0');
    ASSERT_EQ(pread(img, sample.data(), sample.size(), static_cast<off_t>(extents[0].physical + 1024)), 64);
    close(img);
    ASSERT_NE(sample, std::string(64, '\0'));
    ASSERT_TRUE(image.imageContains(sample));

    ShredCall call;
    EXPECT_EQ(call.run(path, 0), 0);
    EXPECT_TRUE(call.errors.empty()) << call.errors[0].text;
    // The named stream is not in the extents: it went through the file first.
    ASSERT_FALSE(call.progress.empty());
    EXPECT_EQ(call.progress.front().total, 100u);
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0);
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(sample));
}
