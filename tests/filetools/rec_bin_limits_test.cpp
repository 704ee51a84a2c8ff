// Limits and options of a drive's recycle bin, read from registry fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "base/registry.h"
#include "filetools/rec_bin.h"
#include "platform/volumes.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::filetools;
using vx::base::TRegistry;

namespace {

const QString kPolicy = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
const QString kVolume = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume");
const QString kBitBucket = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\BitBucket");

void putInt(vx::base::HKEY root, const QString& key, const QString& name, int value) {
    TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteInteger(name, value);
}

void dropKey(vx::base::HKEY root, const QString& key) {
    TRegistry reg;
    reg.SetRootKey(root);
    reg.DeleteKey(key);
}

int64_t capacityOf(const TRbDrive& drive) {
    uint64_t total = 0, free = 0, available = 0;
    vx::platform::querySpace(drive.DriveRoot.toStdString(), total, free, available);
    return static_cast<int64_t>(total / 1048576);
}

}  // namespace

TEST(RecBinLimits, WithoutKeysTenPercentApplies) {
    TRbDrive drive(QStringLiteral("/"));
    EXPECT_DOUBLE_EQ(drive.GetMaxPercentUsage(), 0.1);
    EXPECT_EQ(drive.GetMaxAbsoluteUsage(), static_cast<int>(std::ceil(capacityOf(drive) * 0.1)));
    EXPECT_FALSE(drive.GetNukeOnDelete());
}

TEST(RecBinLimits, PerVolumeKeysAndPolicies) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    TRbDrive drive(QString::fromStdString(image.mountPoint()));
    ASSERT_TRUE(drive.VolumeGUIDAvailable());
    const int64_t capacity = capacityOf(drive);
    ASSERT_GT(capacity, 0);
    const QString volumeKey = kVolume + QLatin1Char('\\') + drive.VolumeGUID.toString(QUuid::WithBraces);

    // A key for the volume without the values counts as unset.
    putInt(vx::base::HKEY_CURRENT_USER, volumeKey, QStringLiteral("Other"), 1);
    EXPECT_DOUBLE_EQ(drive.GetMaxPercentUsage(), 0.1);
    EXPECT_FALSE(drive.GetNukeOnDelete());

    putInt(vx::base::HKEY_CURRENT_USER, volumeKey, QStringLiteral("MaxCapacity"), 5);
    putInt(vx::base::HKEY_CURRENT_USER, volumeKey, QStringLiteral("NukeOnDelete"), 1);
    EXPECT_DOUBLE_EQ(drive.GetMaxPercentUsage(), 5.0 / static_cast<double>(capacity));
    EXPECT_EQ(drive.GetMaxAbsoluteUsage(), 5);
    EXPECT_TRUE(drive.GetNukeOnDelete());

    // Policies: the machine's value wins over the user's.
    putInt(vx::base::HKEY_CURRENT_USER, kPolicy, QStringLiteral("RecycleBinSize"), 20);
    EXPECT_DOUBLE_EQ(drive.GetMaxPercentUsage(), 0.2);
    EXPECT_EQ(drive.GetMaxAbsoluteUsage(), static_cast<int>(std::ceil(20.0 * capacity / 100.0)));
    if (vxtest::isRoot()) {
        putInt(vx::base::HKEY_LOCAL_MACHINE, kPolicy, QStringLiteral("RecycleBinSize"), 30);
        EXPECT_DOUBLE_EQ(drive.GetMaxPercentUsage(), 0.3);
        putInt(vx::base::HKEY_CURRENT_USER, volumeKey, QStringLiteral("NukeOnDelete"), 0);
        putInt(vx::base::HKEY_CURRENT_USER, kPolicy, QStringLiteral("NoRecycleFiles"), 1);
        EXPECT_TRUE(drive.GetNukeOnDelete());
        putInt(vx::base::HKEY_LOCAL_MACHINE, kPolicy, QStringLiteral("NoRecycleFiles"), 0);
        EXPECT_FALSE(drive.GetNukeOnDelete());
    }
}

// Without the per-user volume keys the machine's BitBucket decides, by the drive's letter.
TEST(RecBinLimits, MachineBitBucketByDriveLetter) {
    VX_SKIP_UNLESS_ROOT();
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    vxtest::ScopedEnv map("VELLUMTREX_DRIVE_E", image.mountPoint());
    TRbDrive drive(QString::fromStdString(image.mountPoint()));
    EXPECT_FALSE(drive.GetNukeOnDelete());

    TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kBitBucket, true));
    QByteArray purge(72, '\0');
    purge[64] = 1 << 4;  // bit 4: drive E
    reg.WriteBinaryData(QStringLiteral("PurgeInfo"), purge.constData(), purge.size());
    EXPECT_TRUE(drive.GetNukeOnDelete());
    putInt(vx::base::HKEY_LOCAL_MACHINE, kBitBucket + QStringLiteral("\\E"), QStringLiteral("NukeOnDelete"), 0);
    EXPECT_FALSE(drive.GetNukeOnDelete());
    dropKey(vx::base::HKEY_LOCAL_MACHINE, kBitBucket + QStringLiteral("\\E"));
    // Once the user's volume key exists, the machine's values no longer count.
    putInt(vx::base::HKEY_CURRENT_USER, kVolume, QStringLiteral("x"), 1);
    EXPECT_FALSE(drive.GetNukeOnDelete());
}
