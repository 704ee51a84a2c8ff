// Folder walks on real trees: counts and sums, callbacks, masks, the age rule, and the two safety
// rules (no symbolic link to a folder is entered, no other volume is entered).
#include "base/folder_walks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <ctime>
#include <string>

#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

class FolderWalks : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto& sb = vxtest::Sandbox::current();
        root = sb.makeDir("tree");
        sb.writeFile("tree/a.txt", std::string(10, 'a'));
        sb.writeFile("tree/sub/b.txt", std::string(10, 'b'));
        sb.writeFile("tree/sub/c.log", std::string(10, 'c'));
        // Outside the tree: must never be reached through the links below.
        outside = sb.makeDir("outside");
        sb.writeFile("outside/secret.txt", "do not list");
        ASSERT_EQ(symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);
        ASSERT_EQ(symlink(outside.c_str(), (root + "/out").c_str()), 0);
    }
    static QStringList lines(const TStringList& list) { return list.ToQStringList(); }

    std::string root, outside;
};

TEST_F(FolderWalks, FilesAndFoldersAddToWhatCallerPassesAndNeverFollowFolderLinks) {
    TStringList files, folders;
    files.Add("earlier");
    int fileCount = 5, folderCount = 2;
    int64_t total = 100;
    CollectFilesAndFolders(q(root), fileCount, files, folderCount, folders, total);
    EXPECT_EQ(fileCount, 8);
    EXPECT_EQ(folderCount, 3);
    EXPECT_EQ(total, 130);
    EXPECT_EQ(lines(files), (QStringList{"earlier", q(root + "/a.txt"), q(root + "/sub/b.txt"),
                                         q(root + "/sub/c.log")}));
    EXPECT_EQ(lines(folders), QStringList{q(root + "/sub")});
}

TEST_F(FolderWalks, ClosingTheProgramStopsTheFolderWalk) {
    TStringList files, folders;
    int fileCount = 0, folderCount = 0;
    int64_t total = 0;
    StopFolderWalks();
    CollectFilesAndFolders(q(root), fileCount, files, folderCount, folders, total);
    ResumeFolderWalks();
    EXPECT_EQ(fileCount + folderCount, 0);
    CollectFilesAndFolders(q(root), fileCount, files, folderCount, folders, total);
    EXPECT_EQ(fileCount, 3);
}

TEST_F(FolderWalks, CollectFilesCallsOnFileOnlyForTheStartingFolder) {
    TStringList list;
    int count = 0;
    QStringList seenFiles, seenFolders;
    CollectFiles(
        q(root), count, list, true, 7,
        [&](const QString& folder, intptr_t tag) {
            EXPECT_EQ(tag, 7);
            seenFolders << folder;
        },
        [&](const QString& name, const QString& folder, int, int64_t size) {
            seenFiles << folder + name;
            EXPECT_EQ(size, 10);
        });
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(seenFiles, QStringList{q(root + "/a.txt")});
    EXPECT_EQ(seenFolders, (QStringList{q(root + "/"), q(root + "/sub/")}));

    TStringList flat;
    int flatCount = 0;
    int64_t size = 0;
    CollectFilesWithSize(q(root + "/"), flatCount, flat, size, false);
    EXPECT_EQ(flatCount, 1);
    EXPECT_EQ(size, 10);
}

TEST_F(FolderWalks, MasksFilterTheWholeListIncludingEarlierEntries) {
    struct Case {
        const char* masks;
        int expected;
    } cases[] = {
        {"*.txt", 2}, {" *.TXT ; *.log", 3}, {"[a-b].txt", 2}, {"[!a]*", 2}, {"?.log", 1}, {"", 0},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.Add("/elsewhere/z.txt");
        int count = 1;
        EXPECT_TRUE(CollectFilesByMasks(q(root), c.masks, count, list, true));
        // The earlier entry is filtered too, but never counted among the ones the walk added.
        int earlier = list.IndexOf("/elsewhere/z.txt") >= 0 ? 1 : 0;
        EXPECT_EQ(list.Count() - earlier, c.expected) << c.masks;
        EXPECT_EQ(count, list.Count()) << c.masks;
    }
}

TEST(FileMasks, SetsRangesAndStars) {
    EXPECT_TRUE(MatchesFileMask("report.tmp", "*.tmp"));
    EXPECT_TRUE(MatchesFileMask("noext", "*.*"));
    EXPECT_FALSE(MatchesFileMask("report.tmp", "*.tm"));
    EXPECT_TRUE(MatchesFileMask("b1", "[a-c][0-9]"));
    EXPECT_FALSE(MatchesFileMask("d1", "[a-c][0-9]"));
    EXPECT_TRUE(MatchesFileMask("x", "[!a-c]"));
    EXPECT_TRUE(MatchesFileMask("", "*"));
    EXPECT_FALSE(MatchesFileMask("ab", "?"));
}

TEST_F(FolderWalks, AgeRuleComparesCalendarDaysOfLastAccess) {
    const auto& sb = vxtest::Sandbox::current();
    std::string aged = sb.makeDir("aged");
    auto fileWithAccess = [&](const std::string& name, int daysAgo, int bytes) {
        std::string path = sb.writeFile("aged/" + name, std::string(bytes, 'x'));
        struct timespec times[2];
        times[0].tv_sec = time(nullptr) - static_cast<time_t>(daysAgo) * 86400;
        times[0].tv_nsec = 0;
        times[1].tv_sec = 0;
        times[1].tv_nsec = UTIME_OMIT;
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    fileWithAccess("today", 0, 1);
    fileWithAccess("yesterday", 1, 10);
    fileWithAccess("old/three_days", 3, 100);

    int64_t size = 5;
    EXPECT_EQ(GetFolderSizeOlderThan(q(aged), size, 1), 105);
    size = 0;
    EXPECT_EQ(GetFolderSizeOlderThan(q(aged), size, 0), 111);
    size = 0;
    EXPECT_EQ(GetFolderSizeOlderThan(q(aged), size, 5), 0);
}

TEST_F(FolderWalks, FindFilesToListHonoursAttributesAndMask) {
    vxtest::Sandbox::current().writeFile("tree/.hidden", "h");
    TStringList list;
    EXPECT_TRUE(FindFilesToList(q(root + "/*.*"), faAnyFile, list, false));
    EXPECT_EQ(list.ToQStringList(), (QStringList{".hidden", "a.txt", "out", "sub"}));

    TStringList plain;
    EXPECT_TRUE(FindFilesToList(q(root + "/*"), faArchive, plain, true));
    EXPECT_EQ(plain.ToQStringList(), (QStringList{q(root + "/a.txt"), q(root + "/out")}));

    TStringList none;
    EXPECT_FALSE(FindFilesToList(q(root + "/*.doc"), faAnyFile, none, false));
    EXPECT_FALSE(FindFilesToList(q(root + "/missing/*"), faAnyFile, none, false));
}

TEST(WildcardPaths, ExpandsStarsAgainstExistingFolders) {
    const auto& sb = vxtest::Sandbox::current();
    std::string users = sb.makeDir("Users");
    sb.makeDir("Users/anna/AppData/Local");
    sb.makeDir("Users/bert/AppData/Local");
    sb.makeDir("Users/carl/AppData");
    QStringList found = ExpandWildcardPath(q(users + "/*/AppData/Local"));
    EXPECT_EQ(found,
              (QStringList{q(users + "/anna/AppData/Local"), q(users + "/bert/AppData/Local")}));
    EXPECT_EQ(ExpandWildcardPath(q(users + "/b*/AppData")),
              QStringList{q(users + "/bert/AppData")});
    EXPECT_TRUE(ExpandWildcardPath("missing/anna").isEmpty());
    EXPECT_TRUE(ExpandWildcardPath("").isEmpty());
}

TEST(FolderWalkVolumes, AMountInsideTheTreeIsNotEntered) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    std::string inside = image.mountPoint() + "/on_other_volume.txt";
    {
        int fd = open(inside.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "x", 1), 1);
        close(fd);
    }
    std::string parent = image.mountPoint().substr(0, image.mountPoint().rfind('/'));
    TStringList files, folders;
    int fileCount = 0, folderCount = 0;
    int64_t total = 0;
    CollectFilesAndFolders(q(parent), fileCount, files, folderCount, folders, total);
    for (const QString& f : files.ToQStringList())
        EXPECT_FALSE(f.startsWith(q(image.mountPoint()))) << f.toStdString();
    EXPECT_EQ(folders.IndexOf(q(image.mountPoint())), -1);

    // Started on the mount itself, the walk lists it.
    TStringList own;
    int count = 0;
    CollectFiles(q(image.mountPoint()), count, own, true);
    EXPECT_GE(own.IndexOf(q(inside)), 0);
}

}  // namespace

namespace {

// A bind mount of a folder (or a file) of the same volume is another mount all the same.
TEST_F(FolderWalks, AFolderOrFileBoundIntoTheTreeIsNotEntered) {
    VX_SKIP_UNLESS_MOUNT();
    const auto& sb = vxtest::Sandbox::current();
    std::string bound = sb.makeDir("tree/sub/bound");
    ASSERT_EQ(mount(outside.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
    std::string boundFile = sb.writeFile("tree/bound.txt", "x");
    ASSERT_EQ(
        mount((outside + "/secret.txt").c_str(), boundFile.c_str(), nullptr, MS_BIND, nullptr), 0);
    TStringList files, folders;
    int fileCount = 0, folderCount = 0;
    int64_t total = 0;
    CollectFilesAndFolders(q(root), fileCount, files, folderCount, folders, total);
    TStringList listed;
    int count = 0;
    CollectFiles(q(root), count, listed, true);
    int64_t old = 0;
    GetFolderSizeOlderThan(q(root), old, 0);
    umount2(boundFile.c_str(), 0);
    umount2(bound.c_str(), 0);
    for (const QString& f : files.ToQStringList() + listed.ToQStringList()) {
        EXPECT_FALSE(f.contains("bound")) << f.toStdString();
        EXPECT_FALSE(f.contains("secret")) << f.toStdString();
    }
    EXPECT_EQ(folders.IndexOf(q(bound)), -1);
    EXPECT_EQ(old, 30);  // a.txt, b.txt and c.log only
}

}  // namespace
