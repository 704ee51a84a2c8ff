// The directories page's result grid without its widget: sums over ticked rows that still exist,
// narrowing, taking rows for shredding; the shared tick counters; and the temporary folder's
// listing, which in a shared folder offers only the user's own files.
#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "filetools/checked_grid.h"
#include "filetools/file_grid_model.h"
#include "filetools/temp_files.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

QString path(const std::string& rel) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + rel);
}

TEST(FileGrid, FillSumsAndCheckedSize) {
    const auto& box = vxtest::Sandbox::current();
    box.writeFile("g/a.txt", std::string(100, 'a'));
    box.writeFile("g/b.doc", std::string(30, 'b'));
    box.writeFile("g/gone", std::string(7, 'c'));
    TFileGridModel grid;
    EXPECT_EQ(grid.Fill({path("g/a.txt"), path("g/b.doc"), path("g/gone")}), 137);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.Rows()[0].SizeText, "100");
    EXPECT_EQ(grid.Rows()[0].Type, ".txt");
    EXPECT_TRUE(grid.Rows()[2].Type.isEmpty());
    ASSERT_TRUE(QFile::remove(path("g/gone")));
    EXPECT_EQ(grid.CheckedSize(), 130);  // the vanished file no longer counts
    grid.AddRow({true, path("g/b.doc"), "viel", ".doc"});
    EXPECT_EQ(grid.CheckedSize(), 130);  // a size that is no number counts 0
    grid.SetChecked(0, false);
    EXPECT_EQ(grid.CheckedSize(), 30);
    EXPECT_EQ(CountCheckedRows(grid, 0), 3);
    grid.SetAllChecked(false);
    EXPECT_FALSE(HasCheckedRow(grid, 0));
    EXPECT_EQ(grid.CheckedSize(), 0);
}

TEST(FileGrid, NarrowTicksMatchesAndSortsThemFirst) {
    TFileGridModel grid;
    for (const char* p : {"/x/Bericht.doc", "/x/bild.png", "/x/alt/bericht2.txt"})
        grid.AddRow({false, p, "1", ""});
    EXPECT_EQ(grid.Narrow("BERICHT"), 2);
    EXPECT_TRUE(grid.Rows()[0].Checked);
    EXPECT_TRUE(grid.Rows()[1].Checked);
    EXPECT_FALSE(grid.Rows()[2].Checked);
    EXPECT_EQ(grid.Rows()[2].Path, "/x/bild.png");
    EXPECT_EQ(grid.Narrow("nichts"), 0);
    EXPECT_FALSE(HasCheckedRow(grid, 0));
    grid.Narrow("");
    EXPECT_EQ(CountCheckedRows(grid, 0), 3);
}

TEST(FileGrid, TakeCheckedForShreddingSkipsVanishedFiles) {
    const auto& box = vxtest::Sandbox::current();
    box.writeFile("s/a", "aaaa");
    box.writeFile("s/b", "bb");
    TFileGridModel grid;
    grid.Fill({path("s/a"), path("s/b"), path("s/c-never")});
    grid.AddRow({true, path("s/a2"), "x", ""});
    grid.SetChecked(1, false);
    box.writeFile("s/a2", "z");
    qint64 total = -1;
    const QStringList taken = grid.TakeCheckedForShredding(total);
    EXPECT_EQ(taken, (QStringList{path("s/a2"), path("s/a")}));
    EXPECT_EQ(total, 4);  // "x" counts 0
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.Rows()[0].Path, path("s/b"));
}

TEST(FileGrid, NumericCompare) {
    EXPECT_EQ(sgDIRSearchResultCustomCompare("10", "9"), 1);
    EXPECT_EQ(sgDIRSearchResultCustomCompare("9", "10"), -1);
    EXPECT_EQ(sgDIRSearchResultCustomCompare("abc", "0"), 0);
    EXPECT_EQ(sgDIRSearchResultCustomCompare("5000000000", "4"), 1);
    TFileGridModel grid;
    for (const char* s : {"10", "9", "100"}) grid.AddRow({true, s, s, ""});
    grid.sort(TFileGridModel::colSize, Qt::AscendingOrder);
    EXPECT_EQ(grid.Rows()[0].SizeText, "9");
    EXPECT_EQ(grid.Rows()[2].SizeText, "100");
}

TEST(TemporaryFiles, PrivateFolderListsEverything) {
    const auto& box = vxtest::Sandbox::current();
    box.writeFile("priv/a", "1");
    box.writeFile("priv/sub/b", "2");
    ASSERT_EQ(symlink("/etc/hostname", (box.tmpDir() + "/priv/link").c_str()), 0);
    ASSERT_EQ(chmod((box.tmpDir() + "/priv").c_str(), 0700), 0);
    QStringList folders;
    QStringList files = ListTemporaryFiles(path("priv"), [&](const QString& f) { folders << f; });
    files.sort();
    EXPECT_EQ(files, (QStringList{path("priv/a"), path("priv/sub/b")}));
    EXPECT_EQ(folders, (QStringList{path("priv/"), path("priv/sub/")}));
}

TEST(TemporaryFiles, SharedStickyFolderListsOnlyOwnFiles) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    box.writeFile("shared/mine", "1");
    box.writeFile("shared/theirs", "2");
    box.writeFile("shared/theirdir/x", "3");
    box.writeFile("shared/mydir/y", "4");
    const std::string shared = box.tmpDir() + "/shared";
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chown((shared + "/theirs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((shared + "/theirdir").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((shared + "/theirdir/x").c_str(), 0, 0), 0);  // even an own file below theirs stays out
    QStringList files = ListTemporaryFiles(path("shared"));
    files.sort();
    EXPECT_EQ(files, (QStringList{path("shared/mine"), path("shared/mydir/y")}));
}

}  // namespace
