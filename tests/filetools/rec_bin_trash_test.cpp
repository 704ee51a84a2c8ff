// The freedesktop Trash as a recycle bin: what the trash layer put there is listed and removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <filesystem>

#include "base/string_list.h"
#include "filetools/rec_bin.h"
#include "platform/trash.h"
#include "platform/volumes.h"
#include "tests/filetools/rec_bin_fixtures.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;
using namespace rbtest;

namespace {

const QString kSid = QStringLiteral("S-1-22-1-%1").arg(geteuid());

// The deletion time the record itself states.
double recordedTime(const std::string& infoPath) {
    const std::string text = vxtest::readFile(infoPath);
    const auto at = text.find("DeletionDate=");
    return vx::base::QDateTimeToDateTime(
        QDateTime::fromString(q(text.substr(at + 13, 19)), Qt::ISODate));
}

const TRbRecycleBin* binAt(const TRbBinList& bins, const std::string& folder) {
    for (const auto& bin : bins)
        if (bin->FileOrDirectory() == q(folder)) return bin.get();
    return nullptr;
}

}  // namespace

TEST(RecBinTrash, HomeTrashListsFilesAndFoldersTheTrashLayerMovedThere) {
    const auto& box = vxtest::Sandbox::current();
    const std::string file = box.writeFile("tmp/Bericht 100%.txt", "abc");
    const std::string inner = box.writeFile("tmp/Ordner/a/b.bin", "12345");
    box.writeFile("tmp/Ordner/c.bin", "67");
    const std::string folder = inner.substr(0, inner.size() - 8);
    const auto trashedFile = vx::platform::moveToTrash(file);
    const auto trashedFolder = vx::platform::moveToTrash(folder);
    ASSERT_TRUE(trashedFile.ok() && trashedFolder.ok());
    // A link in the folder counts as nothing and is not followed.
    ASSERT_EQ(symlink("/usr/bin", (trashedFolder.trashedPath + "/link").c_str()), 0);

    EXPECT_EQ(GetCurrentUserSid(), kSid);
    TRbDrive drive(q(vx::platform::driveRootOf(vx::platform::homeTrashPath())));
    TRbBinList bins;
    drive.ListRecycleBins(bins, GetCurrentUserSid());
    const std::string home = vx::platform::homeTrashPath();
    const TRbRecycleBin* bin = binAt(bins, home);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->SID(), kSid);
    TRbBinList others;
    drive.ListRecycleBins(others, QStringLiteral("S-1-22-1-4242"));
    EXPECT_EQ(binAt(others, home), nullptr);

    TRbRecycleBin trash(q(home), kSid);
    TRbItemList items;
    trash.ListItems(items);
    ASSERT_EQ(items.size(), 2u);
    std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a->OriginalSize < b->OriginalSize; });
    EXPECT_EQ(items[0]->Source(), q(file));
    EXPECT_EQ(items[0]->ID, QStringLiteral("Bericht 100%.txt"));
    EXPECT_EQ(items[0]->OriginalSize, 3);
    EXPECT_EQ(items[0]->PhysicalFile(), q(trashedFile.trashedPath));
    EXPECT_EQ(items[0]->IndexFile, q(trashedFile.infoPath));
    EXPECT_DOUBLE_EQ(items[0]->DeletionTime, recordedTime(trashedFile.infoPath));
    EXPECT_EQ(items[1]->Source(), q(folder));
    EXPECT_EQ(items[1]->OriginalSize, 7);

    const TSHQueryRBInfo info = drive.GetAPIInfo();
    EXPECT_EQ(info.i64NumItems, 2);
    EXPECT_EQ(info.i64Size, 10);
    vx::base::TStringList errors;
    EXPECT_TRUE(trash.CheckIndexes(errors));

    EXPECT_TRUE(items[1]->DeleteFile());
    EXPECT_FALSE(exists(trashedFolder.trashedPath));
    EXPECT_FALSE(exists(trashedFolder.infoPath));
    EXPECT_TRUE(exists("/usr/bin"));
    auto again = trash.GetItem(items[0]->ID);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Source(), q(file));
    EXPECT_EQ(drive.GetNumItems(), 1);
}

// A volume's own Trash: relative paths below its top, the shared .Trash only as a real sticky
// folder, and nothing removed from a read-only mount.
TEST(RecBinTrash, VolumeTrashesOnAnExt4Image) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string top = image.mountPoint();
    const std::string uid = std::to_string(geteuid());
    std::filesystem::create_directories(top + "/Daten");
    writeBytes(top + "/Daten/x y.bin", "1234");
    const auto trashed = vx::platform::moveToTrash(top + "/Daten/x y.bin");
    ASSERT_TRUE(trashed.ok());
    ASSERT_EQ(trashed.trashedPath, top + "/.Trash-" + uid + "/files/x y.bin");

    TRbDrive drive(q(top));
    EXPECT_EQ(drive.GetDrivesVolumeName(), QStringLiteral("VXTEST"));
    EXPECT_TRUE(drive.VolumeGUIDAvailable());
    TRbBinList bins;
    drive.ListRecycleBins(bins, kSid);
    ASSERT_EQ(bins.size(), 1u);
    TRbItemList items;
    bins[0]->ListItems(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Source(), q(top + "/Daten/x y.bin"));
    EXPECT_EQ(items[0]->OriginalSize, 4);

    // The shared .Trash: a plain folder is ignored, a sticky one counts, a link to one does not.
    const std::string shared = top + "/.Trash";
    std::filesystem::create_directories(shared + "/" + uid + "/info");
    std::filesystem::create_directories(shared + "/" + uid + "/files");
    const auto countBins = [&] {
        TRbBinList found;
        drive.ListRecycleBins(found, kSid);
        return found.size();
    };
    EXPECT_EQ(countBins(), 1u);
    chmod(shared.c_str(), 01777);
    EXPECT_EQ(countBins(), 2u);
    std::filesystem::rename(shared, top + "/elsewhere");
    ASSERT_EQ(symlink("elsewhere", shared.c_str()), 0);
    EXPECT_EQ(countBins(), 1u);

    // Read-only: the data cannot go, so its record stays.
    ASSERT_EQ(vxtest::runCommand({"mount", "-o", "remount,ro", top}).exitCode, 0);
    EXPECT_FALSE(items[0]->DeleteFile());
    EXPECT_TRUE(exists(trashed.trashedPath));
    EXPECT_TRUE(exists(trashed.infoPath));
    ASSERT_EQ(vxtest::runCommand({"mount", "-o", "remount,rw", top}).exitCode, 0);
    EXPECT_TRUE(items[0]->DeleteFile());
    EXPECT_FALSE(exists(trashed.trashedPath));
    EXPECT_FALSE(exists(trashed.infoPath));
}
