// Windows recycle bins on volumes the way Windows leaves them: NTFS through ntfs-3g, FAT through
// fusefat; and the drive list itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "filetools/rec_bin.h"
#include "tests/filetools/rec_bin_fixtures.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/ntfs_loop_volume.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;
using namespace rbtest;

namespace {

const int64_t kWhen = fileTimeOf(2020, 1, 2, 3, 4, 6);
const QString kSid1 = QStringLiteral("S-1-5-21-111-222-333-1001");
const QString kSid2 = QStringLiteral("S-1-5-21-111-222-333-1002");

QStringList sidsOf(const TRbBinList& bins) {
    QStringList sids;
    for (const auto& bin : bins) sids << bin->SID();
    sids.sort();
    return sids;
}


}  // namespace

TEST(RecBinVolumes, NtfsImageWithPerUserBins) {
    VX_SKIP_UNLESS_NTFS_LOOP();
    vxtest::NtfsLoopVolume volume(16 << 20);
    ASSERT_TRUE(volume.ok()) << volume.why;
    const std::string top = volume.mountPoint;
    for (const QString& sid : {kSid1, kSid2}) {
        const std::string bin = top + "/$Recycle.Bin/" + sid.toStdString();
        std::filesystem::create_directories(bin);
        writeBytes(bin + "/$IAB12.txt", vistaV2(QStringLiteral("C:\\Users\\x\\a.txt"), 5, kWhen));
        writeBytes(bin + "/$RAB12.txt", "hallo");
    }
    writeBytes(top + "/$Recycle.Bin/desktop.ini", "[.ShellClassInfo]");

    TRbDriveList drives;
    ListRecycleBinDrives(drives);
    const auto it = std::find_if(drives.begin(), drives.end(),
                                 [&](auto& d) { return d->DriveRoot == q(top + "/"); });
    ASSERT_NE(it, drives.end()) << "the NTFS volume is a fixed drive";
    TRbDrive& drive = **it;
    EXPECT_FALSE(drive.IsFat());
    EXPECT_EQ(drive.GetDrivesVolumeName(), QStringLiteral("VXTEST"));
    EXPECT_FALSE(drive.VolumeGUIDAvailable());  // an NTFS serial is no GUID

    TRbBinList all;
    drive.ListRecycleBins(all, QString());
    EXPECT_EQ(sidsOf(all), (QStringList{kSid1, kSid2}));
    TRbBinList mine;
    drive.ListRecycleBins(mine, kSid2);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->FileOrDirectory(), q(top + "/$Recycle.Bin/" + kSid2.toStdString()));
    TRbItemList items;
    mine[0]->ListItems(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Source(), QStringLiteral("C:\\Users\\x\\a.txt"));
    EXPECT_TRUE(items[0]->DeleteFile());
    EXPECT_FALSE(exists(items[0]->PhysicalFile().toStdString()));
    EXPECT_FALSE(exists(items[0]->IndexFile.toStdString()));
    // The user of this computer has no Windows bin there.
    TRbBinList own;
    drive.ListRecycleBins(own, GetCurrentUserSid());
    EXPECT_TRUE(own.empty());
}

TEST(RecBinVolumes, FatImageSharesItsBinsWithEveryUser) {
    VX_SKIP_UNLESS_FUSEFAT();
    vxtest::FuseFatMount volume;
    ASSERT_TRUE(volume.ok()) << volume.error();
    const std::string top = volume.mountPoint();
    std::filesystem::create_directories(top + "/$RECYCLE.BIN");
    writeBytes(top + "/$RECYCLE.BIN/$IK7.TXT", vistaV1(QStringLiteral("E:\\k.txt"), 9, kWhen));
    std::filesystem::create_directories(top + "/RECYCLED");
    writeBytes(top + "/RECYCLED/INFO2",
               infoHeader(280) + infoRecord(QStringLiteral("E:\\alt.doc"), 4, kWhen, 12, false));

    TRbDrive drive(q(top));
    EXPECT_TRUE(drive.IsFat());
    EXPECT_EQ(drive.GetDrivesVolumeName(), QStringLiteral("ohne Name"));
    TRbBinList bins;
    drive.ListRecycleBins(bins, kSid1);
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[0]->FileOrDirectory().toStdString(), top + "/$RECYCLE.BIN");
    EXPECT_EQ(bins[1]->FileOrDirectory().toStdString(), top + "/RECYCLED/INFO2");
    EXPECT_TRUE(bins[0]->SID().isEmpty() && bins[1]->SID().isEmpty());
    TRbItemList items;
    for (const auto& bin : bins) bin->ListItems(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Source(), QStringLiteral("E:\\k.txt"));
    EXPECT_EQ(items[1]->Source(), QStringLiteral("E:\\alt.doc"));
    EXPECT_EQ(items[1]->PhysicalFile().toStdString(), top + "/RECYCLED/DE4.doc");
}

TEST(RecBinVolumes, UnknownDriveIsRefused) {
    const std::string folder = vxtest::Sandbox::current().makeDir("kein-laufwerk");
    try {
        TRbDrive drive(q(folder));
        FAIL() << "no exception";
    } catch (const EInvalidDrive& e) {
        EXPECT_EQ(std::string(e.what()), "Das Laufwerk " + folder + " gibt es nicht.");
    }
}
