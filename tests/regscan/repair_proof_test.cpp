// The whole way on real data: a store imported from registry text with planted broken references
// (the user's and the machine's hives, both views of the machine's), a dead autostart entry and a
// dead line of the user's mimeapps.list. Every landed check runs; exactly the planted faults are
// found; the repair, after the real Rpmaker's point, removes exactly them; a new scan finds none;
// the point holds the store as it was; restoring every backed-up entry gives the store back byte
// for byte.
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <unistd.h>

#include "base/ex_registry.h"
#include "platform/registry.h"
#include "regscan/reg_backup.h"
#include "regscan/registry_quarantine.h"
#include "regscan/repair_run.h"
#include "regscan/restore_point.h"
#include "tests/regscan/checks_support.h"

using namespace vx::regscan;
namespace reg = vx::platform::registry;

namespace {

class RepairProof : public regscantest::CheckTest {
protected:
    QStringList found() const {
        QStringList out;
        for (int r = 1; r < session.gridScanResult.RowCount(); ++r)
            if (const TScannedItemData* d = session.gridScanResult.Item(r))
                out << QStringLiteral("%1|%2|%3|%4").arg(d->SymbolIndex).arg(d->sCompletePath, d->sValueName)
                           .arg(d->b64BITRegistryAccess ? 64 : 32);
        out.sort();
        return out;
    }
    void scanEverything() {
        session.ClearResults();
        QVector<TScanSession::TCategoryRow> rows;
        const TCheckTable landed = LandedChecks();
        for (int category = 0; category < CategoryCount; ++category)
            if (landed[size_t(category)]) rows.append({category, true, true});
        session.RunCategories(rows, landed);
    }
};

// The registry-editor text of both hives, as an export writes it.
QStringList exportStore() {
    QStringList lines;
    for (vx::base::HKEY root : {vx::base::HKEY_CURRENT_USER, vx::base::HKEY_LOCAL_MACHINE}) {
        vx::base::TExRegistry r(reg::KEY_READ | reg::KEY_WOW64_64KEY);
        r.SetRootKey(root);
        lines += r.ExportLines();
    }
    return lines;
}

QStringList minus(const QStringList& a, const QStringList& b) {
    QStringList out;
    for (const QString& l : a)
        if (!b.contains(l)) out << l;
    return out;
}

}  // namespace

TEST_F(RepairProof, ExactlyThePlantedFaultsGoAndComeBackByteForByte) {
#ifndef VX_RPMAKER
    GTEST_SKIP() << "Rpmaker is not built";
#else
    if (::geteuid() != 0) GTEST_SKIP() << "the machine's hive is written as root";
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const vxtest::ScopedEnv dataDirs("XDG_DATA_DIRS", box.dataHome());
    const QString sh = QStringLiteral("/bin/sh");
    // Planted values stand last in their keys: a value that comes back takes the last place.
    QString store = QStringLiteral(R"(
[HKEY_CURRENT_USER\Software\Live]
"v"="1"

[HKEY_CURRENT_USER\Software\PlantedEmpty]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.planted\OpenWithList]
"a"="nowhere.exe"
"b"=hex:01,02,03
"e"=hex(0):

[HKEY_CURRENT_USER\Software\Vellumtrex\Quillmark\General]
"Create RP"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"sh"="/bin"
"planted.hlp"="C:\\Gone"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"/bin/sh"=dword:00000001
"/usr/lib/planted-gone.so"=hex(4):00,d8,00,00

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\sh.exe]
@="/bin/sh"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\planted.exe]
@="/usr/bin/planted-gone"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects\{00000000-0000-0000-0000-00000000abcd}]

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\PlantedEmpty32]

[HKEY_LOCAL_MACHINE\SOFTWARE\PlantedEmpty64]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Planted]
"DisplayName"="Planted"
"UninstallString"="/usr/bin/vx-planted-gone --remove"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\Machine\Planted\.Current]
@="vx-planted-gone.oga"

[HKEY_LOCAL_MACHINE\SYSTEM\ControlSet001\Services\lanmanserver\Shares]
"live"=hex(7):50,00,61,00,74,00,68,00,3d,00,43,00,3a,00,5c,00,44,00,61,00,74,00,61,00,00,00,00,00
"planted"=hex(7):50,00,61,00,74,00,68,00,3d,00,43,00,3a,00,5c,00,50,00,00,00,00,00

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"m32"="C:\\Gone\\m.exe"

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\dead\command]
@="C:\\Gone\\dead.exe /x \"%1\""

[HKEY_LOCAL_MACHINE\Software\Classes\Applications\verbs.exe\shell\here\command]
@="C:\\Here\\here.exe"

[HKEY_LOCAL_MACHINE\SYSTEM\ControlSet001\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"system"="v2.10|Action=Allow|App=System|Name=Sys|"
"gone"="v2.10|Action=Allow|App=C:\\Gone\\x.exe|Name=Gone|"
)");
    QDir().mkpath(c + QStringLiteral("/Data"));
    makeFile(QStringLiteral("Here/here.exe"));
    makeFile(QStringLiteral("Here/here.exe"));
    box.writeFile("dpkg-status", "");
    const vxtest::ScopedEnv dpkg("VELLUMTREX_DPKG_STATUS", box.tmpDir() + "/dpkg-status");
    regscantest::importRegistry(store.replace(QLatin1String("\n"), QLatin1String("\r\n")));
    const QString autostart = QString::fromStdString(box.configHome()) + QStringLiteral("/autostart/vx-planted.desktop");
    box.writeFile(autostart.toStdString(), "[Desktop Entry]\nType=Application\nName=P\nExec=vx-planted-gone --x\n");
    const QString mimeFile = QString::fromStdString(box.configHome()) + QStringLiteral("/mimeapps.list");
    box.writeFile(mimeFile.toStdString(), "[Added Associations]\napplication/x-planted=gone.desktop;\n");

    const QStringList before = exportStore();
    scanEverything();
    const QString sw = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\");
    const QString cv = sw + QStringLiteral("Microsoft\\Windows\\CurrentVersion\\");
    QStringList expected{
        QStringLiteral("1|HKEY_CURRENT_USER\\Software\\PlantedEmpty||64"),
        QStringLiteral("1|HKEY_LOCAL_MACHINE\\Software\\PlantedEmpty32||32"),
        QStringLiteral("1|HKEY_LOCAL_MACHINE\\Software\\PlantedEmpty64||64"),
        QStringLiteral("1|%1App Paths\\planted.exe||64").arg(cv),
        QStringLiteral("3|HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.planted||64"),
        QStringLiteral("3|%1|application/x-planted|32").arg(mimeFile),
        QStringLiteral("4|%1Microsoft\\Windows\\Help|planted.hlp|64").arg(sw),
        QStringLiteral("9|%1SharedDlls|/usr/lib/planted-gone.so|64").arg(cv),
        QStringLiteral("13|%1||32").arg(autostart),
        QStringLiteral("16|%1explorer\\Browser Helper Objects\\{00000000-0000-0000-0000-00000000abcd}||64").arg(cv),
        QStringLiteral("0|%1Uninstall\\Planted|UninstallString|64").arg(cv),
        QStringLiteral("12|HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Machine\\Planted\\.Current||64"),
        QStringLiteral("10|HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares|planted|64"),
        QStringLiteral("13|%1Run|m32|32").arg(cv),
        QStringLiteral("15|HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\services\\SharedAccess\\Parameters\\"
                       "FirewallPolicy\\FirewallRules|gone|64"),
        // Found through the merged classes, held by the machine's hive alone.
        QStringLiteral("8|HKEY_CLASSES_ROOT\\Applications\\verbs.exe\\shell\\dead||64"),
    };
    expected.sort();
    EXPECT_EQ(found(), expected);

    // The repair, after the real Rpmaker's point.
    TRegBackup backup;
    TRestorePointMaker maker(QStringLiteral(VX_RPMAKER));
    maker.Available = [] { return true; };
    TRepairHooks hooks;
    hooks.AskQuestionOnce = [](const QString&, int) { return 6; };
    hooks.StartRestorePointMaker = [&] {
        reg::closeConnections();
        return maker.StartRestorePointMaker();
    };
    TRepairRun repair(session, backup, hooks);
    repair.PackageInfoFolder = QString::fromStdString(box.tmpDir()) + QStringLiteral("/no-dpkg");
    for (int r = 1; r < session.gridScanResult.RowCount(); ++r)
        if (session.gridScanResult.HasCheckBox(r)) session.gridScanResult.SetChecked(r, true);
    ASSERT_TRUE(repair.RepairSelectedErrors(false)) << maker.Reason.toStdString();
    EXPECT_EQ(repair.Failed, 0);
    EXPECT_EQ(session.OverallErrors(), 0);
    const QStringList after = exportStore();
    EXPECT_TRUE(minus(after, before).isEmpty()) << minus(after, before).join('\n').toStdString();
    QStringList removed = minus(before, after);
    removed.removeAll(QString());
    const QStringList expectedRemoved{
        QStringLiteral("[HKEY_CURRENT_USER\\Software\\PlantedEmpty]"),
        QStringLiteral("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.planted]"),
        QStringLiteral("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.planted\\OpenWithList]"),
        QStringLiteral("\"a\"=\"nowhere.exe\""),
        QStringLiteral("\"planted.hlp\"=\"C:\\\\Gone\""),
        QStringLiteral("\"/usr/lib/planted-gone.so\"=dword:0000d800"),
        QStringLiteral("[%1App Paths\\planted.exe]").arg(cv),
        QStringLiteral("@=\"/usr/bin/planted-gone\""),
        QStringLiteral("\"b\"=hex:01,02,03"),
        QStringLiteral("\"e\"=hex(0):"),
        QStringLiteral("[%1explorer\\Browser Helper Objects\\{00000000-0000-0000-0000-00000000abcd}]").arg(cv),
        QStringLiteral("[%1Wow6432Node\\PlantedEmpty32]").arg(sw),
        QStringLiteral("[%1PlantedEmpty64]").arg(sw),
        // An uninstall entry goes as a whole.
        QStringLiteral("[%1Uninstall\\Planted]").arg(cv),
        QStringLiteral("\"DisplayName\"=\"Planted\""),
        QStringLiteral("\"UninstallString\"=\"/usr/bin/vx-planted-gone --remove\""),
        QStringLiteral("[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Machine\\Planted\\.Current]"),
        QStringLiteral("@=\"vx-planted-gone.oga\""),
        QStringLiteral("\"planted\"=hex(7):50,00,61,00,74,00,68,00,3d,00,43,00,3a,00,5c,00,50,00,00,00,\\"),
        QStringLiteral("  00,00"),
        QStringLiteral("\"m32\"=\"C:\\\\Gone\\\\m.exe\""),
        QStringLiteral("\"gone\"=\"v2.10|Action=Allow|App=C:\\\\Gone\\\\x.exe|Name=Gone|\""),
        QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Applications\\verbs.exe\\shell\\dead]"),
        QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Applications\\verbs.exe\\shell\\dead\\command]"),
        QStringLiteral("@=\"C:\\\\Gone\\\\dead.exe /x \\\"%1\\\"\""),
    };
    EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()),
              QSet<QString>(expectedRemoved.begin(), expectedRemoved.end()))
        << removed.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(autostart));
    QFile list(mimeFile);
    EXPECT_FALSE(list.open(QIODevice::ReadOnly) && list.readAll().contains("planted"));

    scanEverything();
    EXPECT_TRUE(found().isEmpty()) << found().join('\n').toStdString();

    // The point holds the store as it was before the repair: read from a copy, so the point
    // itself stays untouched.
    QStringList points;
    for (QDirIterator it(QString::fromStdString(box.registryDir()) + QStringLiteral("/restore-points"),
                         QDir::Dirs | QDir::NoDotAndDotDot);
         it.hasNext();)
        points << it.next();
    ASSERT_EQ(points.size(), 1) << "one point for the run";
    const QString copy = QString::fromStdString(box.tmpDir()) + QStringLiteral("/point-copy");
    QDir().mkpath(copy);
    for (const QString& name : QDir(points[0]).entryList({QStringLiteral("*.db")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(points[0] + QLatin1Char('/') + name, copy + QLatin1Char('/') + name));
    reg::closeConnections();
    {
        const vxtest::ScopedEnv pointStore("VELLUMTREX_REGISTRY_DIR", copy.toStdString());
        EXPECT_EQ(exportStore(), before);
        reg::closeConnections();
    }

    // Every entry back: the store as it was, byte for byte.
    const QString file = QString::fromStdString(box.tmpDir()) + QStringLiteral("/RegBackup.xml");
    ASSERT_TRUE(backup.Save(file));
    TRegBackup reloaded;
    reloaded.Load(file);
    ASSERT_TRUE(reloaded.IsLoaded());
    for (QDomElement e : reloaded.Elements()) {
        QStringList errors;
        EXPECT_TRUE(RestoreQuarantineElement(reloaded, e, errors)) << errors.join('\n').toStdString();
    }
    EXPECT_TRUE(reloaded.Elements().isEmpty());
    EXPECT_EQ(exportStore(), before);
#endif
}
