// The checks of file extensions (with the user's association lists), help files, shared libraries
// and shared folders (with Samba's user shares), on registry text imported into the sandbox's store
// and files below a temporary drive C:.
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry.h"
#include "regscan/check_extensions_shares.h"
#include "tests/regscan/checks_support.h"
#include "tests/support/other_user.h"

using namespace vx::regscan;
using regscantest::importRegistry;

namespace reg = vx::platform::registry;

namespace {

QString crlf(const char* text) { return QString::fromUtf8(text).replace(QLatin1String("\n"), QLatin1String("\r\n")); }

const QString kFileExts = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts");

class ExtensionsShares : public regscantest::CheckTest {};

QString sandboxPath(const std::string& relative) {
    return QString::fromStdString(vxtest::Sandbox::current().root() + "/" + relative);
}

}  // namespace

TEST_F(ExtensionsShares, AnExtensionWithoutAnyLiveOpenWithEntryIsOneFinding) {
    importRegistry(crlf(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.abc\OpenWithList]
"MRUList"="a"
"a"="unknown.exe"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.chosen\OpenWithList]
"a"="unknown.exe"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.chosen\UserChoice]
"ProgId"="nothing"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.prog\OpenWithProgids]
"knownfile"=hex(0):

[HKEY_CURRENT_USER\Software\Classes\knownfile]
@="Bekannt"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.app\OpenWithList]
"MRUList"="ab"
"a"="unknown.exe"
"b"="known.exe"

[HKEY_CURRENT_USER\Software\Classes\Applications\known.exe]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\abc\OpenWithList]
"a"="unknown.exe"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.\OpenWithList]
"a"="unknown.exe"
)"));
    CheckFileExtensions(session);
    const QString path = QStringLiteral("HKEY_CURRENT_USER\\") + kFileExts + QStringLiteral("\\.abc");
    EXPECT_EQ(findings(), QStringList{QStringLiteral("HKEY_CURRENT_USER|%1|\\%2\\.abc||.abc|1|%3|1|3|1")
                                          .arg(path, kFileExts, reason("strMissingKey"))});
    EXPECT_EQ(summaryCount(), QStringLiteral("1"));
    EXPECT_TRUE(summarySeverity().contains(texts["strMedium"]));
}

TEST_F(ExtensionsShares, AssociationListsReportTypesWhoseApplicationsAreAllGone) {
    const std::string config = vxtest::Sandbox::current().configHome();
    const std::string data = vxtest::Sandbox::current().dataHome();
    const vxtest::ScopedEnv dataDirs("XDG_DATA_DIRS", vxtest::Sandbox::current().makeDir("share"));
    vxtest::Sandbox::current().writeFile(data + "/applications/live.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Live\nExec=true\n");
    vxtest::Sandbox::current().writeFile(data + "/applications/kde/sub.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Sub\nExec=true\n");
    vxtest::Sandbox::current().writeFile(config + "/mimeapps.list",
                                         "# kept by the desktop\n"
                                         "[Default Applications]\n"
                                         "text/x-dead=gone.desktop;gone2.desktop;\n"
                                         "text/x-live=gone.desktop;live.desktop;\n"
                                         "\n[Added Associations]\n"
                                         "text/x-dead=gone.desktop;\n"
                                         "text/x-sub=kde-sub.desktop;\n"
                                         "\n[Removed Associations]\n"
                                         "text/x-removed=gone.desktop;\n");
    const QString file = QString::fromStdString(config) + QStringLiteral("/mimeapps.list");
    CheckFileExtensions(session);
    const QString missing = reason("strMissingKey");
    EXPECT_EQ(findings(),
              (QStringList{QStringLiteral("|%1|Default Applications|text/x-dead|gone.desktop;gone2.desktop|2|%2|1|3|0").arg(file, missing),
                           QStringLiteral("|%1|Added Associations|text/x-dead|gone.desktop|2|%2|1|3|0").arg(file, missing)}));

    // The list's own path is its entry on the ignore list; one type can be ignored alone.
    session.ClearResults();
    session.FIgnoreList = {file + QStringLiteral("|")};
    CheckFileExtensions(session);
    EXPECT_TRUE(findings().isEmpty());
    session.FIgnoreList = {file + QStringLiteral("|text/x-dead")};
    CheckFileExtensions(session);
    EXPECT_TRUE(findings().isEmpty());
    session.FIgnoreList.clear();
    QFile::remove(file);
    CheckFileExtensions(session);
    EXPECT_TRUE(findings().isEmpty());
    EXPECT_TRUE(summaryOk());
}

TEST_F(ExtensionsShares, HelpFilesAreJoinedToTheirFolderAndAValueThatIsNoTextIsLeftAlone) {
    makeFile(QStringLiteral("Help/here.hlp"));
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"a.hlp"="C:\\Help"
"b.hlp"="C:\\Help\\"
"gone.chm"=""
"bin.hlp"=hex:01,02
"here.hlp"="C:\\Help"
"e.hlp"="C:\\Help"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\HTML Help]
"h.chm"="C:\\Help"
)"));
    CheckHelpFiles(session);
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\Help");
    const QString htmlKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\HTML Help");
    const QString row = QStringLiteral("HKEY_LOCAL_MACHINE|%1|\\SOFTWARE\\Microsoft\\Windows\\%2|%3|%4|2|") +
                        reason("strMissingFile") + QStringLiteral("|0|4|1");
    EXPECT_EQ(findings(), (QStringList{
                              row.arg(key, QStringLiteral("Help"), QStringLiteral("a.hlp"), QStringLiteral("C:\\Help\\a.hlp")),
                              row.arg(key, QStringLiteral("Help"), QStringLiteral("b.hlp"), QStringLiteral("C:\\Help\\b.hlp")),
                              row.arg(key, QStringLiteral("Help"), QStringLiteral("gone.chm"), QStringLiteral("gone.chm")),
                              row.arg(key, QStringLiteral("Help"), QStringLiteral("e.hlp"), QStringLiteral("C:\\Help\\e.hlp")),
                              row.arg(htmlKey, QStringLiteral("HTML Help"), QStringLiteral("h.chm"), QStringLiteral("C:\\Help\\h.chm")),
                          }));
    EXPECT_TRUE(summarySeverity().contains(texts["strLow"]));
}

TEST_F(ExtensionsShares, ASharedLibraryOfBothViewsIsTestedOncePerView) {
    makeFile(QStringLiteral("Lib/here.dll"));
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\Lib\\gone.dll"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\Lib\\gone.dll"=dword:00000002
"C:\\Lib\\here.dll"=dword:00000001
)"));
    CheckSharedDLLs(session);
    const QString row = QStringLiteral(
                            "HKEY_LOCAL_MACHINE|HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls|"
                            "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls|C:\\Lib\\gone.dll|C:\\Lib\\gone.dll|2|") +
                        reason("strMissingFile") + QStringLiteral("|2|9|%1");
    EXPECT_EQ(findings(), (QStringList{row.arg(0), row.arg(1)}));
    EXPECT_GE(display.pumps, 3);
}

TEST_F(ExtensionsShares, SharesOnADriveAndTheUsersOwnUserSharesWhoseFolderIsGone) {
    QDir().mkpath(c + QStringLiteral("/Data"));
    reg::Key key;
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares",
                             reg::KEY_ALL_ACCESS, key),
              reg::ERROR_SUCCESS);
    reg::setMultiString(key, "net", {"CSCFlags=0", "Path=\\\\srv\\x", "Type=0"});
    reg::setMultiString(key, "nopath", {"Type=0", "Remark=nichts"});
    reg::setMultiString(key, "gone", {"MaxUses=1", "path=D:\\Gone", "Type=0"});
    reg::setMultiString(key, "here", {"Path=C:\\Data"});
    // The value of a share with text after its end: the list stops at the first empty string.
    EXPECT_EQ(ReadRegistryStringList(vx::base::HKEY_LOCAL_MACHINE,
                                     QStringLiteral("\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares"),
                                     QStringLiteral("gone")),
              (QStringList{QStringLiteral("MaxUses=1"), QStringLiteral("path=D:\\Gone"), QStringLiteral("Type=0")}));

    const std::string shares = vxtest::Sandbox::current().makeDir("usershares");
    const QString removed = sandboxPath("removed-folder");
    const QString kept = QString::fromStdString(vxtest::Sandbox::current().makeDir("kept-folder"));
    const auto share = [&](const char* name, const QString& folder) {
        vxtest::Sandbox::current().writeFile(
            shares + "/" + name,
            "#VERSION 2\npath=" + folder.toStdString() + "\ncomment=\nusershare_acl=S-1-1-0:R\nguest_ok=n\nsharename=" + name + "\n");
        return QString::fromStdString(shares) + QLatin1Char('/') + QLatin1String(name);
    };
    const QString mine = share("mine", removed);
    share("alive", kept);
    const QString other = share("other", removed);
    if (vxtest::isRoot()) ASSERT_EQ(::chown(QFile::encodeName(other).constData(), vxtest::kNobody, vxtest::kNobody), 0);
    else QFile::remove(other);

    TPathProbe probe;
    probe.UserSharesFolder = QString::fromStdString(shares);
    TScopedPathProbe scoped(probe);
    CheckSharedFolders(session);
    const QString folderGone = reason("strFolderNotExist");
    EXPECT_EQ(findings(),
              (QStringList{QStringLiteral("HKEY_LOCAL_MACHINE|HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares|"
                                          "\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares|gone||2|%1|2|10|1")
                               .arg(folderGone),
                           QStringLiteral("|%1|||%2|3|%3|2|10|0").arg(mine, removed, folderGone)}));
    EXPECT_TRUE(summarySeverity().contains(texts["strHigh"]));
}
