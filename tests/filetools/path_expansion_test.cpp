// Folder entries into file lists on a real tree: recursion and masks per entry, the cancel, and
// what counts as a recycle bin.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include <atomic>

#include "filetools/path_expansion.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

class ExpandPathListTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& box = vxtest::Sandbox::current();
        for (const char* f : {"t/a.txt", "t/b.doc", "t/c.bin", "t/sub/d.txt", "t/sub/e.doc", "t/sub/f.bin",
                              "t/rec", "u/g.txt", "u/h.bin", "u/sub/i.bin"})
            box.writeFile(f, "x");
        t = QString::fromStdString(box.tmpDir()) + "/t";
        u = QString::fromStdString(box.tmpDir()) + "/u";
    }
    // Names relative to the sandbox, as a set (the walks' order is theirs).
    QSet<QString> names(const QStringList& files) const {
        QSet<QString> out;
        const QString root = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/";
        for (const QString& f : files) out.insert(QString(f).remove(0, root.size()));
        return out;
    }
    QString t, u;
};

TEST_F(ExpandPathListTest, EntryFormsTable) {
    struct Case {
        QStringList entries;
        bool recursive;
        QSet<QString> expected;
    };
    const std::vector<Case> cases = {
        {{t + "/ |*.txt;*.doc|REC"}, false, {"t/a.txt", "t/b.doc", "t/sub/d.txt", "t/sub/e.doc"}},
        {{t + "/ |*.txt;*.doc"}, false, {"t/a.txt", "t/b.doc"}},
        // "REC" as the second part: recursive, and the mask too.
        {{t + "/ |REC"}, false, {"t/rec"}},
        {{t + "/ |*.bin|rec"}, false, {"t/c.bin", "t/sub/f.bin"}},
        // A bare folder: recursive only when asked.
        {{t}, false, {"t/a.txt", "t/b.doc", "t/c.bin", "t/rec"}},
        {{u}, true, {"u/g.txt", "u/h.bin", "u/sub/i.bin"}},
        // Masks and "REC" stay with their entry.
        {{t + "/ |*.txt|REC", u + "/ |*.bin"}, false, {"t/a.txt", "t/sub/d.txt", "u/h.bin"}},
        {{u + "/ |*.bin", t + "/ |*.doc|REC"}, false, {"u/h.bin", "t/b.doc", "t/sub/e.doc"}},
        // A folder that is not there adds nothing.
        {{t + "/missing |*|REC", u + "/ |*.txt"}, false, {"u/g.txt"}},
    };
    for (const Case& c : cases) {
        const QStringList files = ExpandPathList(c.entries, c.recursive);
        EXPECT_EQ(names(files), c.expected) << c.entries.join(" ; ").toStdString();
        EXPECT_EQ(files.size(), c.expected.size()) << c.entries.join(" ; ").toStdString();
    }
}

TEST_F(ExpandPathListTest, CancelAfterFirstEntrySkipsTheRest) {
    std::atomic<bool> cancel{false};
    int pumps = 0;
    const QStringList files = ExpandPathList({t + "/ |*.txt", u + "/ |*.txt"}, false, &cancel, [&] {
        if (++pumps == 1) cancel = true;  // set while the first entry runs
    });
    EXPECT_EQ(names(files), (QSet<QString>{"t/a.txt"}));
    EXPECT_EQ(pumps, 1);
}

TEST_F(ExpandPathListTest, CaseDistinctNamesAreTwoFiles) {
    const auto& box = vxtest::Sandbox::current();
    box.writeFile("c/a.txt", "1");
    box.writeFile("c/A.txt", "2");
    const QStringList files = ExpandPathList({QString::fromStdString(box.tmpDir()) + "/c"}, false);
    EXPECT_EQ(files.size(), 2);
    EXPECT_TRUE(ListHoldsPath(files, QString::fromStdString(box.tmpDir()) + "/c/A.txt"));
    EXPECT_FALSE(ListHoldsPath(files, QString::fromStdString(box.tmpDir()) + "/c/a.TXT"));
}

TEST(RecycleBin, TrashFoldersAndWindowsBins) {
    const QString home = QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/Trash";
    EXPECT_TRUE(IsRecycleBinPath(home));
    EXPECT_TRUE(IsRecycleBinPath(home + "/files/x.txt"));
    EXPECT_TRUE(IsRecycleBinPath("/media/stick/.Trash-1000/files/a"));
    EXPECT_TRUE(IsRecycleBinPath("/media/stick/.Trash/1000"));
    EXPECT_TRUE(IsRecycleBinPath("/mnt/win/$Recycle.Bin/S-1-5-21"));
    EXPECT_FALSE(IsRecycleBinPath("/home/anna/Trashcan/a"));
    EXPECT_FALSE(IsRecycleBinPath(home + "x/a"));
    EXPECT_EQ(MakeCollectEntry("/data/x", "*.txt"), "/data/x|*.txt|rec");
}

}  // namespace
