// Path texts, file state and sizes, drives and the per-user data folder.
#include "base/paths.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace vx::base;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(PathTexts, RebaseTrailingAndFolder) {
    EXPECT_EQ(RebasePath("/old/root/sub/a.txt", "/old/root", "/new"), "/new/sub/a.txt");
    EXPECT_EQ(RebasePath("/old/root", "/old/root", "/new"), "");
    EXPECT_EQ(RebasePath("x/old/y/old/z", "/old", "/n/"), "/n/x/y/z");
    // One left-to-right pass: three separators in a row become two.
    EXPECT_EQ(RebasePath("a///b", "zz", "/n"), "/n/a//b");
    EXPECT_EQ(RemoveTrailingBackslash("/a/b//"), "/a/b/");
    EXPECT_EQ(RemoveTrailingBackslash("/a/b"), "/a/b");
    EXPECT_EQ(IncludeTrailingBackslash("/a"), "/a/");
    EXPECT_EQ(GetFileFolder("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(GetFileFolder("c.txt"), "");
}

TEST(FileSizes, ExactWildcardAndRoundedToCluster) {
    const auto& sb = vxtest::Sandbox::current();
    std::string one = sb.writeFile("sizes/one.bin", "1");
    std::string empty = sb.writeFile("sizes/empty.bin", "");
    sb.writeFile("sizes/zz.dat", std::string(300, 'z'));
    qint64 cluster = GetClusterSize(q(sb.tmpDir()));
    ASSERT_GT(cluster, 0);
    EXPECT_EQ(GetFileSizeByName(q(one), false), 1);
    EXPECT_EQ(GetFileSizeByName(q(one), true), cluster);
    EXPECT_EQ(GetFileSizeByName(q(empty), true), 0);
    EXPECT_EQ(GetFileSizeByName(q(sb.tmpDir() + "/sizes/z?.*"), false), 300);
    EXPECT_EQ(GetFileSizeByName(q(sb.tmpDir() + "/sizes/missing"), false), 0);
    EXPECT_EQ(GetFileSizeByName("", false), 0);

    TStringList list;
    list.Add(q(one));
    list.Add(q(sb.tmpDir() + "/sizes"));  // a folder counts nothing
    list.Add(q(sb.tmpDir() + "/sizes/zz.dat"));
    EXPECT_EQ(GetFilesSizeOfList(&list, false), 301);
    EXPECT_EQ(GetFilesSizeOfList(nullptr, false), 0);
    EXPECT_EQ(GetFilesSizeOfArray({q(one), q(empty), "/nonexistent"}), 1);
}

TEST(FileState, FreeReadOnlyAndInUse) {
    const auto& sb = vxtest::Sandbox::current();
    std::string path = sb.writeFile("state/file.txt", "data");
    EXPECT_EQ(GetFileLockState(q(path)), 2);
    EXPECT_EQ(GetFileAccessMode(q(path)), 2);
    EXPECT_EQ(GetFileLockState(q(path + ".missing")), 0);
    EXPECT_EQ(GetFileAccessMode(q(path + ".missing")), 0);

    {
        // Another descriptor holds the file: in use, and no exclusive open for either mode.
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(GetFileLockState(q(path)), 1);
        EXPECT_EQ(GetFileAccessMode(q(path)), 0);
        close(fd);
    }

    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(GetFileAccessMode(q(path)), 1);  // read-only attribute: no open tried
    EXPECT_TRUE(FileAttrLettersContain(q(path), "r"));
    EXPECT_FALSE(FileAttrLettersContain(q(path), "H"));
    EXPECT_TRUE(FileAttrLettersContain(q(sb.tmpDir() + "/state"), "d"));
    EXPECT_FALSE(FileAttrLettersContain(q(path + ".missing"), "R"));
}

TEST(FileText, AnsiDecodingAndMissingFile) {
    std::string path = vxtest::Sandbox::current().writeFile("ansi.txt", "Gr\xfc\xdf" "e");
    EXPECT_EQ(LoadFileToString(q(path)), QString::fromUtf8("Grüße"));
    EXPECT_EQ(LoadFileToString(q(path + ".missing")), "");
}

TEST(StreamPaths, ColonSplitsOnlyWhenThePathItselfIsMissing) {
    const auto& sb = vxtest::Sandbox::current();
    std::string file = sb.writeFile("st/doc.txt", "x");
    std::string colonName = sb.writeFile("st/a:b", "x");
    QString f, s;
    EXPECT_TRUE(SplitStreamPath(q(file + ":Zone.Identifier"), f, s));
    EXPECT_EQ(f, q(file));
    EXPECT_EQ(s, "Zone.Identifier");
    EXPECT_FALSE(SplitStreamPath(q(colonName), f, s));
    EXPECT_FALSE(SplitStreamPath(q(sb.tmpDir() + "/st/none.txt:s"), f, s));
    EXPECT_FALSE(SplitStreamPath(q(file + ":"), f, s));
}

TEST(Drives, ReadyAndKind) {
    EXPECT_TRUE(IsDriveReady("/"));
    EXPECT_TRUE(IsDriveReady(q(vxtest::Sandbox::current().tmpDir())));
    EXPECT_FALSE(IsDriveReady("relative"));
    EXPECT_FALSE(IsDriveReady("/no/such/drive"));
    EXPECT_FALSE(IsRemovableOrCDDrive(q(vxtest::Sandbox::current().tmpDir())));
    EXPECT_FALSE(IsRemovableOrCDDrive(""));
}

TEST(SystemFolders, MappedNeverToRoot) {
    EXPECT_EQ(GetWindowsDir(), "/usr");
    EXPECT_EQ(GetSystemDir(), "/usr/lib");
    EXPECT_EQ(GetTempDir(), q(vxtest::Sandbox::current().tmpDir() + "/"));
    EXPECT_EQ(GetAppDataFolder(), q(vxtest::Sandbox::current().dataHome() + "/"));
}

TEST(UserDataFolder, CreatedBelowApplicationData) {
    const auto& sb = vxtest::Sandbox::current();
    QString folder = GetUserDataFolder("/opt/vx/Quillmark", "VXQuillmark");
    EXPECT_EQ(folder, q(sb.dataHome() + "/VXQuillmark/"));
    struct stat st;
    EXPECT_EQ(stat((sb.dataHome() + "/VXQuillmark").c_str(), &st), 0);
    EXPECT_EQ(GetUserDataFolder("/opt/vx/Quillmark", ""), q(sb.dataHome() + "/"));
}

TEST(UserDataFolder, MissingApplicationDataIsCreatedPrivate) {
    const auto& sb = vxtest::Sandbox::current();
    std::string fresh = sb.root() + "/fresh/share";
    setenv("XDG_DATA_HOME", fresh.c_str(), 1);
    EXPECT_EQ(GetUserDataFolder("/opt/vx/Quillmark", "VXQuillmark"), q(fresh + "/VXQuillmark/"));
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(UserDataFolder, AnElevatedProcessGivesWhatItMakesBackToTheUser) {
    VX_SKIP_UNLESS_ROOT();
    const auto& sb = vxtest::Sandbox::current();
    std::string fresh = sb.root() + "/elevated/share";
    setenv("XDG_DATA_HOME", fresh.c_str(), 1);
    vxtest::ScopedEnv invoking("VELLUMTREX_INVOKING_UID", "4321");
    EXPECT_EQ(GetUserDataFolder("/opt/vx/Quillmark", "VXQuillmark"), q(fresh + "/VXQuillmark/"));
    struct stat st;
    ASSERT_EQ(stat((fresh + "/VXQuillmark").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    ASSERT_EQ(stat((sb.root() + "/elevated").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);  // outside the user's data folder: left alone
}

TEST(UserDataFolder, AFolderThatCannotBeMadeIsReported) {
    const auto& sb = vxtest::Sandbox::current();
    std::string blocker = sb.writeFile("blocker", "a file where a folder should be");
    setenv("XDG_DATA_HOME", (blocker + "/share").c_str(), 1);
    try {
        GetUserDataFolder("/proc/self/no/such/program", "VXQuillmark");
        FAIL() << "no error raised";
    } catch (const EUserDataFolderError& e) {
        EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(
            "Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte im Verzeichnis: ")));
        EXPECT_TRUE(e.text().endsWith("VXQuillmark/"));
    }
}


// Without HOME the home comes from the user database; where that names no usable folder either
// (nobody's "/nonexistent"), the program is told to stop, and nothing lands beside the program,
// even where the program's folder would take it.
TEST(UserDataFolder, WithoutAHomeNothingIsWrittenBesideTheProgram) {
    VX_SKIP_UNLESS_ROOT();
    const auto& sb = vxtest::Sandbox::current();
    const std::string program = sb.makeDir("open-program");
    ASSERT_EQ(chmod(program.c_str(), 0777), 0);
    ASSERT_TRUE(vxtest::letOthersReach(program));
    const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
        unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        try {
            return "folder " + GetUserDataFolder(q(program + "/Quillmark"), "VXQuillmark").toStdString();
        } catch (const EUserDataFolderError& e) {
            return "error " + e.text().toStdString();
        }
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output.rfind("error Beenden Sie bitte die Anwendung.", 0), 0u) << run.output;
    EXPECT_EQ(rmdir(program.c_str()), 0) << "something was made beside the program";
}

}  // namespace
