// The duplicate finder's commands: mode checks, ignore lists, selection and removal on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <string>

#include "base/quarantine_store.h"
#include "filetools/duplicate_commands.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(DupFinderLevel, DigitsAgainstModes) {
    struct Case {
        int level;
        std::vector<bool> want;
    } cases[] = {{0, {true, false, false}}, {1, {true, true, false}}, {2, {true, true, true}}};
    for (const Case& c : cases) {
        QString sel;
        EXPECT_EQ(DupFinderLevelChecks(c.level, "012", 3, sel), c.want) << c.level;
    }
    QString sel = "1";
    EXPECT_EQ(DupFinderLevelChecks(3, "012", 3, sel), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(sel, "100");
    sel = "011";
    EXPECT_EQ(DupFinderLevelChecks(3, "000", 3, sel), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(UserSelectionOf({true, false, true}), "101");
}

TEST(DupFinderLevel, QuarantineDays) {
    EXPECT_EQ(ClampQuarantineDays("250"), 100);
    EXPECT_EQ(ClampQuarantineDays("-3"), 0);
    EXPECT_EQ(ClampQuarantineDays("abc"), 100);
    EXPECT_EQ(ClampQuarantineDays("42"), 42);
}

TEST(DupIgnoreLists, PathsInBothOrdersAndAtSeparators) {
    auto& box = vxtest::Sandbox::current();
    const QString a = q(box.makeDir("a")), ab = q(box.makeDir("a/b")), abx = q(box.makeDir("ab"));
    QStringList list{ab, abx};
    EXPECT_TRUE(AddIgnorePath(list, a + "/"));
    EXPECT_EQ(list, (QStringList{abx, a}));  // "/a" replaces "/a/b", "/ab" stays
    EXPECT_FALSE(AddIgnorePath(list, ab));   // covered
    EXPECT_FALSE(AddIgnorePath(list, a + "/missing"));
    EXPECT_EQ(list, (QStringList{abx, a}));
    list = {ab};
    EXPECT_TRUE(AddIgnorePath(list, abx));
    EXPECT_EQ(list, (QStringList{ab, abx}));

    const QString f = q(box.writeFile("a/f.txt", "x"));
    QStringList files;
    EXPECT_TRUE(AddIgnoreFile(files, f));
    EXPECT_FALSE(AddIgnoreFile(files, f));
    EXPECT_FALSE(AddIgnoreFile(files, a + "/none.txt"));
    EXPECT_FALSE(AddIgnoreFile(files, a));  // a folder is no file
    EXPECT_TRUE(IsIgnoredFile(files, f));
    EXPECT_FALSE(IsIgnoredFile(files, a + "/F.txt"));
}

TEST(DupSelection, IntelligentKeepsOneOfEveryGroup) {
    std::vector<DupSelGroup> groups{{{"/d/1", 10}, {"/d/2", 10}, {"/d/3", 10}},
                                    {{"/imp/1", 5}, {"/imp/2", 5}}};
    const auto ordinary = [](const QString& p) { return !p.startsWith("/imp/"); };
    EXPECT_EQ(IntelligentSelection(groups, ordinary), 20);
    EXPECT_FALSE(groups[0][0].Checked);
    EXPECT_TRUE(groups[0][1].Checked && groups[0][2].Checked);
    EXPECT_FALSE(groups[1][0].Checked || groups[1][1].Checked);

    std::atomic<bool> cancel{true};
    std::vector<DupSelGroup> untouched{{{"/d/1", 1}, {"/d/2", 1}}};
    EXPECT_EQ(IntelligentSelection(untouched, ordinary, &cancel), 0);
}

TEST(DupSelection, RemovalPlanNeverTakesEveryCopy) {
    std::vector<DupSelGroup> groups{{{"/g1/a", 3, true}, {"/g1/b", 3, true}},
                                    {{"/g2/a", 7, false}, {"/g2/b", 7, true}}};
    const DupRemovalPlan plan = PlanDuplicateRemoval(groups);
    EXPECT_EQ(plan.Files, (QStringList{"/g2/b", "/g1/b"}));
    EXPECT_EQ(plan.Bytes, 10);
    EXPECT_EQ(plan.Kept, QStringList{"/g1/a"});
    EXPECT_FALSE(groups[0][0].Checked);
}

// The whole removal as an unprivileged user, with the real quarantine store: a file that user
// cannot read is not copied and therefore not removed; the others go, and the session has them.
TEST(DupRemoval, QuarantineThenDeleteAsOtherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    auto& box = vxtest::Sandbox::current();
    const std::string dir = box.makeDir("dups"), root = box.makeDir("quarantine");
    const std::string a = box.writeFile("dups/a.txt", "same"), b = box.writeFile("dups/b.txt", "same");
    const std::string c = box.writeFile("dups/c.txt", "same");
    ASSERT_EQ(::chmod(c.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(b.c_str(), 0644), 0);
    ASSERT_TRUE(vxtest::letOthersReach(dir));

    const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
        std::vector<DupSelGroup> groups{{{q(a), 4, true}, {q(b), 4, true}, {q(c), 4, true}}};
        const DupRemovalPlan plan = PlanDuplicateRemoval(groups);
        QString session;
        DupRemovalSteps steps;
        steps.Quarantine = [&](QStringList& files) {
            std::atomic<bool> cancel{false};
            session = vx::base::WriteQuarantineSession(files, q(root), cancel);
        };
        steps.Remove = [](QStringList& files) {
            for (const QString& f : files) DeleteFilePlain(f);
        };
        const DupRemovalOutcome out = RemoveDuplicateFiles(plan.Files, steps);
        std::vector<vx::base::QuarantineEntry> entries;
        vx::base::ReadQuarantineIndex(session, entries);
        std::string text = "removed=" + out.Removed.join(",").toStdString() +
                           " failed=" + out.Failed.join(",").toStdString() + " saved=";
        for (const auto& e : entries)
            if (QFile(e.CopyPath).size() == 4) text += e.OriginalName.toStdString() + ",";
        return text;
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "removed=" + b + " failed=" + c + " saved=" + b + ",");
    EXPECT_EQ(::access(a.c_str(), F_OK), 0);  // the kept first copy
    EXPECT_EQ(::access(c.c_str(), F_OK), 0);
}

}  // namespace
