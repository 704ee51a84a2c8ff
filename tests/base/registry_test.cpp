// TRegistry on the registry store: paths, typed reads and writes with their errors, rights.
#include "base/registry.h"

#include <gtest/gtest.h>

#include "base/string_list.h"
#include "platform/system_info.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

TEST(TRegistry, RelativeAndAbsoluteKeysAndCurrentPath) {
    TRegistry r;
    EXPECT_EQ(r.RootKey(), HKEY_CURRENT_USER);
    EXPECT_FALSE(r.OpenKey(QStringLiteral("\\Software\\Vellumtrex"), false));
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Vellumtrex"), true));
    EXPECT_EQ(r.CurrentPath(), QStringLiteral("Software\\Vellumtrex"));
    ASSERT_TRUE(r.OpenKey(QStringLiteral("Quillmark\\General"), true));  // below the current key
    EXPECT_EQ(r.CurrentPath(), QStringLiteral("Software\\Vellumtrex\\Quillmark\\General"));
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software"), false));  // from the root again
    EXPECT_EQ(r.CurrentPath(), QStringLiteral("Software"));
    EXPECT_TRUE(r.KeyExists(QStringLiteral("Vellumtrex\\Quillmark")));
    EXPECT_TRUE(r.KeyExists(QStringLiteral("\\software\\VELLUMTREX")));
    EXPECT_FALSE(r.KeyExists(QStringLiteral("Nothing")));
    EXPECT_EQ(r.GetKeyNames(), QStringList{QStringLiteral("Vellumtrex")});
    EXPECT_TRUE(r.HasSubKeys());

    r.SetRootKey(HKEY_LOCAL_MACHINE);  // a new root closes the key
    EXPECT_FALSE(r.HasCurrentKey());
    EXPECT_EQ(r.CurrentPath(), QString());
}

TEST(TRegistry, TypedValuesAndTheirErrors) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Typed"), true));
    r.WriteString(QStringLiteral("s"), QStringLiteral("Grüße"));
    r.WriteExpandString(QStringLiteral("e"), QStringLiteral("%TEMP%"));
    r.WriteInteger(QStringLiteral("i"), -2);
    r.WriteBool(QStringLiteral("b"), true);
    r.WriteFloat(QStringLiteral("f"), 2.5);
    r.WriteDateTime(QStringLiteral("t"), 45000.25);
    const char bin[] = {1, 2, 3};
    r.WriteBinaryData(QStringLiteral("raw"), bin, 3);

    EXPECT_EQ(r.ReadString(QStringLiteral("s")), QStringLiteral("Grüße"));
    EXPECT_EQ(r.ReadString(QStringLiteral("e")), QStringLiteral("%TEMP%"));
    EXPECT_EQ(r.ReadString(QStringLiteral("missing")), QString());
    EXPECT_EQ(r.ReadInteger(QStringLiteral("i")), -2);
    EXPECT_TRUE(r.ReadBool(QStringLiteral("b")));
    EXPECT_EQ(r.ReadFloat(QStringLiteral("f")), 2.5);
    EXPECT_EQ(r.ReadDateTime(QStringLiteral("t")), 45000.25);
    EXPECT_EQ(r.ReadBinaryData(QStringLiteral("raw")), QByteArray(bin, 3));
    char buf[2];
    EXPECT_THROW(r.ReadBinaryData(QStringLiteral("raw"), buf, 2), ERegistryException);  // too small
    EXPECT_EQ(r.ReadBinaryData(QStringLiteral("missing"), buf, 2), 0);

    EXPECT_EQ(r.GetDataType(QStringLiteral("i")), rdInteger);
    EXPECT_EQ(r.GetDataSize(QStringLiteral("s")), 12);
    EXPECT_EQ(r.GetDataSize(QStringLiteral("missing")), -1);
    try {
        r.ReadString(QStringLiteral("i"));
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Falscher Datentyp für 'i'");
    }
    try {
        r.ReadInteger(QStringLiteral("missing"));
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Die Daten von 'missing' lassen sich nicht lesen");
    }
    EXPECT_THROW(r.ReadInteger(QStringLiteral("s")), ERegistryException);
    EXPECT_THROW(r.ReadFloat(QStringLiteral("raw")), ERegistryException);

    EXPECT_TRUE(r.RenameValue(QStringLiteral("s"), QStringLiteral("s2")));
    EXPECT_FALSE(r.ValueExists(QStringLiteral("s")));
    EXPECT_EQ(r.ReadString(QStringLiteral("s2")), QStringLiteral("Grüße"));
    TStringList names;
    r.GetValueNames(names);
    EXPECT_EQ(names.Count(), 7);
    EXPECT_TRUE(r.DeleteValue(QStringLiteral("s2")));
    EXPECT_FALSE(r.DeleteValue(QStringLiteral("s2")));
    TRegKeyInfo info;
    ASSERT_TRUE(r.GetKeyInfo(info));
    EXPECT_EQ(info.NumValues, 6);
    EXPECT_EQ(info.MaxDataLen, 14);  // "%TEMP%" with its terminator
}

TEST(TRegistry, DeleteKeyTakesTheWholeTree) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Tree\\A\\B"), true));
    r.WriteInteger(QStringLiteral("x"), 1);
    r.CloseKey();
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software"), false));
    EXPECT_TRUE(r.DeleteKey(QStringLiteral("Tree")));
    EXPECT_FALSE(r.KeyExists(QStringLiteral("Tree")));
    EXPECT_FALSE(r.DeleteKey(QStringLiteral("Tree")));
    EXPECT_THROW(r.CreateKey(QStringLiteral("a\\\\b")), ERegistryException);
    EXPECT_TRUE(r.CreateKey(QStringLiteral("New")));
    EXPECT_EQ(r.CurrentPath(), QStringLiteral("Software"));  // created, not opened
}

TEST(TRegistry, ReadOnlyKeysAndTheMachineHive) {
    {
        TRegistry admin;
        admin.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(admin.OpenKey(QStringLiteral("\\Software\\Vellumtrex\\Quillmark"), true));
        admin.WriteString(QStringLiteral("RootDir"), QStringLiteral("/opt/vx/"));
    }
    vx::platform::setAdministratorForTesting(false);
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(r.OpenKey(QStringLiteral("\\Software\\Vellumtrex\\Quillmark"), false));
    EXPECT_EQ(r.LastError(), vx::platform::registry::ERROR_ACCESS_DENIED);
    ASSERT_TRUE(r.OpenKeyReadOnly(QStringLiteral("\\Software\\Vellumtrex\\Quillmark")));
    EXPECT_EQ(r.ReadString(QStringLiteral("RootDir")), QStringLiteral("/opt/vx/"));
    EXPECT_THROW(r.WriteString(QStringLiteral("RootDir"), QStringLiteral("x")), ERegistryException);
    EXPECT_EQ(r.Access(), KEY_ALL_ACCESS);  // the object's rights stay
    vx::platform::setAdministratorForTesting(std::nullopt);

    // The 32-bit view through the access mask.
    TRegistry r32(KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    r32.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r32.OpenKey(QStringLiteral("\\Software\\Vellumtrex\\Quillmark"), true));
    r32.WriteString(QStringLiteral("RootDir"), QStringLiteral("/opt/vx32/"));
    TRegistry plain;
    plain.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(plain.OpenKeyReadOnly(QStringLiteral("\\Software\\Wow6432Node\\Vellumtrex\\Quillmark")));
    EXPECT_EQ(plain.ReadString(QStringLiteral("RootDir")), QStringLiteral("/opt/vx32/"));
    EXPECT_FALSE(plain.RegistryConnect(QStringLiteral("\\\\elsewhere")));
    EXPECT_TRUE(plain.RegistryConnect(QString()));
}

// Keys nest at most 512 levels below the root, also when created step by step below the current
// key; a refused key leaves the current key where it was.
TEST(TRegistry, KeysDeeperThan512LevelsAreRefused) {
    QString path = QStringLiteral("\\Software");
    for (int d = 2; d <= 511; ++d) path += QStringLiteral("\\k");
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(path, true));  // 511 levels
    ASSERT_TRUE(r.OpenKey(QStringLiteral("last"), true));
    EXPECT_EQ(r.CurrentPath().count(QLatin1Char('\\')) + 1, 512);
    const QString at512 = r.CurrentPath();
    EXPECT_FALSE(r.OpenKey(QStringLiteral("beyond"), true));
    EXPECT_EQ(r.LastError(), vx::platform::registry::ERROR_INVALID_PARAMETER);
    EXPECT_EQ(r.CurrentPath(), at512);
    EXPECT_THROW(r.CreateKey(QStringLiteral("beyond")), ERegistryException);
    EXPECT_FALSE(r.KeyExists(QStringLiteral("beyond")));
    r.WriteInteger(QStringLiteral("v"), 512);
    EXPECT_EQ(r.ReadInteger(QStringLiteral("v")), 512);
}
