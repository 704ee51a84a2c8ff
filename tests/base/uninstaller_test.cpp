// The installed-programs list from a registry-store fixture and a dpkg status fixture, and
// uninstalling through a stand-in for the elevation launcher.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/registry.h"
#include "base/uninstaller.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::base;
using vx::base::TRegistry;

namespace {

const QString k64 = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
const QString k32 = QStringLiteral("\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

struct Value {
    const char* name;
    QVariant data;  // QString: REG_SZ, int: REG_DWORD
};

void entry(const QString& base, const QString& name, std::initializer_list<Value> values) {
    TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(base + name, true));
    for (const Value& v : values) {
        if (v.data.typeId() == QMetaType::Int) reg.WriteInteger(QLatin1String(v.name), v.data.toInt());
        else reg.WriteString(QLatin1String(v.name), v.data.toString());
    }
}

const char* kStatus = R"(Package: coreutils
Essential: yes
Status: install ok installed
Priority: required
Architecture: amd64
Version: 9.1-1
Description: GNU core utilities
 This package contains the basic file, shell and text manipulation
 utilities.

Package: mtools
Status: install ok installed
Priority: optional
Architecture: amd64
Version: 4.0.33-1
Homepage: https://example.org/mtools

Package: oldtool
Status: deinstall ok config-files
Architecture: amd64
Version: 1.0

Package: libc6
Status: install ok installed
Priority: optional
Architecture: i386
Version: 2.36-9
)";

QStringList names(TUninstaller& u, bool view64) {
    QStringList out;
    for (int i = 0; i < (view64 ? u.Count64 : u.Count32); ++i)
        out << (view64 ? u.GetSubKey64(i) : u.GetSubKey32(i));
    return out;
}

// A launcher that records its argument vector, one argument per line.
std::string installLauncher(std::string& record) {
    const auto& box = vxtest::Sandbox::current();
    record = box.tmpDir() + "/launcher.args";
    const std::string script =
        box.writeFile("bin/launcher", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record + ".part\"\nmv \"" +
                                          record + ".part\" \"" + record + "\"\n");
    chmod(script.c_str(), 0755);
    return script;
}

QStringList waitForRecord(const std::string& record) {
    for (int i = 0; i < 200 && access(record.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    QStringList lines = QString::fromStdString(vxtest::readFile(record)).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class UninstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vxtest::isRoot()) GTEST_SKIP() << "the machine's uninstall keys are written by root only";
        statusFile = QString::fromStdString(vxtest::Sandbox::current().writeFile("dpkg/status", kStatus));
        entry(k64, QStringLiteral("Gut"), {{"DisplayName", QStringLiteral("Gutes Programm")},
                                          {"UninstallString", QStringLiteral("/opt/gut/uninstall --all")},
                                          {"URLInfoAbout", QStringLiteral("https://example.org")}});
        entry(k64, QStringLiteral("Leer"), {{"DisplayName", QStringLiteral("   ")},
                                           {"UninstallString", QStringLiteral("/opt/leer/uninstall")}});
        entry(k64, QStringLiteral("NurLeise"), {{"DisplayName", QStringLiteral("Leise")},
                                               {"QuietUninstallString", QStringLiteral("/opt/l/u -q")}});
        entry(k64, QStringLiteral("Gesperrt"), {{"DisplayName", QStringLiteral("Gesperrt")},
                                               {"UninstallString", QStringLiteral("/opt/g/u")},
                                               {"NoRemove", 1},
                                               {"SystemComponent", 1}});
        // A value of the wrong type: what was read before it stands.
        entry(k64, QStringLiteral("Schief"), {{"DisplayName", QStringLiteral("Schief")},
                                             {"UninstallString", QStringLiteral("/opt/s/u")},
                                             {"DisplayIcon", 7},
                                             {"URLInfoAbout", QStringLiteral("https://s")}});
        entry(k32, QStringLiteral("{GUID-1}"), {{"DisplayName", QStringLiteral("Alt")},
                                               {"UninstallString", QStringLiteral("MsiExec.exe /X{GUID-1}")}});
        u.DpkgStatusFile = statusFile;
        u.RefreshList();
    }

    QString statusFile;
    TUninstaller u;
};

}  // namespace

TEST_F(UninstallerTest, ListsBothViewsAndThePackages) {
    EXPECT_EQ(names(u, false), (QStringList{QStringLiteral("{GUID-1}"), QStringLiteral("dpkg:libc6:i386")}));
    EXPECT_EQ(names(u, true), (QStringList{QStringLiteral("Gesperrt"), QStringLiteral("Gut"),
                                           QStringLiteral("Schief"), QStringLiteral("dpkg:coreutils:amd64"),
                                           QStringLiteral("dpkg:mtools:amd64")}));
    EXPECT_THROW(u.GetSubKey32(u.Count32), vx::base::EStringListError);
    EXPECT_THROW(u.GetApplication64(QStringLiteral("Leer")), vx::base::EStringListError);

    const TApplication gut = u.GetApplication64(QStringLiteral("gut"));
    EXPECT_EQ(gut.ValueName, QStringLiteral("Gut"));
    EXPECT_EQ(gut.URLInfoAbout, QStringLiteral("https://example.org"));
    EXPECT_TRUE(gut.Uninstallable);
    EXPECT_FALSE(gut.WindowsInstaller || gut.SystemComponent);
    const TApplication locked = u.GetApplication64(QStringLiteral("Gesperrt"));
    EXPECT_FALSE(locked.Uninstallable);
    EXPECT_TRUE(locked.SystemComponent);
    const TApplication odd = u.GetApplication64(QStringLiteral("Schief"));
    EXPECT_EQ(odd.UninstallString, QStringLiteral("/opt/s/u"));
    EXPECT_TRUE(odd.URLInfoAbout.isEmpty());
    EXPECT_TRUE(u.GetApplication32(QStringLiteral("{GUID-1}")).WindowsInstaller);

    const TApplication core = u.GetApplication64(QStringLiteral("dpkg:coreutils:amd64"));
    EXPECT_EQ(core.DisplayName, QStringLiteral("coreutils 9.1-1"));
    EXPECT_EQ(core.UninstallString, QStringLiteral("apt-get remove coreutils"));
    EXPECT_TRUE(core.SystemComponent && core.WindowsInstaller);
    EXPECT_FALSE(core.Uninstallable);
    const TApplication libc = u.GetApplication32(QStringLiteral("dpkg:libc6:i386"));
    EXPECT_EQ(libc.UninstallString, QStringLiteral("apt-get remove libc6:i386"));
    EXPECT_TRUE(libc.Uninstallable);
    EXPECT_FALSE(libc.SystemComponent);
}

TEST_F(UninstallerTest, DeleteRemovesRegistryEntriesButNeverPackages) {
    EXPECT_TRUE(u.Delete64(QStringLiteral("Gut")));
    TRegistry reg(vx::base::KEY_READ | vx::base::KEY_WOW64_64KEY);
    reg.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists(k64 + QStringLiteral("Gut")));
    EXPECT_FALSE(u.Delete64(QStringLiteral("Gut")));  // already gone: nothing went now
    EXPECT_FALSE(u.Delete64(QStringLiteral("dpkg:mtools:amd64")));
    EXPECT_TRUE(u.Delete32(QStringLiteral("{GUID-1}")));
    EXPECT_FALSE(reg.KeyExists(k32 + QStringLiteral("{GUID-1}")));
    EXPECT_TRUE(reg.KeyExists(k64 + QStringLiteral("Schief")));
}

TEST_F(UninstallerTest, UninstallStringRunsAsAnArgumentVectorAfterConfirmation) {
    std::string record;
    vxtest::ScopedEnv launcher("VELLUMTREX_ELEVATE", installLauncher(record));
    const std::string program = vxtest::Sandbox::current().writeFile("Mein Programm/uninst.sh", "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
    entry(k64, QStringLiteral("Echt"),
          {{"DisplayName", QStringLiteral("Echt")},
           {"UninstallString", QStringLiteral("\"%1\" /S \"a b\" ;rm -rf x").arg(QString::fromStdString(program))}});
    u.RefreshList();

    QStringList asked;
    EXPECT_FALSE(u.Uninstall64(QStringLiteral("Echt"), [&](const TApplication&, const QStringList& c, const QString&) {
        asked = c;
        return false;
    }));
    EXPECT_EQ(asked, (QStringList{QString::fromStdString(program), QStringLiteral("/S"), QStringLiteral("a b"),
                                  QStringLiteral(";rm"), QStringLiteral("-rf"), QStringLiteral("x")}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(record.c_str(), F_OK), 0) << "a declined uninstall started something";

    EXPECT_TRUE(u.Uninstall64(QStringLiteral("Echt"), [](auto&&...) { return true; }));
    const QStringList argv = waitForRecord(record);
    ASSERT_GE(argv.size(), 6);
    EXPECT_EQ(argv.mid(argv.size() - 6), asked);

    // Nothing to run: a missing program, or an entry that asks not to be removed.
    EXPECT_FALSE(u.Uninstall64(QStringLiteral("Gut"), [](auto&&...) { return true; }));
    EXPECT_FALSE(u.Uninstall64(QStringLiteral("Gesperrt"), [](auto&&...) { return true; }));
    EXPECT_FALSE(u.Uninstall64(QStringLiteral("dpkg:coreutils:amd64"), [](auto&&...) { return true; }));
}

TEST_F(UninstallerTest, PackageRemovalShowsTheSimulationFirst) {
    if (vxtest::runCommand({"/usr/bin/apt-get", "-s", "remove", "mtools"}).exitCode != 0)
        GTEST_SKIP() << "apt-get cannot simulate removing mtools here";
    std::string record;
    vxtest::ScopedEnv launcher("VELLUMTREX_ELEVATE", installLauncher(record));
    QString preview;
    QStringList command;
    EXPECT_TRUE(u.Uninstall64(QStringLiteral("dpkg:mtools:amd64"),
                              [&](const TApplication& app, const QStringList& c, const QString& p) {
                                  EXPECT_EQ(app.ValueName, QStringLiteral("dpkg:mtools:amd64"));
                                  command = c;
                                  preview = p;
                                  return true;
                              }));
    EXPECT_TRUE(preview.startsWith(QStringLiteral("Remv mtools"))) << preview.toStdString();
    EXPECT_EQ(command, (QStringList{QStringLiteral("/usr/bin/apt-get"), QStringLiteral("remove"),
                                    QStringLiteral("-y"), QStringLiteral("mtools")}));
    const QStringList argv = waitForRecord(record);
    ASSERT_GE(argv.size(), 4);
    EXPECT_EQ(argv.mid(argv.size() - 4), command);
}

TEST(UninstallerCommandLine, SplitsLikeTheSystem) {
    const struct {
        const char* line;
        QStringList args;
    } cases[] = {
        {R"("C:\Program Files\X\unins000.exe" /SILENT)", {R"(C:\Program Files\X\unins000.exe)", "/SILENT"}},
        {R"(MsiExec.exe /X{1234})", {"MsiExec.exe", "/X{1234}"}},
        {R"(a\\\"b "c d"e  "")", {R"(a\"b)", "c de", ""}},
        {R"(C:\dir\\ x)", {R"(C:\dir\\)", "x"}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.args) << c.line;
}
