// The system record, administrator answers, protected registry keys and shortcut targets.
#include "base/check_privileges.h"
#include "base/shortcut.h"
#include "base/system_level.h"
#include "platform/system_info.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace vx::base;
namespace reg = vx::platform::registry;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(SystemLevel, VersionNumbersToEnum) {
    struct Case {
        uint32_t major, minor;
        bool workstation;
        TOsEnum expected;
    } cases[] = {
        {10, 0, true, osWin10},   {10, 0, false, osWin10},    {6, 4, true, osWinNtNew},
        {6, 9, false, osWinNtNew}, {7, 0, true, osWinNtNew},  {11, 0, true, osWinNtNew},
        {6, 1, true, osWin7},     {6, 1, false, osWin2008r2}, {6, 3, true, osWin81},
        {5, 1, false, osWinXP},   {5, 2, false, osWin2003},   {5, 2, true, osWinXP},
        {4, 0, true, osWinNt4},   {3, 51, true, osWinNtOld},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NtVersionToEnum(c.major, c.minor, c.workstation), c.expected)
            << c.major << "." << c.minor;
    EXPECT_EQ(OsEnumName(osWin10), "Windows 10");
    EXPECT_EQ(OsEnumName(osWinNtNew), "Windows NT New");
    EXPECT_EQ(OsEnumName(osWin95osr2), "Windows 95 OSR-2");
}

TEST(SystemLevel, LinuxIsTheNewestKnownSystem) {
    TOS os = GetOSInfo();
    EXPECT_EQ(os.Enum, osWin10);
    EXPECT_GT(os.Enum, osWin2003);  // "Vista or newer"
    EXPECT_TRUE(os.winNt);
    EXPECT_FALSE(os.win9x);
    EXPECT_EQ(os.win9xEnum, osNone);
    EXPECT_TRUE(os.spStr.isEmpty());
    std::string pretty = vx::platform::readOsRelease().prettyName;
    EXPECT_TRUE(os.description.startsWith(q(pretty))) << os.description.toStdString();
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    if (std::string(names.machine) == "x86_64") {
        EXPECT_TRUE(os.x64);
        EXPECT_TRUE(os.description.endsWith(" x64"));
    }
    EXPECT_EQ(OSInfo().description, OSDescription());
    EXPECT_TRUE(bIsNT());
    EXPECT_TRUE(IsWin64());
}

class AdminAnswer : public ::testing::Test {
protected:
    void TearDown() override {
        vx::platform::setAdministratorForTesting(std::nullopt);
        vx::platform::setAdministratorsGroupForTesting(std::nullopt);
        ResetSystemLevelForTesting();
    }
};

TEST_F(AdminAnswer, InjectedAnswersReachEveryTest) {
    for (bool admin : {false, true}) {
        vx::platform::setAdministratorForTesting(admin);
        vx::platform::setAdministratorsGroupForTesting(!admin);
        ResetSystemLevelForTesting();
        EXPECT_EQ(ShellIsUserAnAdmin(), admin);
        EXPECT_EQ(IsUserAdmin(), admin);
        EXPECT_EQ(bIsAdmin(), admin);
        EXPECT_EQ(HasAdminRights(), admin);
        EXPECT_EQ(IsAdminGroupMember(), !admin);
        EXPECT_EQ(InAdminGroup(), !admin);
        EXPECT_EQ(TestTokenMembershipEx(nullptr, 544), !admin);
    }
    EXPECT_TRUE(IsUserInBuiltinGroup(545));
    EXPECT_FALSE(IsUserInBuiltinGroup(546));
}

TEST_F(AdminAnswer, RealAnswerIsTheEffectiveUid) {
    EXPECT_EQ(ShellIsUserAnAdmin(), geteuid() == 0);
    if (geteuid() == 0) {
        EXPECT_TRUE(IsAdminGroupMember());
    }
}

TEST(Redirection, SwitchesDoNothingAndSucceed) {
    void* old = reinterpret_cast<void*>(1);
    EXPECT_TRUE(DisableWow64Redirection(old));
    EXPECT_EQ(old, nullptr);
    EXPECT_TRUE(RevertWow64Redirection(old));
}

TEST_F(AdminAnswer, ProtectedKeys) {
    reg::Key key;
    ASSERT_EQ(reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Acme\\Orphan", reg::KEY_ALL_ACCESS,
                             key),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Vellumtrex\\Quillmark",
                             reg::KEY_ALL_ACCESS, key),
              reg::ERROR_SUCCESS);
    key.close();
    const uint32_t all = reg::KEY_ALL_ACCESS;
    EXPECT_FALSE(IsRegKeyProtected(reg::HKEY_CURRENT_USER, " \\Software\\Acme\\Orphan ", true, all));
    EXPECT_FALSE(IsRegKeyProtected(reg::HKEY_CURRENT_USER, "Software\\Acme", true, all));
    EXPECT_TRUE(IsRegKeyProtected(reg::HKEY_CURRENT_USER, "Software\\Acme\\Missing", true, all));
    EXPECT_TRUE(IsRegKeyProtected(reg::HKEY_CURRENT_USER, "\\software\\vellumtrex\\QUILLMARK",
                                  true, all));
    EXPECT_TRUE(IsRegKeyProtected(reg::HKEY_CURRENT_USER, "Software", true, all));

    // A machine key that an unprivileged user cannot open with full access is protected.
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, "Software\\Acme", reg::KEY_ALL_ACCESS, key),
              reg::ERROR_SUCCESS);
    key.close();
    EXPECT_FALSE(IsRegKeyProtected(reg::HKEY_LOCAL_MACHINE, "Software\\Acme", true, all));
    vx::platform::setAdministratorForTesting(false);
    EXPECT_TRUE(IsRegKeyProtected(reg::HKEY_LOCAL_MACHINE, "Software\\Acme", true, all));
    EXPECT_FALSE(IsRegKeyProtected(reg::HKEY_LOCAL_MACHINE, "Software\\Acme", true, reg::KEY_READ));
}

// --- shortcuts ---

void put32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void put16(QByteArray& b, uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

// A shell link as Windows writes one: header, an item-ID list, link info, and a name string.
QByteArray shellLink(const QByteArray& localBase, const QByteArray& netName,
                     const QByteArray& suffix, const QString& relativePath = {}) {
    const bool info = !localBase.isEmpty() || !netName.isEmpty();
    uint32_t flags = 0x01 | 0x04 | 0x80;  // item-ID list, name, Unicode
    if (info) flags |= 0x02;
    if (!relativePath.isEmpty()) flags |= 0x08;
    QByteArray b;
    put32(b, 0x4C);
    b.append(QByteArray::fromHex("0114020000000000c000000000000046"));
    put32(b, flags);
    put32(b, 0x20);          // file attributes
    b.append(QByteArray(24, '\0'));  // three file times
    put32(b, 1234);          // file size
    put32(b, 0);             // icon index
    put32(b, 1);             // show command
    b.append(QByteArray(12, '\0'));  // hot key and reserved
    // Item-ID list: one item of 4 bytes, then the terminator.
    put16(b, 2 + 4 + 2);
    put16(b, 4 + 2);
    put32(b, 0xBEEFCAFE);
    put16(b, 0);
    if (info) {
        QByteArray body;
        uint32_t headerSize = 0x1C;
        QByteArray volume, cnrl;
        uint32_t volumeOffset = 0, localOffset = 0, cnrlOffset = 0, suffixOffset = 0;
        uint32_t at = headerSize;
        if (!localBase.isEmpty()) {
            put32(volume, 0x11);
            put32(volume, 3);
            put32(volume, 0x1234ABCD);
            put32(volume, 0x10);
            volume.append('\0');
            volumeOffset = at;
            at += volume.size();
            localOffset = at;
            at += localBase.size() + 1;
        }
        if (!netName.isEmpty()) {
            cnrlOffset = at;
            put32(cnrl, 0x14 + netName.size() + 1);
            put32(cnrl, 0);
            put32(cnrl, 0x14);
            put32(cnrl, 0);
            put32(cnrl, 0x20000);
            cnrl.append(netName).append('\0');
            at += cnrl.size();
        }
        suffixOffset = at;
        at += suffix.size() + 1;
        put32(body, at);
        put32(body, headerSize);
        put32(body, (localBase.isEmpty() ? 0 : 1) | (netName.isEmpty() ? 0 : 2));
        put32(body, volumeOffset);
        put32(body, localOffset);
        put32(body, cnrlOffset);
        put32(body, suffixOffset);
        body.append(volume);
        if (!localBase.isEmpty()) body.append(localBase).append('\0');
        body.append(cnrl);
        body.append(suffix).append('\0');
        b.append(body);
    }
    auto counted = [&](const QString& text) {
        put16(b, uint16_t(text.size()));
        for (QChar c : text) put16(b, c.unicode());
    };
    counted(QStringLiteral("Werkzeug"));
    if (!relativePath.isEmpty()) counted(relativePath);
    return b;
}

std::string writeBytes(const std::string& name, const QByteArray& bytes) {
    return vxtest::Sandbox::current().writeFile(name, bytes.toStdString());
}

TEST(Shortcuts, ShellLinkLocalNetworkAndRelative) {
    std::string local = writeBytes(
        "links/tool.lnk", shellLink("C:\\Program Files (x86)\\Werkzeug\\tool.exe", {}, {}));
    EXPECT_EQ(GetShortcutTarget(q(local), false), "/Program Files (x86)/Werkzeug/tool.exe");
    EXPECT_EQ(GetShortcutTarget(q(local), true), "/Program Files/Werkzeug/tool.exe");

    std::string network =
        writeBytes("links/net.lnk", shellLink({}, "\\\\server\\share", "dir\\report.doc"));
    EXPECT_EQ(ReadShellLinkTarget(QByteArray::fromStdString(vxtest::readFile(network))),
              "\\\\server\\share\\dir\\report.doc");
    EXPECT_EQ(GetShortcutTarget(q(network), false), "\\\\server\\share\\dir\\report.doc");

    std::string relative =
        writeBytes("links/rel.lnk", shellLink({}, {}, {}, QStringLiteral("..\\data\\a.txt")));
    EXPECT_EQ(GetShortcutTarget(q(relative), false),
              q(vxtest::Sandbox::current().tmpDir() + "/data/a.txt"));

    QByteArray truncated = shellLink("C:\\x.exe", {}, {});
    truncated.truncate(100);
    EXPECT_EQ(ReadShellLinkTarget(truncated), "");
    EXPECT_EQ(ReadShellLinkTarget(QByteArray(200, 'x')), "");
    std::string notLink = writeBytes("links/plain.lnk", QByteArray("just text"));
    EXPECT_EQ(GetShortcutTarget(q(notLink), false), "");
}

TEST(Shortcuts, InternetNamesAreNotResolved) {
    std::string web = writeBytes("links/http_site.lnk", shellLink("C:\\x.exe", {}, {}));
    EXPECT_EQ(GetShortcutTarget(q(web), false), "");
    EXPECT_EQ(GetShortcutTarget("/links/page.url?x", false), "");
    EXPECT_EQ(GetShortcutTarget("/links/FTP.lnk", false), "");
}

TEST(Shortcuts, ExistingTargetKeepsProgramFilesX86) {
    const auto& sb = vxtest::Sandbox::current();
    std::string drive = sb.makeDir("driveD");
    sb.writeFile("driveD/Program Files (x86)/a.exe", "MZ");
    vxtest::ScopedEnv map("VELLUMTREX_DRIVE_D", drive);
    std::string link = writeBytes("links/d.lnk", shellLink("D:\\Program Files (x86)\\a.exe", {}, {}));
    QString target = GetShortcutTarget(q(link), true);
    EXPECT_EQ(target, q(drive + "/Program Files (x86)/a.exe"));
    EXPECT_EQ(WindowsPathToNative("E:\\x\\y"), "E:/x/y");  // an unmapped letter stays
}

TEST(Shortcuts, DesktopEntriesAndSymbolicLinks) {
    const auto& sb = vxtest::Sandbox::current();
    std::string app = sb.writeFile("links/editor.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Editor\n"
                                   "Exec=\"/opt/My Editor/bin/edit\" --new %F\n"
                                   "[Desktop Action New]\nExec=/wrong\n");
    EXPECT_EQ(GetShortcutTarget(q(app), false), "/opt/My Editor/bin/edit");
    std::string tryExec = sb.writeFile("links/t.desktop",
                                       "[Desktop Entry]\nType=Application\nTryExec=/usr/bin/tool\n"
                                       "Exec=tool-wrapper %u\n");
    // A missing TryExec only hides an entry; it still starts its Exec program.
    EXPECT_EQ(GetShortcutTarget(q(tryExec), false), "tool-wrapper");
    std::string hidden = sb.writeFile("links/h.desktop",
                                      "[Desktop Entry]\nType=Application\nExec=/opt/gone/x\nHidden=true\n");
    EXPECT_EQ(GetShortcutTarget(q(hidden), false), "");
    std::string unnamed = sb.writeFile("links/starter",
                                       "# made by hand\n[Desktop Entry]\nType=Application\nExec=/opt/gone/x\n");
    EXPECT_EQ(GetShortcutTarget(q(unnamed), false), "/opt/gone/x");
    std::string fileLink = sb.writeFile("links/doc.desktop",
                                        "[Desktop Entry]\nType=Link\nURL=file:///srv/Dokumente/a%20b.txt\n");
    EXPECT_EQ(GetShortcutTarget(q(fileLink), false), "/srv/Dokumente/a b.txt");
    std::string webLink = sb.writeFile("links/site.desktop",
                                       "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");
    EXPECT_EQ(GetShortcutTarget(q(webLink), false), "https://example.org/");

    std::string target = sb.writeFile("links/real.txt", "x");
    std::string sym = sb.tmpDir() + "/links/sym";
    ASSERT_EQ(symlink("real.txt", sym.c_str()), 0);
    EXPECT_EQ(GetShortcutTarget(q(sym), false), q(target));
}

}  // namespace
