// The group's checks on the machine's own data, read only: an association list made from the
// desktop's mimeinfo.cache, a Fonts key naming every font file fontconfig lists, and a store whose
// live entries name the machine's files, each area with planted faults. Exactly the planted faults
// are found.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "regscan/check_extensions_shares.h"
#include "tests/regscan/checks_support.h"

using namespace vx::regscan;
using regscantest::importRegistry;

namespace {

class MachineData : public regscantest::CheckTest {};

QString regText(QString text) { return text.replace(QLatin1String("\\"), QLatin1String("\\\\")); }

}  // namespace

TEST_F(MachineData, ExactlyThePlantedFaultsAreFound) {
    QFile cache(QStringLiteral("/usr/share/applications/mimeinfo.cache"));
    if (!cache.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no mimeinfo.cache on this machine";
    const QString fcList = QStandardPaths::findExecutable(QStringLiteral("fc-list"));
    if (fcList.isEmpty()) GTEST_SKIP() << "fontconfig's fc-list is not installed";
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    const vxtest::ScopedEnv dataDirs("XDG_DATA_DIRS", "/usr/share");
    QStringList expected;

    // Every type of the cache with its real ids (one live type also names a dead id), then five
    // types whose only id is dead.
    QString list = QStringLiteral("[Default Applications]\n");
    int types = 0;
    for (const QByteArray& line : cache.readAll().split('\n')) {
        if (!line.contains('=') || line.startsWith('[')) continue;
        list += QString::fromUtf8(line) + (types++ == 0 ? QStringLiteral("gone-extra.desktop;") : QString()) + QLatin1Char('\n');
    }
    ASSERT_GT(types, 0);
    list += QStringLiteral("\n[Added Associations]\n");
    const QString mimeFile = QString::fromStdString(box.configHome()) + QStringLiteral("/mimeapps.list");
    for (int i = 0; i < 5; ++i) {
        list += QStringLiteral("application/x-planted-%1=gone-%1.desktop;\n").arg(i);
        expected << QStringLiteral("3|%1|application/x-planted-%2").arg(mimeFile).arg(i);
    }
    box.writeFile(mimeFile.toStdString(), list.toStdString());

    // Every font file fontconfig lists, by bare name and by full path in turn, and three missing.
    const std::string conf = box.writeFile(
        "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>"
                      "<cachedir>" + box.cacheHome() + "/fontconfig</cachedir></fontconfig>\n");
    const vxtest::ScopedEnv fontconfig("FONTCONFIG_FILE", conf);
    QProcess fc;
    fc.start(fcList, {QStringLiteral(":"), QStringLiteral("file")});
    ASSERT_TRUE(fc.waitForFinished(120000));
    QString fonts = QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\n");
    int fontCount = 0;
    for (const QByteArray& line : fc.readAllStandardOutput().split('\n')) {
        QString file = QString::fromUtf8(line).trimmed();
        if (file.endsWith(QLatin1Char(':'))) file.chop(1);
        if (file.isEmpty()) continue;
        const QString data = fontCount % 2 ? file : file.section(QLatin1Char('/'), -1);
        fonts += QStringLiteral("\"Font %1\"=\"%2\"\n").arg(fontCount++).arg(regText(data));
    }
    const QString fontsKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    for (int i = 0; i < 3; ++i) {
        fonts += QStringLiteral("\"Planted %1\"=\"planted-missing-%1.ttf\"\n").arg(i);
        expected << QStringLiteral("14|%1|Planted %2").arg(fontsKey).arg(i);
    }

    // The other areas: live entries name the machine's own files, one planted fault each.
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    const QString libc = QStringLiteral("/usr/lib/x86_64-linux-gnu/libc.so.6");
    const QString usrShare = QStringLiteral("/usr/share");
    QString store = fonts + QStringLiteral(R"(
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.planted\OpenWithList]
"a"="nowhere.exe"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.live\UserChoice]
"ProgId"="x"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"sh"="%1"
"planted.hlp"="C:\\Gone"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"%2"=dword:00000001
"/usr/lib/planted-gone.so"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\sh.exe]
@="%3"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\planted.exe]
@="/usr/bin/planted-gone"

[HKEY_CURRENT_USER\Software\PlantedEmpty]

[HKEY_CURRENT_USER\Software\Live]
"v"="1"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects\{00000000-0000-0000-0000-00000000abcd}]
)")
                        .arg(regText(sh.section(QLatin1Char('/'), 0, -2)), regText(libc), regText(sh));
    importRegistry(store.replace(QLatin1String("\n"), QLatin1String("\r\n")));
    expected << QStringLiteral("3|HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.planted|")
             << QStringLiteral("4|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\Help|planted.hlp")
             << QStringLiteral("9|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls|/usr/lib/planted-gone.so")
             << QStringLiteral("1|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\planted.exe|")
             << QStringLiteral("1|HKEY_CURRENT_USER\\Software\\PlantedEmpty|")
             << QStringLiteral("16|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects\\"
                               "{00000000-0000-0000-0000-00000000abcd}|");
    // A share of the machine's folder and a user share of a folder that was removed.
    vx::platform::registry::Key key;
    vx::platform::registry::createKey(vx::platform::registry::HKEY_LOCAL_MACHINE,
                                      "SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares",
                                      vx::platform::registry::KEY_ALL_ACCESS, key);
    vx::platform::registry::setMultiString(key, "live", {"Path=C:\\Data"});
    vx::platform::registry::setMultiString(key, "planted", {"Path=C:\\Planted"});
    QDir().mkpath(c + QStringLiteral("/Data"));
    expected << QStringLiteral("10|HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares|planted");
    const std::string shares = box.makeDir("usershares");
    const QString removed = QString::fromStdString(box.makeDir("removed"));
    QDir(removed).removeRecursively();
    box.writeFile(shares + "/planted", "#VERSION 2\npath=" + removed.toStdString() + "\nsharename=planted\n");
    box.writeFile(shares + "/live", "#VERSION 2\npath=" + usrShare.toStdString() + "\nsharename=live\n");
    expected << QStringLiteral("10|%1/planted|").arg(QString::fromStdString(shares));

    TPathProbe probe;
    probe.UserSharesFolder = QString::fromStdString(shares);
    TScopedPathProbe scoped(probe);
    const TCheckTable landed = LandedChecks();
    QVector<TScanSession::TCategoryRow> rows;
    for (int category : {catFileExtensions, catHelpAndResources, catSharedDLLs, catSharedFolder, catApplicationPath,
                         catWindowsFonts, catCOMActiveX, catBrowserHelper}) {
        ASSERT_TRUE(bool(landed[size_t(category)])) << category;
        rows.append({category, true, true});
    }
    session.RunCategories(rows, landed);

    QStringList found;
    for (int r = 1; r < session.gridScanResult.RowCount(); ++r)
        if (const TScannedItemData* d = session.gridScanResult.Item(r))
            found << QStringLiteral("%1|%2|%3").arg(d->SymbolIndex).arg(d->sCompletePath, d->sValueName);
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected) << types << " types, " << fontCount << " fonts";
    EXPECT_GT(fontCount, 0);
}
