// Windows recycle-bin files read from folders that hold byte images built here.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/date_time.h"
#include "base/string_list.h"
#include "filetools/rec_bin.h"
#include "tests/filetools/rec_bin_fixtures.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;
using namespace rbtest;
using vx::base::EncodeDateTime;

namespace {

const int64_t kWhen = fileTimeOf(2021, 3, 4, 5, 6, 7);  // reads back to the even second below
// A function: the date routines are not ready while statics are made.
double kWhenRead() { return EncodeDateTime(2021, 3, 4, 5, 6, 6, 0); }

std::string makeBin(const std::string& name) {
    const auto& box = vxtest::Sandbox::current();
    const std::string bin = box.makeDir(name) + "/$Recycle.Bin/S-1-5-21-1-2-3-1001";
    std::filesystem::create_directories(bin);
    return bin;
}

}  // namespace

TEST(RecBinRecords, VistaFilesOfBothVersionsAndTheirPartners) {
    const std::string bin = makeBin("vista");
    writeBytes(bin + "/$IA1B2C3.docx", vistaV1(QStringLiteral("C:\\Users\\anna\\Bericht.docx"), 4096, kWhen));
    writeBytes(bin + "/$RA1B2C3.docx", "data");
    // Version 2 with a short path: the file ends right after the path's terminator.
    writeBytes(bin + "/$IZ9.txt", vistaV2(QStringLiteral("D:\\ä.txt"), 77, kWhen));
    std::filesystem::create_directories(bin + "/$RZ9.txt/inner");

    TRbRecycleBin recycleBin(q(bin), QStringLiteral("S-1-5-21-1-2-3-1001"));
    TRbItemList items;
    recycleBin.ListItems(items);
    ASSERT_EQ(items.size(), 2u);
    std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a->ID < b->ID; });

    const auto& v1 = *items[0];
    EXPECT_EQ(v1.ID, QStringLiteral("A1B2C3.docx"));
    EXPECT_EQ(v1.Source(), QStringLiteral("C:\\Users\\anna\\Bericht.docx"));
    EXPECT_EQ(v1.SourceAnsi, QByteArray("C:\\Users\\anna\\Bericht.docx"));
    EXPECT_EQ(v1.SourceDrive, 'C');
    EXPECT_EQ(v1.OriginalSize, 4096);
    EXPECT_DOUBLE_EQ(v1.DeletionTime, kWhenRead());
    EXPECT_EQ(v1.IndexFile, q(bin + "/$IA1B2C3.docx"));
    EXPECT_EQ(v1.PhysicalFile(), q(bin + "/$RA1B2C3.docx"));
    EXPECT_FALSE(v1.RemovedEntry);

    const auto& v2 = *items[1];
    EXPECT_EQ(v2.Source(), QStringLiteral("D:\\ä.txt"));
    EXPECT_EQ(v2.SourceAnsi, QByteArray("D:\\\xE4.txt"));
    EXPECT_EQ(v2.SourceDrive, 'D');
    EXPECT_EQ(v2.OriginalSize, 77);
    EXPECT_EQ(v2.PhysicalFile(), q(bin + "/$RZ9.txt"));

    auto found = recycleBin.GetItem(QStringLiteral("Z9.txt"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Source(), v2.Source());
    EXPECT_FALSE(recycleBin.GetItem(QStringLiteral("nope")));
    EXPECT_THROW(items[0]->RecoverFile(), ERbException);

    vx::base::TStringList errors;
    EXPECT_TRUE(recycleBin.CheckIndexes(errors));
    EXPECT_EQ(errors.Count(), 0);

    // The folder data goes with its contents, then the index.
    EXPECT_TRUE(items[1]->DeleteFile());
    EXPECT_FALSE(exists(bin + "/$RZ9.txt"));
    EXPECT_FALSE(exists(bin + "/$IZ9.txt"));
}

TEST(RecBinRecords, Info2WithARemovedRecordAndItsChecks) {
    const std::string folder = makeBin("info2");
    QByteArray index = infoHeader(800);
    index += infoRecord(QStringLiteral("C:\\Daten\\a.txt"), 1, kWhen, 100, true);
    index += infoRecord(QStringLiteral("D:\\b.bin"), 2, kWhen, 200, true, /*removed=*/true);
    index += infoRecord(QStringLiteral("C:\\ordner"), 3, kWhen, 300, true);
    const std::string info2 = writeBytes(folder + "/INFO2", index);
    writeBytes(folder + "/DC1.txt", "a");

    TRbRecycleBin bin(q(folder), QString());
    TRbItemList items;
    bin.ListItems(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->ID, QStringLiteral("1"));
    EXPECT_EQ(items[0]->Source(), QStringLiteral("C:\\Daten\\a.txt"));
    EXPECT_EQ(items[0]->SourceDrive, 'C');
    EXPECT_EQ(items[0]->OriginalSize, 100);
    EXPECT_DOUBLE_EQ(items[0]->DeletionTime, kWhenRead());
    EXPECT_EQ(items[0]->PhysicalFile(), q(folder + "/DC1.txt"));
    EXPECT_EQ(items[0]->IndexFile, q(info2));

    const auto& removed = *items[1];
    EXPECT_TRUE(removed.RemovedEntry);
    EXPECT_EQ(removed.SourceAnsi, QByteArray("D:\\b.bin"));  // the drive letter is put back
    EXPECT_TRUE(removed.PhysicalFile().isEmpty());
    EXPECT_FALSE(items[1]->DeleteFile());
    EXPECT_EQ(items[2]->PhysicalFile(), q(folder + "/DC3"));

    auto byId = bin.GetItem(QStringLiteral("3"));
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->Source(), QStringLiteral("C:\\ordner"));

    vx::base::TStringList errors;
    EXPECT_TRUE(bin.CheckIndexes(errors));
    EXPECT_EQ(errors.Count(), 0);
    writeBytes(info2, index + QByteArray(1, 'x'));
    EXPECT_FALSE(bin.CheckIndexes(errors));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors[0], q(info2) + QStringLiteral(": falsche Dateigröße"));
}

TEST(RecBinRecords, RecordSizesTolerantAndStrict) {
    const std::string folder = vxtest::Sandbox::current().makeDir("sizes");
    // Mixed records under a header that claims 800 bytes each.
    QByteArray mixed = infoHeader(800);
    mixed += infoRecord(QStringLiteral("C:\\x.txt"), 1, kWhen, 1, false);
    mixed += infoRecord(QStringLiteral("C:\\y.txt"), 2, kWhen, 2, true);
    mixed += infoRecord(QStringLiteral("E:\\z.txt"), 3, kWhen, 3, false);
    const std::string file = writeBytes(folder + "/INFO2", mixed);

    TRbRecycleBin bin(q(file), QString());
    TRbItemList items;
    bin.ListItems(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NE(dynamic_cast<TRbInfoAItem*>(items[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<TRbInfoWItem*>(items[1].get()), nullptr);
    EXPECT_EQ(items[2]->Source(), QStringLiteral("E:\\z.txt"));
    EXPECT_EQ(items[2]->PhysicalFile(), q(folder + "/DE3.txt"));

    // Strict reading trusts the header: an unknown size is refused.
    QByteArray odd = infoHeader(512);
    odd += QByteArray(512, 'x');
    writeBytes(file, odd);
    bin.TolerantReading = false;
    items.clear();
    try {
        bin.ListItems(items);
        FAIL() << "no exception";
    } catch (const ERbException& e) {
        EXPECT_EQ(std::string(e.what()), "Unexpected record size: " + file);
    }
    EXPECT_THROW(bin.GetItem(QStringLiteral("1")), ERbException);
    vx::base::TStringList errors;
    EXPECT_FALSE(bin.CheckIndexes(errors));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors[0], q(file) + QStringLiteral(": record size unexpected"));

    // A last record cut short is a read error, a bin that is gone "File not found".
    writeBytes(file, infoHeader(280) + infoRecord(QStringLiteral("C:\\a"), 1, kWhen, 1, false).left(100));
    EXPECT_THROW(bin.ListItems(items), EReadError);
    TRbRecycleBin gone(q(folder + "/nichts"), QString());
    try {
        gone.ListItems(items);
        FAIL() << "no exception";
    } catch (const ERbException& e) {
        EXPECT_EQ(std::string(e.what()), "Datei nicht gefunden: " + folder + "/nichts");
    }
}

// A "$R" folder whose removal cannot finish keeps its "$I": the data must stay findable. The walk
// neither follows a link out of the folder nor enters a volume mounted inside it.
TEST(RecBinRecords, DeletingAFolderItemStaysInsideAndKeepsTheIndexUntilTheDataIsGone) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    const std::string bin = makeBin("stays");
    const std::string outside = box.writeFile("tmp/outside/keep.txt", "keep");
    const std::string mounted = box.writeFile("tmp/elsewhere/inner.txt", "inner");
    writeBytes(bin + "/$IQ1", vistaV1(QStringLiteral("C:\\q"), 1, kWhen));
    const std::string data = bin + "/$RQ1";
    std::filesystem::create_directories(data + "/sub");
    writeBytes(data + "/sub/file.txt", "x");
    ASSERT_EQ(symlink((outside.substr(0, outside.rfind('/'))).c_str(), (data + "/link").c_str()), 0);
    std::filesystem::create_directories(data + "/mnt");
    if (mount(mounted.substr(0, mounted.rfind('/')).c_str(), (data + "/mnt").c_str(), nullptr, MS_BIND,
              nullptr) != 0)
        GTEST_SKIP() << "bind mounts not permitted";

    TRbRecycleBin recycleBin(q(bin), QString());
    auto item = recycleBin.GetItem(QStringLiteral("Q1"));
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->DeleteFile());
    EXPECT_TRUE(exists(bin + "/$IQ1"));
    EXPECT_EQ(vxtest::readFile(outside), "keep");
    EXPECT_EQ(vxtest::readFile(mounted), "inner");

    ASSERT_EQ(umount((data + "/mnt").c_str()), 0);
    EXPECT_TRUE(item->DeleteFile());
    EXPECT_FALSE(exists(data));
    EXPECT_FALSE(exists(bin + "/$IQ1"));
    EXPECT_EQ(vxtest::readFile(outside), "keep");
}
