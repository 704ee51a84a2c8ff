// The task record's layout and texts, the display names and the sibling-folder lookup; the
// suite's application list; registry root names, environment and command-line values.
#include "base/task_types.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/environment.h"
#include "base/ex_registry.h"
#include "base/plugin_id_consts.h"
#include "base/quillmark_constants.h"
#include "base/register_vellumtrex_app.h"
#include "base/registry_root_names.h"
#include "base/string_list.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

void importFixture(const QString& body) {
    TExRegistry r;
    TStringList l;
    l.SetText(QStringLiteral("Windows Registry Editor Version 5.00\n") + body);
    r.RegistryImportFromStringlist(l);
}

}  // namespace

TEST(TaskTypes, RecordBytesAndTexts) {
    TShredderTask t{};
    t.Aktiv = 1;
    t.Auftrag = taScheduler;
    t.Zeitplan = tfWeekly;
    t.Ausfuehrungszeit = 45000.5;
    t.SetKommando(QStringLiteral("Freispeicher | /mnt/daten/"));
    t.SetUID(QString(300, QLatin1Char('u')));  // cut to 260, terminator kept
    uint8_t bytes[sizeof t];
    std::memcpy(bytes, &t, sizeof t);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(bytes[16], 3);
    double when = 0;
    std::memcpy(&when, bytes + 8, 8);
    EXPECT_EQ(when, 45000.5);
    EXPECT_EQ(bytes[540], 'F');
    EXPECT_EQ(bytes[541], 0);
    EXPECT_EQ(t.KommandoText(), QStringLiteral("Freispeicher | /mnt/daten/"));
    EXPECT_EQ(t.UIDText().size(), 260);
    // A field without a terminator reads whole.
    std::fill(std::begin(t.Beschreibung), std::end(t.Beschreibung), u'x');
    EXPECT_EQ(t.BeschreibungText().size(), 261);
}

TEST(TaskTypes, DisplayNames) {
    EXPECT_EQ(TaskFrequencyNames, (QStringList{"Einmalig", "Stündlich", "Täglich", "Wöchentlich", "Start"}));
    EXPECT_EQ(TaskApplicationNames.size(), 6);  // none for taWipezone and taRegScan
    EXPECT_EQ(TaskApplicationNames[taShredder], TaskApplicationNames[taDovevode5]);
    EXPECT_EQ(TaskApplicationNames[taScheduler], QStringLiteral("Scheduler"));
}

TEST(TaskTypes, GetRootDirPrefersTheUserAndFallsBackToTheMachine) {
    importFixture(QStringLiteral(
        "[HKEY_CURRENT_USER\\Software\\Vellumtrex\\Quillmark]\n\"RootDir\"=\"/home/anna/vx/\"\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Vellumtrex\\Quillmark]\n\"RootDir\"=\"/opt/vx/\"\n"
        "[HKEY_CURRENT_USER\\Software\\Vellumtrex\\Jobtender8]\n\"RootDir\"=\"\"\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Vellumtrex\\Jobtender8]\n\"RootDir\"=\"/opt/jt/\"\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Vellumtrex\\Wipezone8]\n\"RootDir\"=\"/opt/wz/\"\n"
        "[HKEY_CURRENT_USER\\Software\\Vellumtrex\\Ridaduzad8]\n\"RootDir\"=dword:00000001\n"
        "[HKEY_CURRENT_USER]\n\"RootDir\"=\"/never/\"\n"));
    EXPECT_EQ(GetRootDir(taShredder), QStringLiteral("/home/anna/vx/"));
    EXPECT_EQ(GetRootDir(taJobtender), QStringLiteral("/opt/jt/"));  // empty user text
    EXPECT_EQ(GetRootDir(taWipezone), QStringLiteral("/opt/wz/"));
    EXPECT_EQ(GetRootDir(taDovevode5), QString());
    EXPECT_THROW(GetRootDir(taScheduler), ERegistryException);  // not a text
    // Programs without a key read no RootDir, not even one at the root of a hive.
    for (TTaskApplication app : {taOrvane, taKestrid, taRegScan}) EXPECT_EQ(RootDirKeyOf(app), QString());
    EXPECT_EQ(ReadRootDirValue(QStringLiteral("\\Software\\Nowhere")), QString());
}

TEST(TaskTypes, ConstantsTables) {
    EXPECT_EQ(PluginIdTable[0].Id, 3745);
    EXPECT_STREQ(PluginIdTable[16].Key, "All");
    EXPECT_EQ(PluginIdTable[10].CaptionText(), QStringLiteral("Temporäre Setup Dateien"));
    for (int i = 0; i < PluginIdCount; ++i) EXPECT_EQ(PluginIdTable[i].Id, 3745 + i);
    EXPECT_TRUE(IsElevAction(QStringLiteral("tsq")));
    EXPECT_FALSE(IsElevAction(QStringLiteral("TSQ")));  // exact
}

TEST(ApplicationRegistry, RegisterReadAndLookUp) {
    ASSERT_TRUE(TVellumtrexRegisterer::RegisterVellumtrexApplication("VXSHR8", "/opt/vx/Quillmark", "VXSH3001", ""));
    ASSERT_TRUE(TVellumtrexRegisterer::RegisterVellumtrexApplication("VXSHR8", "/opt/vx2/Quillmark", "VXSH3001", ""));
    importFixture(QStringLiteral(
        "[HKEY_CURRENT_USER\\Software\\Vellumtrex\\Center\\NoParam]\n"
        "\"Appname\"=\"NoParam\"\n\"Location\"=\"/opt/np\"\n\"Mutex\"=\"NPM\"\n"
        "[HKEY_CURRENT_USER\\Software\\Vellumtrex\\Center\\NoMutex]\n"
        "\"Appname\"=\"NoMutex\"\n\"Location\"=\"/opt/nm\"\n"));
    TVellumtrexRegisterer reg;
    TStringList apps, params, locations;
    apps.Add(QStringLiteral("kept"));
    reg.GetRegisteredApplications(apps);
    EXPECT_EQ(apps.ToQStringList(), (QStringList{"kept", "NoParam", "VXSHR8"}));
    reg.GetRegisteredParams(params);
    EXPECT_EQ(params.ToQStringList(), (QStringList{"###", ""}));
    reg.GetRegisteredLocations(locations);
    EXPECT_EQ(locations[1], QStringLiteral("/opt/vx2/Quillmark"));  // the newer values
    EXPECT_EQ(reg.GetInfoForApplication("vxshr8", itAppname, itLocation), QStringLiteral("/opt/vx2/Quillmark"));
    EXPECT_EQ(reg.GetInfoForApplication("NoParam", itAppname, itParam), QString());
    EXPECT_EQ(reg.GetInfoForApplication("NPM", itMutex, itAppname), QStringLiteral("NoParam"));
    EXPECT_EQ(reg.GetInfoForApplication("VXSHR8", itQuitCommand, itLocation), QString());
    EXPECT_EQ(reg.GetInfoForApplication("VXSHR8", itAppname, itReceiveradress), QString());
    EXPECT_EQ(reg.GetInfoForApplication("Unknown", itAppname, itLocation), QString());
}

TEST(ApplicationRegistry, EmptyWithoutTheListKey) {
    TVellumtrexRegisterer reg;
    TStringList apps;
    reg.GetRegisteredApplications(apps);
    EXPECT_EQ(apps.Count(), 0);
}

TEST(RegistryRootNames, BothWays) {
    EXPECT_EQ(NameToRootKey(QStringLiteral("hklm")), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(NameToRootKey(QStringLiteral("HKEY_Classes_Root")), HKEY_CLASSES_ROOT);
    EXPECT_EQ(NameToRootKey(QStringLiteral("HKUS")), HKEY_USERS);
    EXPECT_EQ(NameToRootKey(QStringLiteral("HKU")), InvalidRootKey);
    EXPECT_EQ(NameToRootKey(QStringLiteral("HKEY_DYN_DATA")), InvalidRootKey);
    EXPECT_EQ(NameToRootKeyDef(QStringLiteral("HKU")), HKEY_CURRENT_USER);
    EXPECT_EQ(NameToRootKeyDef(QStringLiteral("HKCU")), HKEY_CURRENT_USER);
    EXPECT_EQ(NameToRootKeyDef(QString()), HKEY_CURRENT_USER);
    EXPECT_EQ(NameToRootKeyDef(QStringLiteral("hkcc")), HKEY_CURRENT_CONFIG);
    EXPECT_EQ(RootKeyToName(HKEY_CURRENT_CONFIG), QStringLiteral("HKEY_CURRENT_CONFIG"));
    EXPECT_EQ(RootKeyToName(HKEY_DYN_DATA), QStringLiteral("HKEY_DYN_DATA"));
    EXPECT_EQ(RootKeyToName(HKEY_PERFORMANCE_DATA), QString());
}

TEST(Environment, ExpandEnvStr) {
    const auto& sb = vxtest::Sandbox::current();
    setenv("VX_Sample", "wert", 1);
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("ohne Prozent")), QStringLiteral("ohne Prozent"));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%VX_Sample%/a")), QStringLiteral("wert/a"));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%vx_sample%")), QStringLiteral("wert"));  // case ignored
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%NOPE_VX%%VX_Sample%")), QStringLiteral("%NOPE_VX%wert"));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("50% %")), QStringLiteral("50% %"));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%APPDATA%")), QString::fromStdString(sb.dataHome()));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%CSIDL_APPDATA%")), QString::fromStdString(sb.dataHome()));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%temp%")), QString::fromStdString(sb.tmpDir()));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QStringLiteral("a"));
    unsetenv("VX_Sample");
    EXPECT_FALSE(GetCurrentUserName().isEmpty());
    // An empty variable is no variable (Windows keeps none): a plug-in path must never lose its
    // folder and land on the root.
    setenv("VX_EMPTY", "", 1);
    setenv("TMP", "", 1);
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%VX_EMPTY%/*.*")), QStringLiteral("%VX_EMPTY%/*.*"));
    EXPECT_EQ(ExpandEnvStr(QStringLiteral("%tmp%/x")), QString::fromStdString(sb.tmpDir() + "/x"));
    unsetenv("VX_EMPTY");
    unsetenv("TMP");
}

TEST(Environment, CommandLineValues) {
    const QStringList params = {"HIDE", "-HIDE", "x=1", "/ELEV=tsq", "-elev=second", "-empty=", "-long=" + QString(700, 'v')};
    QString v;
    EXPECT_TRUE(GetCmdLineValue(v, QStringLiteral("elev"), 1, params));
    EXPECT_EQ(v, QStringLiteral("tsq"));  // the first match
    EXPECT_FALSE(GetCmdLineValue(v, QStringLiteral("elev"), 0, {"/ELEV=tsq"}));
    EXPECT_EQ(v, QString());
    EXPECT_TRUE(GetCmdLineValue(v, QStringLiteral("Elev"), 0, {"-Elev=tsq"}));
    EXPECT_FALSE(GetCmdLineValue(v, QStringLiteral("x"), 1, params));  // neither "-" nor "/"
    EXPECT_FALSE(GetCmdLineValue(v, QStringLiteral("HIDE"), 1, params));  // no "="
    EXPECT_TRUE(GetCmdLineValue(v, QStringLiteral("empty"), 1, params));
    EXPECT_EQ(v, QString());
    EXPECT_TRUE(GetCmdLineValue(v, QStringLiteral("LONG"), 1, params));
    EXPECT_EQ(v.size(), 666);
    EXPECT_FALSE(GetCmdLineValue(v, QStringLiteral("nothing"), 1));  // the real command line
}
