// The checks of application paths and empty software keys, fonts, class registrations and browser
// helper objects, the view tests, and every check of this group under a cancel or an ignored area.
#include <QDirIterator>
#include <QFile>

#include "regscan/check_app_paths.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/check_fonts_classes.h"
#include "tests/regscan/checks_support.h"

using namespace vx::regscan;
using regscantest::importRegistry;

namespace {

QString crlf(const char* text) { return QString::fromUtf8(text).replace(QLatin1String("\n"), QLatin1String("\r\n")); }

class AppPathsFonts : public regscantest::CheckTest {};

const char* const kAppPaths = R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\gone.exe]
@="C:\\Apps\\gone.exe"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\viapath.exe]
@="C:\\Old\\viapath.exe"
"Path"="C:\\Apps"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\native.exe]
@="C:\\Old\\native.exe"
"CmNative"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\blocked.exe]
@="C:\\Old\\blocked.exe"
"BlockOnTSNonInstallMode"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\oddblock.exe]
@="C:\\Old\\oddblock.exe"
"BlockOnTSNonInstallMode"="1"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\binary.exe]
@=hex:01,02

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\empty.exe]
@=""

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\zlast.exe]
@="C:\\Apps\\zlast.exe /S"
)";

}  // namespace

TEST_F(AppPathsFonts, ApplicationPathsWhoseProgramIsGoneAndEmptySoftwareKeys) {
    makeFile(QStringLiteral("Apps/viapath.exe"));
    importRegistry(crlf(kAppPaths));
    importRegistry(crlf(R"([HKEY_CURRENT_USER\Software\X]

[HKEY_CURRENT_USER\Software\WithSub\Child]

[HKEY_CURRENT_USER\Software\WithValue]
"v"=dword:00000000

[HKEY_CURRENT_USER\Software\WithDefault]
@=hex:00

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Empty32]

[HKEY_LOCAL_MACHINE\SOFTWARE\Empty64]
)"));
    CheckApplicationPaths(session);
    const QString appPaths = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");
    const QString a = QStringLiteral("HKEY_LOCAL_MACHINE|HKEY_LOCAL_MACHINE%1%2|%1%2||%3|1|") +
                      reason("strInvalidLinkToMissingFile") + QStringLiteral("|2|1|1");
    EXPECT_EQ(findings(),
              (QStringList{
                  a.arg(appPaths, QStringLiteral("gone.exe"), QStringLiteral("C:\\Apps\\gone.exe")),
                  // An entry whose limit value is no number is left; the next one is still tested.
                  a.arg(appPaths, QStringLiteral("zlast.exe"), QStringLiteral("C:\\Apps\\zlast.exe /S")),
                  QStringLiteral("HKEY_CURRENT_USER|HKEY_CURRENT_USER\\Software\\X|\\Software\\X||X|1|%1|1|1|1")
                      .arg(reason("strEmptySoftwareKeyUser")),
                  QStringLiteral("HKEY_LOCAL_MACHINE|HKEY_LOCAL_MACHINE\\Software\\Empty32|\\Software\\Empty32||Empty32|1|%1|1|1|0")
                      .arg(reason("strEmptySoftwareKeyGlobal")),
                  QStringLiteral("HKEY_LOCAL_MACHINE|HKEY_LOCAL_MACHINE\\Software\\Empty64|\\Software\\Empty64||Empty64|1|%1|1|1|1")
                      .arg(reason("strEmptySoftwareKeyGlobal")),
              }));
    EXPECT_TRUE(summarySeverity().contains(texts["strHigh"]));
    EXPECT_GE(display.pumps, 5);
}

TEST_F(AppPathsFonts, OnlyEmptyKeysMakeAMediumSummary) {
    importRegistry(crlf("[HKEY_CURRENT_USER\\Software\\X]\n"));
    CheckApplicationPaths(session);
    EXPECT_EQ(findings().size(), 1);
    EXPECT_TRUE(summarySeverity().contains(texts["strMedium"])) << summarySeverity().toStdString();
}

TEST_F(AppPathsFonts, FontsInTheUsersFolderOrKnownToFontconfigArePresent) {
    // fontconfig reads a configuration of the sandbox naming one folder with one real font.
    QString sample;
    for (QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.otf"), QStringLiteral("*.ttf")},
                         QDir::Files, QDirIterator::Subdirectories);
         it.hasNext() && sample.isEmpty();)
        sample = it.next();
    if (sample.isEmpty()) GTEST_SKIP() << "no font file below /usr/share/fonts";
    const std::string fontDir = vxtest::Sandbox::current().makeDir("fontdir");
    ASSERT_TRUE(QFile::copy(sample, QString::fromStdString(fontDir) + QStringLiteral("/Known-Font.") +
                                        sample.section(QLatin1Char('.'), -1)));
    const std::string conf = vxtest::Sandbox::current().writeFile(
        "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fontDir + "</dir><cachedir>" +
                          vxtest::Sandbox::current().cacheHome() + "/fontconfig</cachedir></fontconfig>\n");
    const vxtest::ScopedEnv fontconfig("FONTCONFIG_FILE", conf);
    const QString fonts = QString::fromStdString(vxtest::Sandbox::current().dataHome()) + QStringLiteral("/fonts/");
    vxtest::Sandbox::current().writeFile((fonts + QStringLiteral("here.ttf")).toStdString(), "x");
    makeFile(QStringLiteral("Fonts/full.ttf"));
    const QString known = QStringLiteral("known-font.") + sample.section(QLatin1Char('.'), -1);
    importRegistry(crlf((R"x([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts]
"Here (TrueType)"="here.ttf"
"Known (OpenType)"=")x" + known.toStdString() + R"x("
"Gone (TrueType)"="gone.ttf"
"Number"=dword:00000001
"Full (TrueType)"="C:\\Fonts\\full.ttf"
"FullGone (TrueType)"="C:\\Fonts\\fullgone.ttf"
)x").c_str()));
    CheckFonts(session);
    const QString row = QStringLiteral("HKEY_LOCAL_MACHINE|HKEY_LOCAL_MACHINE%1|%1|%2|%3|2|") + reason("strFontmissed") +
                        QStringLiteral("|0|14|1");
    const QString key = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    EXPECT_EQ(findings(), (QStringList{row.arg(key, QStringLiteral("Gone (TrueType)"), fonts + QStringLiteral("gone.ttf")),
                                       row.arg(key, QStringLiteral("FullGone (TrueType)"), QStringLiteral("C:\\Fonts\\fullgone.ttf"))}));
    EXPECT_TRUE(summarySeverity().contains(texts["strLow"]));
}

TEST_F(AppPathsFonts, ClassRegistrationsAreWalkedWithProgressAndNeverReported) {
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\{AAAAAAAA-0000-0000-0000-000000000000}\InprocServer32]
@="C:\\Gone\\gone.dll"

[HKEY_CURRENT_USER\Software\Classes\CLSID\{BBBBBBBB-0000-0000-0000-000000000000}]

[HKEY_CURRENT_USER\Software\Classes\.abc]
@="abcfile"
)"));
    CheckCOMActiveX(session);
    EXPECT_TRUE(findings().isEmpty());
    EXPECT_TRUE(summaryOk());
    const QString shown = display.actions.join(QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains(QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000000}"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000000}")));
    EXPECT_TRUE(shown.contains(QStringLiteral("HKEY_CLASSES_ROOT\\.abc")));
    EXPECT_GT(display.pumps, 0);
}

TEST_F(AppPathsFonts, HelperObjectsWithoutAClassInEitherView) {
    importRegistry(crlf(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects\{00000000-0000-0000-0000-000000000000}]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects\{11111111-1111-1111-1111-111111111111}]

[HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID\{11111111-1111-1111-1111-111111111111}]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects\not-a-guid]

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects\{22222222-2222-2222-2222-222222222222}]
)"));
    CheckBrowserHelperObjects(session);
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects\\");
    const QString row = QStringLiteral("HKEY_LOCAL_MACHINE|HKEY_LOCAL_MACHINE\\%1%2|\\%1%2||%2|1|") + reason("strInvalidkey") +
                        QStringLiteral("|2|16|%3");
    EXPECT_EQ(findings(), (QStringList{row.arg(key, QStringLiteral("{22222222-2222-2222-2222-222222222222}")).arg(0),
                                       row.arg(key, QStringLiteral("{00000000-0000-0000-0000-000000000000}")).arg(1)}));

    // The view tests answer for their own view only.
    const QString only32 = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects\\"
                                          "{22222222-2222-2222-2222-222222222222}");
    EXPECT_TRUE(KeyExistsInView(vx::base::HKEY_LOCAL_MACHINE, only32, false));
    EXPECT_FALSE(KeyExistsInView(vx::base::HKEY_LOCAL_MACHINE, only32, true));
    importRegistry(crlf("[HKEY_LOCAL_MACHINE\\SOFTWARE\\V]\n\"n\"=\"1\"\n"));
    EXPECT_TRUE(ValueExistsInView(vx::base::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\V"), QStringLiteral("n"), true));
    EXPECT_FALSE(ValueExistsInView(vx::base::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\V"), QStringLiteral("m"), true));
    EXPECT_FALSE(ValueExistsInView(vx::base::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\V"), QStringLiteral("n"), false));
}

TEST(ClassIdentifiers, OnlyTheBracedFormIsAGuid) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"{00000000-0000-0000-0000-000000000000}", true},
        {"{0a1B2c3D-4e5F-6789-abCD-ef0123456789}", true},
        {"00000000-0000-0000-0000-000000000000", false},
        {"{00000000-0000-0000-0000-00000000000}", false},
        {"{00000000-0000-0000-0000-0000000000000}", false},
        {"{0000000G-0000-0000-0000-000000000000}", false},
        {"{00000000_0000-0000-0000-000000000000}", false},
        {"(00000000-0000-0000-0000-000000000000)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidGUID(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST_F(AppPathsFonts, ACancelOrAnIgnoredAreaWalksNothingAndEndsOk) {
    importRegistry(crlf(kAppPaths));
    importRegistry(crlf(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.abc]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"a.hlp"="C:\\Help"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\HTML Help]
"a.chm"="C:\\Help"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\gone.dll"=dword:00000001

[HKEY_LOCAL_MACHINE\SYSTEM\ControlSet001\Services\lanmanserver\Shares]
"gone"=hex(7):50,00,61,00,74,00,68,00,3d,00,44,00,3a,00,5c,00,47,00,00,00,00,00

[HKEY_CURRENT_USER\Software\X]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts]
"Gone"="gone.ttf"

[HKEY_CURRENT_USER\Software\Classes\CLSID\{BBBBBBBB-0000-0000-0000-000000000000}]

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\Browser Helper Objects\{00000000-0000-0000-0000-000000000000}]
)"));
    TPathProbe probe;
    probe.UserSharesFolder = QString::fromStdString(vxtest::Sandbox::current().makeDir("usershares"));
    TScopedPathProbe scoped(probe);
    const struct {
        TCategoryCheck check;
        QStringList areas;
    } cases[] = {
        {CheckFileExtensions, {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts"}},
        {CheckHelpFiles, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\Help", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\HTML Help"}},
        {CheckSharedDLLs, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls"}},
        {CheckSharedFolders, {"HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares"}},
        {CheckApplicationPaths, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
                                 "HKEY_CURRENT_USER\\Software", "HKEY_LOCAL_MACHINE\\Software"}},
        {CheckFonts, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"}},
        {CheckCOMActiveX, {"HKEY_CLASSES_ROOT\\CLSID", "HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID",
                           "HKEY_CURRENT_USER\\Software\\Classes\\CLSID", "HKEY_CLASSES_ROOT"}},
        {CheckBrowserHelperObjects, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects"}},
    };
    int withFindings = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Without a cancel or an ignore entry, each check but the class walk has something to say.
        session.ClearResults();
        session.FIgnoreList.clear();
        cases[i].check(session);
        withFindings += findings().isEmpty() ? 0 : 1;
        for (int way = 0; way < 2; ++way) {
            session.ClearResults();
            display.actions.clear();
            terminated = way == 0;
            session.FIgnoreList.clear();
            if (way == 1)
                for (const QString& area : cases[i].areas) session.FIgnoreList << area + QStringLiteral("|");
            cases[i].check(session);
            EXPECT_TRUE(findings().isEmpty()) << way;
            EXPECT_TRUE(display.actions.isEmpty()) << way << " " << display.actions.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(summaryCount(), QStringLiteral("0"));
            EXPECT_TRUE(summaryOk());
        }
        terminated = false;
    }
    EXPECT_EQ(withFindings, 7);
}
