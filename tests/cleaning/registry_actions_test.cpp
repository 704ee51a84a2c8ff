// Registry lines on the sandbox's store: protected sub-keys, values by masks, kinds of written
// values, backups that must exist before a delete, and export and import.
#include "tests/cleaning/cleaning_fixture.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/date_time.h"
#include "base/system_level.h"
#include "cleaning/registry_actions.h"
#include "platform/system_info.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
using vx::base::TRegistry;

class RegistryLines : public ::testing::Test {
protected:
    void SetUp() override {
        vx::platform::setAdministratorForTesting(true);
        vx::base::ResetSystemLevelForTesting();
    }
    void TearDown() override {
        vx::platform::setAdministratorForTesting(std::nullopt);
        vx::base::ResetSystemLevelForTesting();
        vx::cleaning::SetBackupClockForTesting(nullptr);
    }
    static bool keyThere(const QString& key) {
        TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        return reg.KeyExists(key);
    }
    static bool valueThere(const QString& key, const QString& name) {
        TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        return reg.OpenKeyReadOnly(key) && reg.ValueExists(name);
    }
    // Runs one line as the item "Sicherung" with the given protection rules.
    static bool run(RecordedEngine& e, const QString& line, QStringList rules = {}) {
        vx::cleaning::TActionInfo item;
        item.ActionName = QStringLiteral("Sicherung");
        item.lActions = {line};
        item.lProtectionList = rules;
        return e->ParseActionItem(&item, false);
    }
};

TEST_F(RegistryLines, DelkeyKeepsAProtectedSubKeyAndItsParent) {
    setUserString("Software\\X\\A", "v", "1");
    setUserString("Software\\X\\Keep", "v", "1");
    setUserString("Software\\X\\B\\C", "v", "1");
    RecordedEngine e;
    EXPECT_TRUE(run(e, "reg|delkey|HKCU|Software\\X", {"reg|HKEY_CURRENT_USER\\Software\\X\\Keep"}));
    EXPECT_TRUE(keyThere("Software\\X\\Keep"));
    EXPECT_FALSE(keyThere("Software\\X\\A"));
    EXPECT_FALSE(keyThere("Software\\X\\B"));
    EXPECT_TRUE(run(e, "reg|delkey|HKCU|Software\\X"));
    EXPECT_FALSE(keyThere("Software\\X"));
    EXPECT_FALSE(run(e, "reg|delkey|HKXX|Software\\X"));
    EXPECT_TRUE(e.anyError("Aktion Registry: unknown HKEYHKXX"));
}

TEST_F(RegistryLines, DelvalueAsksProtectionForEverySubKeyItTouches) {
    for (const char* key : {"Software\\App", "Software\\App\\One", "Software\\App\\Two", "Software\\App\\Guarded"}) {
        setUserString(key, "LastFile", "x");
        setUserString(key, "Other", "y");
    }
    RecordedEngine e;
    EXPECT_TRUE(run(e, "reg|delvalue|HKCU|Software\\App\\*|Last*",
                    {"reg|HKEY_CURRENT_USER\\Software\\App\\Guarded"}));
    EXPECT_FALSE(valueThere("Software\\App\\One", "LastFile"));
    EXPECT_FALSE(valueThere("Software\\App\\Two", "LastFile"));
    EXPECT_TRUE(valueThere("Software\\App\\One", "Other"));
    EXPECT_TRUE(valueThere("Software\\App\\Guarded", "LastFile"));
    EXPECT_TRUE(valueThere("Software\\App", "LastFile"));  // the parent's own values stay
    EXPECT_TRUE(run(e, "reg|delvalue|HKCU|Software\\Missing\\*|*"));
}

TEST_F(RegistryLines, SetvalueChecksItsKindBeforeItWrites) {
    RecordedEngine e;
    EXPECT_TRUE(run(e, "reg|setvalue|HKCU|Software\\Set|default|s|x"));
    TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Set"));
    EXPECT_EQ(reg.ReadString(""), "x");
    EXPECT_TRUE(run(e, "reg|setvalue|HKCU|Software\\Set|Count|n|42"));
    EXPECT_TRUE(run(e, "reg|setvalue|HKCU|Software\\Set|Flag|b|1"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Set"));
    EXPECT_EQ(reg.ReadInteger("Count"), 42);
    EXPECT_EQ(reg.ReadInteger("Flag"), 1);
    EXPECT_FALSE(run(e, "reg|setvalue|HKCU|Software\\NewKey|Flag|b|2"));
    EXPECT_TRUE(e.anyError("Aktion Registry: Fehler > Parameter ist kein Wahrheitswert (0 oder 1): 2"));
    EXPECT_TRUE(e.anyError("Aktion Registry: Fehler > unbekannter Typ: b"));
    EXPECT_FALSE(keyThere("Software\\NewKey"));
    EXPECT_FALSE(run(e, "reg|setvalue|HKCU|Software\\NewKey|N|n|zwölf"));
    EXPECT_FALSE(keyThere("Software\\NewKey"));

    // Without administrator rights no reg line runs.
    vx::platform::setAdministratorForTesting(false);
    vx::base::ResetSystemLevelForTesting();
    EXPECT_FALSE(run(e, "reg|setvalue|HKCU|Software\\Set|Count|n|7"));
    EXPECT_TRUE(e.anyError("Aktion Registry: RegAction needs administator rights"));
}

TEST_F(RegistryLines, ADeleteWhoseBackupCannotBeWrittenDoesNotHappen) {
    const std::string backups = Sandbox::current().makeDir("backups");
    setUserString("Software\\Backed\\Sub", "v", "1");
    vx::cleaning::SetBackupClockForTesting([] { return vx::base::EncodeDateTime(2026, 3, 4, 5, 6, 7, 89); });
    RecordedEngine e;
    e->SetBackupRegistryKeys(true);
    e->SetBackupPath(q(backups));
    const std::string expected = backups + "/Sicherung_04_03_26_05_06_07_089.reg";
    // Where the backup must go stands a folder: the export fails, the key stays.
    fs::create_directories(expected);
    EXPECT_FALSE(run(e, "reg|delkey|HKCU|Software\\Backed"));
    EXPECT_TRUE(keyThere("Software\\Backed\\Sub"));
    EXPECT_TRUE(e.anyError("Sicherung nicht geschrieben"));
    EXPECT_FALSE(run(e, "reg|delvalue|HKCU|Software\\Backed\\*|*"));
    EXPECT_TRUE(valueThere("Software\\Backed\\Sub", "v"));
    fs::remove(expected);

    EXPECT_TRUE(run(e, "reg|delkey|HKCU|Software\\Backed"));
    EXPECT_FALSE(keyThere("Software\\Backed"));
    EXPECT_NE(readFile(expected).find("S\0u\0b\0", 0, 6), std::string::npos);
}

TEST_F(RegistryLines, ExportAndImportRoundTrip) {
    setUserString("Software\\Trip\\Deep", "Name", "Wert äöü");
    setUserDword("Software\\Trip", "Count", 9);
    const std::string dir = Sandbox::current().makeDir("export");
    const QString file = q(dir) + "\\new\\trip.reg";
    RecordedEngine e;
    EXPECT_TRUE(run(e, "regex|export|HKCU|Software\\Trip|" + file));
    EXPECT_TRUE(run(e, "reg|delkey|HKCU|Software\\Trip"));
    ASSERT_FALSE(keyThere("Software\\Trip"));
    EXPECT_TRUE(run(e, "regex|import|" + q(dir) + "\\new\\trip.reg"));
    TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Trip\\Deep"));
    EXPECT_EQ(reg.ReadString("Name"), QStringLiteral("Wert äöü"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Trip"));
    EXPECT_EQ(reg.ReadInteger("Count"), 9);

    // A key that cannot be opened writes nothing and says so; a missing source is an error.
    EXPECT_FALSE(run(e, "regex|export|HKCU|Software\\Missing|" + q(dir) + "\\x.reg"));
    EXPECT_FALSE(fs::exists(dir + "/x.reg"));
    EXPECT_FALSE(run(e, "regex|import|" + q(dir) + "\\none.reg"));
    EXPECT_TRUE(e.anyError("Aktion Registry-Export: Fehler - Quelldatei existiert nicht"));
    Sandbox::current().writeFile("export/bad.reg", "not a registry file\n");
    EXPECT_FALSE(run(e, "regex|import|" + q(dir) + "\\bad.reg"));
}

}  // namespace
}  // namespace vxtest
