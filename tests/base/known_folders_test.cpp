// Special folders by name, by number and by known-folder identifier, with the XDG variables and
// user-dirs.dirs of the sandbox.
#include "base/known_folders.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vx::base;
namespace vp = vx::platform;

namespace {

using vxtest::ScopedEnv;

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(CsidlNames, CaseIgnoredUnknownIsMinusOne) {
    EXPECT_EQ(CSIDLFromName("csidl_appdata"), 26);
    EXPECT_EQ(CSIDLFromName("CSIDL_PROFILES"), 62);
    EXPECT_EQ(CSIDLFromName("CSIDL_COMPUTERSNEARME"), 61);
    EXPECT_EQ(CSIDLFromName("CSIDL_PROGRAM_FILESX86"), 42);
    EXPECT_EQ(CSIDLFromName("CSIDL_NOPE"), -1);
    EXPECT_EQ(CSIDLFromName(""), -1);
    EXPECT_EQ(vp::csidlTable().size(), 58u);
}

TEST(SpecialFolderInfo, UserDirsVirtualMissingAndInvalid) {
    const auto& sb = vxtest::Sandbox::current();
    sb.writeFile(sb.configHome() + "/user-dirs.dirs",
                 "# written by xdg-user-dirs-update\n"
                 "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                 "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                 "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    std::filesystem::create_directories(sb.home() + "/Schreibtisch");
    std::filesystem::create_directories(sb.home() + "/Dokumente");

    TTavoSpecialFolderInfo info;
    EXPECT_EQ(info.FolderID(), 0);
    EXPECT_TRUE(info.IsSupported());
    EXPECT_EQ(info.Path(), q(sb.home() + "/Schreibtisch"));

    info.SetFolderID(5);  // CSIDL_PERSONAL
    EXPECT_EQ(info.Path(), q(sb.home() + "/Dokumente"));
    EXPECT_FALSE(info.IsVirtual());

    info.SetFolderID(4);  // CSIDL_PRINTERS: virtual
    EXPECT_TRUE(info.IsSupported());
    EXPECT_TRUE(info.IsVirtual());
    EXPECT_TRUE(info.Path().isEmpty());
    EXPECT_EQ(info.DisplayName(), "Drucker");

    info.SetFolderID(13);  // CSIDL_MYMUSIC, named but never created
    EXPECT_FALSE(info.IsSupported());
    EXPECT_TRUE(info.Path().isEmpty());
    EXPECT_TRUE(info.DisplayName().isEmpty());

    EXPECT_THROW(info.SetFolderID(9999), ETavoShellFolders);
    EXPECT_EQ(info.FolderID(), 13);
    try {
        info.SetFolderID(-5);
    } catch (const ETavoShellFolders& e) {
        EXPECT_STREQ(e.what(), "Invalid special folder ID");
    }
}

TEST(SpecialFolderInfo, EnvironmentOverridesTheFile) {
    const auto& sb = vxtest::Sandbox::current();
    sb.writeFile(sb.configHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/nonexistent/docs\"\n");
    std::string viaXdg = sb.makeDir("docs-xdg");
    std::string viaSuite = sb.makeDir("docs-suite");
    TTavoSpecialFolderInfo info;
    info.SetFolderID(5);
    EXPECT_FALSE(info.IsSupported());
    {
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", viaXdg);
        info.Refresh();
        EXPECT_EQ(info.Path(), q(viaXdg));
        ScopedEnv suite("VELLUMTREX_FOLDER_PERSONAL", viaSuite + "/");
        info.Refresh();
        EXPECT_EQ(info.Path(), q(viaSuite));
    }
}

TEST(SpecialFolderInfo, ApplicationDataFollowsXdgDataHome) {
    const auto& sb = vxtest::Sandbox::current();
    TTavoSpecialFolderInfo info;
    info.SetFolderID(CSIDLFromName("CSIDL_APPDATA"));
    EXPECT_EQ(info.Path(), q(sb.dataHome()));
    info.SetFolderID(CSIDLFromName("CSIDL_LOCAL_APPDATA"));
    EXPECT_EQ(info.Path(), q(sb.dataHome()));
    info.SetFolderID(CSIDLFromName("CSIDL_WINDOWS"));
    EXPECT_EQ(info.Path(), "/usr");
}

TEST(Directories, TablesByIndex) {
    const auto& sb = vxtest::Sandbox::current();
    TTavoDirectories dirs;
    EXPECT_EQ(dirs.GetUserFolder(12), q(sb.dataHome() + "/applications/"));
    EXPECT_EQ(dirs.GetCommonFolder(4), "/usr/share/applications/");
    EXPECT_EQ(dirs.LocalAppdata(), q(sb.dataHome() + "/"));
    EXPECT_EQ(dirs.GetCommonFolder(TTavoDirectories::cfCommonPersonal), "");
    EXPECT_EQ(dirs.GetCommonFolder(TTavoDirectories::cfCommonDesktop),
              dirs.GetAllUsersFolder(TTavoDirectories::cfCommonDesktop));
    EXPECT_EQ(dirs.GetUserFolder(99), "");
    EXPECT_EQ(dirs.GetUserFolder(-1), "");
    EXPECT_EQ(dirs.TempPath(), q(sb.tmpDir() + "/"));
    EXPECT_EQ(dirs.WindowsDirectory(), "/usr");
    EXPECT_EQ(dirs.SystemDirectory(), "/usr/lib");
    EXPECT_EQ(dirs.GetUserFolder(TTavoDirectories::ufStartup), q(sb.configHome() + "/autostart/"));
}

TEST(KnownFolders, DownloadsOnlyWhenItExists) {
    const auto& sb = vxtest::Sandbox::current();
    sb.writeFile(sb.configHome() + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    QString path = "stale";
    EXPECT_FALSE(GetKnownFolderPath(vp::FOLDERID_Downloads, path));
    EXPECT_TRUE(path.isEmpty());
    std::filesystem::create_directories(sb.home() + "/Downloads");
    EXPECT_TRUE(GetKnownFolderPath(vp::FOLDERID_Downloads, path));
    EXPECT_EQ(path, q(sb.home() + "/Downloads"));

    vp::FolderGuid parsed;
    ASSERT_TRUE(vp::parseFolderGuid("{374de290-123f-4565-9164-39c4925e467b}", parsed));
    EXPECT_EQ(parsed, vp::FOLDERID_Downloads);
    EXPECT_FALSE(vp::parseFolderGuid("{374de290-123f-4565-9164}", parsed));
    vp::FolderGuid unknown;
    ASSERT_TRUE(vp::parseFolderGuid("00000000-0000-0000-0000-000000000001", unknown));
    EXPECT_FALSE(GetKnownFolderPath(unknown, path));
}

}  // namespace
