// The shell-folder table: XDG locations, user-dirs.dirs, overrides, and the folders of the user
// who asked for elevation.
#include "platform/shell_folders.h"
#include "platform/system_info.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

namespace vp = vx::platform;

namespace {

using vxtest::ScopedEnv;

TEST(ShellFolders, TableIsCompleteAndDistinct) {
    std::set<int> values;
    std::set<std::string> names;
    for (const auto& entry : vp::csidlTable()) {
        values.insert(entry.csidl);
        names.insert(entry.name);
        vp::ShellFolder folder = vp::shellFolder(entry.csidl);
        EXPECT_TRUE(folder.known);
        EXPECT_FALSE(folder.displayName.empty()) << entry.name;
        // Windows and system folders map into /usr, never onto the root itself.
        EXPECT_NE(folder.path, "/") << entry.name;
    }
    EXPECT_EQ(values.size(), 58u);
    EXPECT_EQ(names.size(), 58u);
    EXPECT_FALSE(vp::shellFolder(9999).known);
    EXPECT_EQ(vp::csidlFromName("Csidl_Personal"), vp::CSIDL_PERSONAL);
}

TEST(ShellFolders, XdgLocations) {
    const auto& sb = vxtest::Sandbox::current();
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_APPDATA).path, sb.dataHome());
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_INTERNET_CACHE).path, sb.cacheHome());
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_STARTUP).path, sb.configHome() + "/autostart");
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_PROGRAMS).path, sb.dataHome() + "/applications");
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_FONTS).path, sb.dataHome() + "/fonts");
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_PROFILE).path, sb.home());
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_COMMON_APPDATA).path, "/var/lib");
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_SYSTEM).path, "/usr/lib");
    EXPECT_TRUE(vp::shellFolder(vp::CSIDL_PRINTERS).isVirtual);
    EXPECT_TRUE(vp::shellFolder(vp::CSIDL_COOKIES).path.empty());
    EXPECT_EQ(vp::userDataFolderPath(), sb.dataHome() + "/VXQuillmark");
    // Without user-dirs.dirs: the desktop below HOME, the other user folders HOME itself.
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_DESKTOPDIRECTORY).path, sb.home() + "/Desktop");
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_PERSONAL).path, sb.home());
}

TEST(ShellFolders, UserDirsFileRules) {
    const auto& sb = vxtest::Sandbox::current();
    sb.writeFile(sb.configHome() + "/user-dirs.dirs",
                 "# comment\n"
                 "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                 "  XDG_PICTURES_DIR=\"/srv/Bilder mit \\\"Anf\\\"\"\n"
                 "XDG_VIDEOS_DIR=\"relative/ignored\"\n"
                 "XDG_MUSIC_DIR=\"$HOME/Musik2\"\n"
                 "XDG_TEMPLATESX_DIR=\"/wrong\"\n");
    EXPECT_EQ(vp::xdgUserDir("MUSIC"), sb.home() + "/Musik2");
    EXPECT_EQ(vp::xdgUserDir("PICTURES"), "/srv/Bilder mit \"Anf\"");
    EXPECT_EQ(vp::xdgUserDir("VIDEOS"), "");
    EXPECT_EQ(vp::xdgUserDir("TEMPLATES"), "");
    {
        ScopedEnv env("XDG_MUSIC_DIR", "/media/music");
        EXPECT_EQ(vp::shellFolder(vp::CSIDL_MYMUSIC).path, "/media/music");
    }
    {
        ScopedEnv env("VELLUMTREX_FOLDER_MYMUSIC", "/override/music/");
        EXPECT_EQ(vp::shellFolder(vp::CSIDL_MYMUSIC).path, "/override/music");
        ScopedEnv relative("VELLUMTREX_FOLDER_FONTS", "not/absolute");
        EXPECT_EQ(vp::shellFolder(vp::CSIDL_FONTS).path, sb.dataHome() + "/fonts");
    }
}

TEST(ShellFolders, ElevatedProcessUsesTheInvokingUsersHome) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root (effective uid 0)";
    struct passwd* daemon = getpwnam("daemon");
    struct passwd* root = getpwuid(0);
    if (!daemon || !root) GTEST_SKIP() << "no daemon user to stand in for the invoking user";
    std::string uid = std::to_string(daemon->pw_uid);
    std::string daemonHome = daemon->pw_dir;
    std::string rootHome = root->pw_dir;
    ScopedEnv pkexec("PKEXEC_UID", uid.c_str());
    {
        ScopedEnv home("HOME", rootHome.c_str());
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(vp::shellFolder(vp::CSIDL_PROFILE).path, daemonHome);
        EXPECT_EQ(vp::userDataFolderPath(), daemonHome + "/.local/share/VXQuillmark");
    }
    // A HOME that is not root's was chosen on purpose and wins.
    EXPECT_EQ(vp::shellFolder(vp::CSIDL_PROFILE).path, vxtest::Sandbox::current().home());
}

// Root working for a user takes the user's TMPDIR only where the user could write: the plug-ins
// clean %TEMP%, and a TMPDIR naming a folder of root's would have root clean it on the user's word.
TEST(ShellFolders, AnElevatedRunTakesTheUsersTempFolderOnlyWhereTheUserCouldWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root (effective uid 0)";
    const auto& sb = vxtest::Sandbox::current();
    const std::string roots = sb.makeDir("roots-tmp");
    const std::string users = sb.makeDir("users-tmp");
    ASSERT_EQ(::chmod(roots.c_str(), 0755), 0);
    ASSERT_EQ(::chown(users.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    ASSERT_TRUE(vxtest::letOthersReach(users));
    const std::string uid = std::to_string(vxtest::kNobody);
    ScopedEnv invoker("VELLUMTREX_INVOKING_UID", uid.c_str());
    const struct {
        std::string tmpdir, expected;
    } cases[] = {{roots, "/tmp"}, {users, users}, {"/nonexistent-vx-tmp", "/tmp"}};
    for (const auto& c : cases) {
        ScopedEnv tmp("TMPDIR", c.tmpdir.c_str());
        EXPECT_EQ(vp::locationPath(vp::FolderLocation::Temp), c.expected) << c.tmpdir;
    }
    // Root for root keeps its own TMPDIR.
    ScopedEnv self("VELLUMTREX_INVOKING_UID", "0");
    ScopedEnv tmp("TMPDIR", roots.c_str());
    EXPECT_EQ(vp::locationPath(vp::FolderLocation::Temp), roots);
}

TEST(SystemInfo, OsReleaseQuotingAndFallbacks) {
    const auto& sb = vxtest::Sandbox::current();
    std::string quoted = sb.writeFile("os-release",
                                      "NAME='Example Linux'\nVERSION=\"7 (Kiwi)\"\nID=example\n"
                                      "VERSION_ID=7\n# PRETTY_NAME=\"commented\"\n");
    vp::OsRelease release = vp::readOsRelease(quoted);
    EXPECT_EQ(release.name, "Example Linux");
    EXPECT_EQ(release.prettyName, "Example Linux 7 (Kiwi)");
    EXPECT_EQ(release.id, "example");
    EXPECT_EQ(release.versionId, "7");
    vp::OsRelease missing = vp::readOsRelease(sb.tmpDir() + "/none");
    EXPECT_EQ(missing.name, "Linux");
    EXPECT_EQ(missing.prettyName, "Linux");

    vp::KernelInfo kernel = vp::readKernelInfo();
    EXPECT_EQ(kernel.sysname, "Linux");
    EXPECT_EQ(kernel.release.rfind(std::to_string(kernel.major) + "." + std::to_string(kernel.minor), 0),
              0u);
}

TEST(SystemInfo, AdministratorAnswersCanBeInjected) {
    EXPECT_EQ(vp::isAdministrator(), geteuid() == 0);
    vp::setAdministratorForTesting(false);
    EXPECT_FALSE(vp::isAdministrator());
    vp::setAdministratorForTesting(true);
    EXPECT_TRUE(vp::isAdministrator());
    vp::setAdministratorForTesting(std::nullopt);
    vp::setAdministratorsGroupForTesting(false);
    EXPECT_FALSE(vp::isInAdministratorsGroup());
    vp::setAdministratorsGroupForTesting(std::nullopt);
    if (geteuid() == 0) {
        EXPECT_TRUE(vp::isInAdministratorsGroup());
    }
}

}  // namespace
