// The checks of uninstall entries, sound events, shell extensions, startup programs, firewall
// rules, drivers and applications, on registry text imported into the sandbox's store, files below
// a temporary drive C: and the user's own desktop files in the sandbox. Findings compared in full.
#include <QDir>
#include <QFile>

#include <unistd.h>

#include "base/registry.h"
#include "regscan/check_drivers_apps.h"
#include "regscan/check_events_startup.h"
#include "regscan/check_uninstall.h"
#include "tests/regscan/checks_support.h"

using namespace vx::regscan;
using regscantest::importRegistry;

namespace {

QString crlf(const char* text) { return QString::fromUtf8(text).replace(QLatin1String("\n"), QLatin1String("\r\n")); }

class Checks2 : public regscantest::CheckTest {
protected:
    void SetUp() override {
        CheckTest::SetUp();
        // No package of the machine: the programs list holds the store's entries and one package.
        dpkg = box().writeFile("status", "Package: tool\nStatus: install ok installed\nArchitecture: amd64\n"
                                         "Version: 1.0\n\n");
    }
    static const vxtest::Sandbox& box() { return vxtest::Sandbox::current(); }
    // "root|complete|sub|value|detail|what|reason|priority|symbol|64".
    static QString row(const QString& root, const QString& complete, const QString& sub, const QString& value,
                       const QString& detail, int what, const QString& reason, int priority, int symbol, bool view64) {
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
            .arg(root, complete, sub, value, detail)
            .arg(what)
            .arg(reason)
            .arg(priority)
            .arg(symbol)
            .arg(view64 ? 1 : 0);
    }
    void binaryValue(const QString& key, const QByteArray& data) {
        vx::base::TRegistry reg(vx::base::KEY_ALL_ACCESS);
        reg.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteBinaryData(QStringLiteral("SlowInfoCache"), data.constData(), int(data.size()));
    }
    bool shown(const QString& text) const {
        for (const QString& action : display.actions)
            if (action.contains(text)) return true;
        return false;
    }
    std::string dpkg;
    vxtest::ScopedEnv dpkgEnv{"VELLUMTREX_DPKG_STATUS", vxtest::Sandbox::current().root() + "/status"};
    vxtest::ScopedEnv programFiles{"ProgramFiles", "C:\\Program Files"};
};

const QString kHKLM = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString kHKCU = QStringLiteral("HKEY_CURRENT_USER");
const QString kHKCR = QStringLiteral("HKEY_CLASSES_ROOT");

// A cache record: the name flag and a program path.
QByteArray slowInfoCache(uint32_t flag, const QString& program, int size = TSlowInfoCache::Size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < 4; ++i) data[4 + i] = char((flag >> (8 * i)) & 0xff);
    for (int i = 0; i < program.size() && 28 + 2 * i + 1 < size; ++i) {
        data[28 + 2 * i] = char(program[i].unicode() & 0xff);
        data[28 + 2 * i + 1] = char(program[i].unicode() >> 8);
    }
    return data;
}

}  // namespace

TEST_F(Checks2, UninstallEntriesFoldersAndTheProgramsCache) {
    makeFile(QStringLiteral("Here/unins.exe"));
    makeFile(QStringLiteral("Here/app.exe"));
    QDir().mkpath(c + QStringLiteral("/Program Files/Here"));
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Gone]
"DisplayName"="Gone"
"UninstallString"="C:\\Gone\\unins.exe /S"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Here]
"DisplayName"="Here"
"UninstallString"="\"C:\\Here\\unins.exe\" /S"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\System]
"DisplayName"="System"
"UninstallString"="C:\\Gone\\sys.exe"
"SystemComponent"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Msi]
"DisplayName"="Msi"
"UninstallString"="MsiExec.exe /X{00000000-0000-0000-0000-000000000001}"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Net]
"DisplayName"="Net"
"UninstallString"="C:\\Windows\\Microsoft.NET\\Framework\\gone.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{00000000-0000-0000-0000-0000000000AA}]
"DisplayName"="Braced"
"UninstallString"="C:\\Gone\\braced.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\{00000000-0000-0000-0000-0000000000AA}]
"DisplayName"="Braced"
"UninstallString"="C:\\Gone\\braced.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Gone32]
"DisplayName"="Gone 32"
"UninstallString"="C:\\Gone\\unins32.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Installer\Folders]
"%ProgramFiles%\\Gone\\"=""
"%ProgramFiles%\\Here\\"=""
"C:\\Windows\\Microsoft.NET\\Gone\\"=""
)"));
    const QString cache = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Management\\ArpCache\\");
    const QString guid = QStringLiteral("{00000000-0000-0000-0000-0000000000BB}");
    binaryValue(cache + QStringLiteral("A-Full"), slowInfoCache(1, QStringLiteral("C:\\Here\\app.exe")));
    binaryValue(cache + QStringLiteral("B-Short"), QByteArray("\0\0\0\0\1\0\0\0\0\0", 10));
    binaryValue(cache + QStringLiteral("C-Long"), slowInfoCache(1, QStringLiteral("C:\\Gone\\long.exe"), 600));
    binaryValue(cache + QStringLiteral("D-Gone"), slowInfoCache(1, QStringLiteral("C:\\Gone\\app.exe")));
    binaryValue(cache + QStringLiteral("E-NoName"), slowInfoCache(0, QString()));
    binaryValue(cache + guid, slowInfoCache(0, QString()));
    {
        vx::base::TRegistry reg(vx::base::KEY_ALL_ACCESS);
        reg.SetRootKey(vx::base::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(reg.OpenKey(cache + QStringLiteral("F-Text"), true));
        reg.WriteString(QStringLiteral("SlowInfoCache"), QStringLiteral("no record"));
        ASSERT_TRUE(reg.OpenKey(cache + QStringLiteral("G-NoValue"), true));
    }

    CheckUninstallEntries(session);
    const QString uninstall = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
    const QString folders = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders");
    const QString invalid = reason("strInvalidUninstaller");
    const QString arp = reason("strInvalidARPCache");
    const auto u = [&](const QString& name, const QString& detail, bool view64) {
        return row(kHKLM, kHKLM + uninstall + name, uninstall + name, QStringLiteral("UninstallString"), detail, 1,
                   invalid, 1, 0, view64);
    };
    const auto a = [&](const QString& name, const QString& detail, const QString& why) {
        return row(kHKLM, kHKLM + cache + name, cache + name, QString(), detail, 1, why, 1, 0, true);
    };
    EXPECT_EQ(findings(),
              (QStringList{u(QStringLiteral("Gone32"), QStringLiteral("C:\\Gone\\unins32.exe"), false),
                           u(QStringLiteral("Gone"), QStringLiteral("C:\\Gone\\unins.exe /S"), true),
                           u(QStringLiteral("{00000000-0000-0000-0000-0000000000AA}"), QStringLiteral("C:\\Gone\\braced.exe"), true),
                           row(kHKLM, kHKLM + folders, folders, QStringLiteral("%ProgramFiles%\\Gone\\"),
                               QStringLiteral("%ProgramFiles%\\Gone\\"), 2, reason("strInvalidpathToUninstaller"), 1, 0, true),
                           a(QStringLiteral("B-Short"), QStringLiteral("B-Short"), arp),
                           a(QStringLiteral("D-Gone"), QStringLiteral("c:\\gone\\app.exe"), reason("strInvalidARPCacheMissingFile")),
                           a(QStringLiteral("E-NoName"), QStringLiteral("E-NoName"), arp),
                           a(QStringLiteral("G-NoValue"), QStringLiteral("G-NoValue"), arp)}));
    EXPECT_TRUE(summarySeverity().contains(texts["strMedium"]));

    // The record reader on its own: a longer value is no record, a shorter one reads as flag 0.
    TSlowInfoCache record;
    EXPECT_TRUE(ReadSlowInfoCache(slowInfoCache(7, QStringLiteral("x")), true, record));
    EXPECT_EQ(record.NameFlag, 7u);
    EXPECT_EQ(record.ProgramPath, QStringLiteral("x"));
    EXPECT_TRUE(ReadSlowInfoCache(QByteArray("\0\0\0\0\1\1\1\1", 8), true, record));
    EXPECT_EQ(record.NameFlag, 0u);
    EXPECT_TRUE(record.ProgramPath.isEmpty());
    EXPECT_FALSE(ReadSlowInfoCache(QByteArray(553, '\1'), true, record));
}

TEST_F(Checks2, StartupKeysInBothViewsTheUsersRunKeyAloneAndAutostartEntries) {
    importRegistry(crlf(R"([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"dead"="C:\\Gone\\x.exe -min"
"empty"=""
"binary"=hex:01,02

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"machine"="C:\\Gone\\m.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce]
"once"="C:\\Gone\\o.exe"
)"));
    const std::string autostart = box().configHome() + "/autostart/";
    box().writeFile(autostart + "dead.desktop", "[Desktop Entry]\nType=Application\nName=Tot\nName[de]=Tot\n"
                                                "Exec=/nonexistent/vx-dead --start\n");
    box().writeFile(autostart + "hidden.desktop", "[Desktop Entry]\nName=Aus\nHidden=true\nExec=/nonexistent/vx-hidden\n");
    box().writeFile(autostart + "onpath.desktop", "[Desktop Entry]\nName=Da\nExec=sh -c true\n");
    box().writeFile(autostart + "tryexec.desktop", "[Desktop Entry]\nName=Nie\nTryExec=/nonexistent/vx-try\n"
                                                   "Exec=/nonexistent/vx-try\n");
    // A link to the entry of a package that was removed, and one to an entry that is there.
    ASSERT_EQ(::symlink("/usr/share/applications/vx-removed.desktop", (autostart + "removed.desktop").c_str()), 0);
    const std::string installed = box().writeFile("applications/vx-here.desktop", "[Desktop Entry]\nName=Hier\nExec=sh\n");
    ASSERT_EQ(::symlink(installed.c_str(), (autostart + "linked.desktop").c_str()), 0);
    const QString run = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    const QString once = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    const QString user = reason("strInvalidAutostartUser");
    const QString global = reason("strInvalidAutostartGlobal");
    const QString entry = QString::fromStdString(autostart) + QStringLiteral("dead.desktop");
    const QString autostartRow =
        row(QString(), entry, QString(), QString(), QStringLiteral("Tot: /nonexistent/vx-dead --start"), 3, user, 2, 13, false);
    const QString removedRow = row(QString(), QString::fromStdString(autostart) + QStringLiteral("removed.desktop"), QString(),
                                   QString(), QStringLiteral("removed: /usr/share/applications/vx-removed.desktop"), 3, user, 2,
                                   13, false);

    CheckStartupPrograms(session);
    const QString dead = QStringLiteral("dead: C:\\Gone\\x.exe -min");
    EXPECT_EQ(findings(),
              (QStringList{row(kHKCU, kHKCU + QLatin1Char('\\') + run, QLatin1Char('\\') + run, QStringLiteral("dead"), dead, 2, user, 2, 13, false),
                           row(kHKLM, kHKLM + QLatin1Char('\\') + run, QLatin1Char('\\') + run, QStringLiteral("machine"),
                               QStringLiteral("machine: C:\\Gone\\m.exe"), 2, global, 2, 13, true),
                           row(kHKLM, kHKLM + QLatin1Char('\\') + once, QLatin1Char('\\') + once, QStringLiteral("once"),
                               QStringLiteral("once: C:\\Gone\\o.exe"), 2, global, 2, 13, true),
                           row(kHKCU, kHKCU + QLatin1Char('\\') + run, QLatin1Char('\\') + run, QStringLiteral("dead"), dead, 2, user, 2, 13, true),
                           autostartRow, removedRow}));

    // The machine's Run key ignored: the user's Run key alone counts empty data; RunOnce stays.
    session.ClearResults();
    session.FIgnoreList = {kHKLM + QLatin1Char('\\') + run + QLatin1Char('|')};
    CheckStartupPrograms(session);
    EXPECT_EQ(findings(),
              (QStringList{row(kHKLM, kHKLM + QLatin1Char('\\') + once, QLatin1Char('\\') + once, QStringLiteral("once"),
                               QStringLiteral("once: C:\\Gone\\o.exe"), 2, global, 2, 13, true),
                           row(kHKCU, kHKCU + QLatin1Char('\\') + run, QLatin1Char('\\') + run, QStringLiteral("dead"), dead, 2, user, 2, 13, true),
                           row(kHKCU, kHKCU + QLatin1Char('\\') + run, QLatin1Char('\\') + run, QStringLiteral("empty"),
                               QStringLiteral("empty: "), 2, user, 2, 13, true),
                           row(kHKCU, kHKCU + QLatin1Char('\\') + run, QLatin1Char('\\') + run, QStringLiteral("binary"),
                               QStringLiteral("binary: "), 2, user, 2, 13, true),
                           autostartRow, removedRow}));

    // The autostart folder is an area of its own on the ignore list.
    session.ClearResults();
    session.FIgnoreList = {QString::fromStdString(box().configHome()) + QStringLiteral("/autostart|")};
    CheckStartupPrograms(session);
    EXPECT_FALSE(findings().contains(autostartRow));
}

TEST_F(Checks2, EventSoundsAreFoundInTheSoundThemes) {
    box().writeFile(box().dataHome() + "/sounds/vx-theme/stereo/vx-themed-only.oga", "x");
    makeFile(QStringLiteral("Media/here.wav"));
    importRegistry(crlf(R"([HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\Themed\.Current]
@="vx-themed-only.oga"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\Themed\.Default]
@="stereo\\vx-themed-only.oga"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\Gone\.Current]
@="vx-nowhere-at-all.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\Gone\.Default]
@=""

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\Other\Here\.Current]
@="C:\\Media\\here.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\Other\Bin\.Current]
@=hex:01
)"));
    CheckSoundEvents(session);
    const QString key = QStringLiteral("\\AppEvents\\Schemes\\Apps\\.Default\\Gone\\.Current");
    EXPECT_EQ(findings(), QStringList{row(kHKCU, kHKCU + key, key, QString(), QStringLiteral("vx-nowhere-at-all.wav"), 1,
                                          reason("strInvalidpath"), 0, 12, true)});
    EXPECT_TRUE(summarySeverity().contains(texts["strLow"]));
}

TEST_F(Checks2, ShellExtensionsAndTheUsersFileManagerActions) {
    makeFile(QStringLiteral("Ext/here.dll"));
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved]
"{00000000-0000-0000-0000-00000000000A}"="no server"
"{00000000-0000-0000-0000-00000000000B}"="empty server"
"{00000000-0000-0000-0000-00000000000C}"="gone"
"{00000000-0000-0000-0000-00000000000D}"="here"

[HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{00000000-0000-0000-0000-00000000000A}]
@="no server"

[HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{00000000-0000-0000-0000-00000000000B}\InprocServer32]
@=""

[HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{00000000-0000-0000-0000-00000000000C}\InprocServer32]
@="C:\\Gone\\ext.dll"

[HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{00000000-0000-0000-0000-00000000000D}\InprocServer32]
@="C:\\Ext\\here.dll"
)"));
    const std::string data = box().dataHome();
    const std::string menu = box().writeFile(data + "/kio/servicemenus/dead.desktop",
                                             "[Desktop Entry]\nType=Service\nActions=a;b;\n\n[Desktop Action a]\nExec=sh -c true\n\n"
                                             "[Desktop Action b]\nExec=\"/nonexistent/vx dead\" %F\n");
    box().writeFile(data + "/kio/servicemenus/live.desktop", "[Desktop Entry]\nType=Service\n\n[Desktop Action a]\nExec=sh %F\n");
    const std::string nemo = box().writeFile(data + "/nemo/actions/dead.nemo_action", "[Nemo Action]\nExec=<vx-missing.sh %F>\n");
    box().writeFile(data + "/nemo/actions/live.nemo_action", "[Nemo Action]\nExec=sh %F\n");
    box().writeFile(data + "/nautilus/scripts/Sub/live", "#!/bin/sh\n");
    const std::string link = data + "/nautilus/scripts/Sub/dangling";
    ASSERT_EQ(::symlink("/nonexistent/vx-script", link.c_str()), 0);

    CheckShellExtensions(session);
    const QString approved = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved");
    const QString invalid = reason("strInvalidkey");
    EXPECT_EQ(findings(),
              (QStringList{row(kHKLM, kHKLM + approved, approved, QStringLiteral("{00000000-0000-0000-0000-00000000000C}"),
                               QStringLiteral("C:\\Gone\\ext.dll"), 2, invalid, 2, 11, true),
                           row(QString(), QString::fromStdString(menu), QString(), QString(), QStringLiteral("/nonexistent/vx dead"), 3,
                               invalid, 2, 11, false),
                           row(QString(), QString::fromStdString(nemo), QString(), QString(),
                               QString::fromStdString(data) + QStringLiteral("/nemo/actions/vx-missing.sh"), 3, invalid, 2, 11, false),
                           row(QString(), QString::fromStdString(link), QString(), QString(), QStringLiteral("/nonexistent/vx-script"), 3,
                               invalid, 2, 11, false)}));
}

TEST_F(Checks2, FirewallRulesOnlyOnADriveThatIsThere) {
    makeFile(QStringLiteral("Here/h.exe"));
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\SYSTEM\ControlSet001\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"system"="v2.10|Action=Allow|App=System|Name=Sys|"
"system32"="v2.10|Action=Allow|App=%SystemRoot%\\system32\\svchost.exe|"
"unmapped"="v2.10|Action=Allow|App=Q:\\x.exe|"
"gone"="v2.10|Action=Allow|App=C:\\Gone\\x.exe|Name=Gone|"
"here"="v2.10|Action=Allow|App=C:\\Here\\h.exe|"
"none"="v2.10|Action=Allow|Name=No program|"
"expand"=hex(2):43,00,3a,00,00,00
)"));
    CheckFirewallRules(session);
    const QString key = QStringLiteral("\\SYSTEM\\ControlSet001\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules");
    EXPECT_EQ(findings(), QStringList{row(kHKLM, kHKLM + key, key, QStringLiteral("gone"), QStringLiteral("c:\\gone\\x.exe"), 2,
                                          reason("strInvalidFirewallEntry"), 2, 15, true)});
}

TEST_F(Checks2, DriversAndServicesOfTheStoreAreWalkedButNeverReportedAUsersUnitIs) {
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Drivers32]
"wave"="C:\\Gone\\vx-wave.dll"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\a-bad]
"TYPE"="sixteen"
"ImagePath"="C:\\Gone\\vx-bad.exe"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\b-binary]
"TYPE"=dword:00000010
"ImagePath"=hex:01,02

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\c-own]
"TYPE"=dword:00000010
"ImagePath"="C:\\Gone\\vx-own.exe"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\d-kernel]
"TYPE"=dword:00000001
"ImagePath"="C:\\Gone\\vx-kernel.sys"

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\e-shared]
"TYPE"=dword:00000020
"ImagePath"="C:\\Gone\\vx-shared.exe"
)"));
    box().writeFile(box().configHome() + "/systemd/user/vx-dead.service", "[Unit]\nDescription=x\n\n[Service]\n"
                                                                         "ExecStart=-/nonexistent/vx-unit --serve\n");
    CheckDrivers(session);
    // The store's services only walk; the user's unit is what Linux keeps for a service, and its
    // finding names the unit's file and the line of its program.
    EXPECT_EQ(findings(), (QStringList{row(QString(), QString::fromStdString(box().configHome() + "/systemd/user/vx-dead.service"),
                                           QString(), QString(), QStringLiteral("/nonexistent/vx-unit (Zeile 5)"), 3,
                                           reason("strMissingFile"), 2, 17, false)}));
    EXPECT_EQ(summaryCount(), QStringLiteral("1"));
    // What a finding would have been shows in the progress lines; untested types show none.
    EXPECT_TRUE(shown(QStringLiteral("C:\\Gone\\vx-wave.dll")));
    EXPECT_TRUE(shown(QStringLiteral("C:\\Gone\\vx-own.exe")));
    EXPECT_TRUE(shown(QStringLiteral("/nonexistent/vx-unit")));
    EXPECT_FALSE(shown(QStringLiteral("vx-bad.exe")));
    EXPECT_FALSE(shown(QStringLiteral("vx-kernel.sys")));
    EXPECT_FALSE(shown(QStringLiteral("vx-shared.exe")));
}

TEST_F(Checks2, ApplicationsWithoutVerbsAndVerbsWhoseProgramIsGone) {
    makeFile(QStringLiteral("Here/here.exe"));
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\Software\Classes\Applications\noverbs.exe\shell]

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\noshell.exe]
"FriendlyAppName"="Ohne"

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\noopen.exe]
"NoOpenWith"=""

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\noopen.exe\shell]

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\lib.dll\shell]

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\dead\command]
@="C:\\Gone\\dead.exe /x \"%1\""

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\empty\command]
@=""

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\emptyold\command]
@=""
"command"=hex:01

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\here\command]
@="\"C:\\Here\\here.exe\" \"%1\""

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\p1\command]
@="%1 /x"

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\p2\command]
@="\"%1\" /x"

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\p3\command]
@="explorer.exe /e"

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\p4\command]
@="\"iexplore.exe\" %1"

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\p5\command]
@="play %1"
)"));
    CheckApplications(session);
    const QString app = QStringLiteral("\\Applications\\");
    const QString why = reason("strApplicationsError");
    const auto b = [&](const QString& verb, const QString& detail) {
        const QString key = app + QStringLiteral("verbs.exe\\shell\\") + verb;
        return row(kHKCR, kHKCR + key, key, QString(), detail, 1, why, 1, 8, true);
    };
    EXPECT_EQ(findings(),
              (QStringList{row(kHKCR, kHKCR + app + QStringLiteral("noverbs.exe\\shell"), app + QStringLiteral("noverbs.exe"), QString(),
                               QStringLiteral("noverbs.exe"), 1, why, 1, 8, true),
                           b(QStringLiteral("dead"), QStringLiteral("C:\\Gone\\dead.exe /x \"%1\"")),
                           b(QStringLiteral("empty"), QString())}));
}
