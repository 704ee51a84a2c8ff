// Directory profiles ("*.fld") as files: the pairs of lines, the faults of a bad file, the text
// encodings, and the entries' own form.
#include <gtest/gtest.h>

#include <QFile>

#include "base/string_list.h"
#include "filetools/folder_list.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

QString path(const std::string& rel) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + rel);
}

TEST(FolderList, SaveWritesPairsOfCrLfLines) {
    const TFolderEntries list = {{"/a/ |*.*;|REC", true}, {"/b/ |*.txt", false}, {"/c/ö/ |*;", true}};
    SaveFolderListFile(path("p.fld"), list);
    EXPECT_EQ(vxtest::readFile(path("p.fld").toStdString()),
              "/a/ |*.*;|REC\r\n1\r\n/b/ |*.txt\r\n0\r\n/c/\xC3\xB6/ |*;\r\n1\r\n");
    TFolderEntries back;
    ASSERT_TRUE(LoadFolderListFile(path("p.fld"), back));
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].Text, list[i].Text);
        EXPECT_EQ(back[i].Checked, list[i].Checked);
    }
}

TEST(FolderList, FaultsKeepWhatWasRead) {
    const auto& box = vxtest::Sandbox::current();
    TFolderEntries list = {{"old", true}};
    EXPECT_FALSE(LoadFolderListFile(path("none.fld"), list));
    ASSERT_EQ(list.size(), 1u);

    box.writeFile("empty.fld", "");
    EXPECT_TRUE(LoadFolderListFile(path("empty.fld"), list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Text, "old");

    box.writeFile("odd.fld", "/a/ |*\r\n1\r\n/b/ |*\r\n");
    EXPECT_THROW(LoadFolderListFile(path("odd.fld"), list), EFolderListError);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Text, "/a/ |*");
    EXPECT_EQ(list[1].Text, "/b/ |*");

    box.writeFile("bad.fld", "/a/ |*\r\nja\r\n");
    EXPECT_THROW(LoadFolderListFile(path("bad.fld"), list), EFolderListError);
    EXPECT_EQ(list.size(), 1u);
}

TEST(FolderList, ReadsBomUtf8AndWindows1252) {
    const auto& box = vxtest::Sandbox::current();
    box.writeFile("ansi.fld", "/d/\xE4/ |*\r\n2\r\n");
    box.writeFile("utf8.fld", "/d/\xC3\xA4/ |*\n0\n");
    box.writeFile("bom.fld", "\xEF\xBB\xBF/d/\xC3\xA4/ |*\r\n1\r\n");
    for (const char* name : {"ansi.fld", "utf8.fld", "bom.fld"}) {
        TFolderEntries list;
        ASSERT_TRUE(LoadFolderListFile(path(name), list)) << name;
        ASSERT_EQ(list.size(), 1u) << name;
        EXPECT_EQ(list[0].Text, QStringLiteral("/d/ä/ |*")) << name;
    }
}

TEST(FolderList, EntriesAndCheckedFolders) {
    const auto& box = vxtest::Sandbox::current();
    box.makeDir("there");
    const QString there = path("there");
    EXPECT_EQ(MakeFolderEntry(there, "*.*;", true), there + "/ |*.*;|REC");
    EXPECT_EQ(MakeFolderEntry(there + "/", "*.doc", false), there + "/ |*.doc");
    EXPECT_EQ(EntryMasksForEdit(there + "/"), "*.*;");
    EXPECT_EQ(EntryMasksForEdit(there + "/ |*.doc|REC"), "*.doc");
    const TFolderEntries list = {{there + "/ |*|REC", true}, {there + "/ |*.x", false}, {"/nicht/da/ |*", true}};
    EXPECT_TRUE(FolderListHolds(list, (there + "/ |*|rec")));
    EXPECT_FALSE(FolderListHolds(list, (there + "/ |*")));
    EXPECT_EQ(CheckedDirectoryList(list), QStringList{there + "/ |*|REC"});
}

}  // namespace
