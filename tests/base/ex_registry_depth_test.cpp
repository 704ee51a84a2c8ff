// Registry texts and trees as deep as the registry nests keys (512 levels): refused one level
// deeper, and walked, exported, searched, copied and moved at that depth.
#include "base/ex_registry.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "base/string_list.h"
#include "tests/support/sandbox.h"

using namespace vx::base;
namespace reg = vx::platform::registry;

namespace {

// Software\Deep (level 2, value "top") and "k" keys below it down to `depth` levels, the deepest
// holding "leaf"; the key line of level d is line d of the text.
QString deepText(int depth) {
    QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Deep");
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n[%1]\n\"top\"=\"1\"\n").arg(path);
    for (int d = 3; d <= depth; ++d) {
        path += QStringLiteral("\\k");
        text += QLatin1Char('[') + path + QStringLiteral("]\n");
    }
    return text + QStringLiteral("\"leaf\"=dword:00000001\n");
}

void import(const QString& text) {
    TStringList l;
    l.SetText(text);
    TExRegistry r;
    r.RegistryImportFromStringlist(l);
}

// The path of the deepest key below Software\Deep at 512 levels.
std::string deepest() {
    std::string path = "Software\\Deep";
    for (int d = 3; d <= 512; ++d) path += "\\k";
    return path;
}

bool hasLeaf(HKEY root, const std::string& path) {
    reg::Key k;
    return reg::openKey(root, path, reg::KEY_READ, k) == 0 && reg::valueExists(k, "leaf");
}

}  // namespace

TEST(ExRegistryDepth, TextDeeperThan512LevelsIsRefusedWholeNamingTheLine) {
    try {
        import(deepText(513));
        ADD_FAILURE() << "a key 513 levels deep was taken";
    } catch (const EExRegistryException& e) {
        EXPECT_EQ(e.Code(), reg::ERROR_INVALID_PARAMETER);
        EXPECT_NE(std::string(e.what()).find("Key deeper than 512 levels at line 513"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Deep"));
    // The same for another root and for a deletion line.
    const QString tooDeep = QString::fromStdString(deepest()) + QStringLiteral("\\k");
    for (const QString& line : {QStringLiteral("[HKEY_LOCAL_MACHINE\\") + tooDeep + "]",
                                QStringLiteral("[-HKEY_CURRENT_USER\\") + tooDeep + "]"}) {
        try {
            import(QStringLiteral("REGEDIT5\n[HKEY_CURRENT_USER\\Software\\Before]\n") + line + "\n");
            ADD_FAILURE() << line.left(40).toStdString();
        } catch (const EExRegistryException& e) {
            EXPECT_NE(std::string(e.what()).find("at line 2"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Before"));
    }
}

TEST(ExRegistryDepth, TreeOf512LevelsIsWalkedExportedSearchedAndCopied) {
    import(deepText(512));
    ASSERT_TRUE(hasLeaf(HKEY_CURRENT_USER, deepest()));

    TExRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Deep"), false));
    int keys = 0;
    QString leafKey;
    r.Walk([&](const QString& key, const QString& value, uint32_t, const uint8_t*, int, bool, bool&) {
        if (value.isEmpty()) ++keys;  // announced: a key without values
        if (value == QLatin1String("leaf")) leafKey = key;
    }, false);
    EXPECT_EQ(keys, 509);  // all but Software\Deep ("top") and the deepest ("leaf")
    EXPECT_EQ(leafKey.toStdString(), deepest());

    const QStringList exported = r.ExportLines();
    EXPECT_EQ(exported.filter(QRegularExpression(QStringLiteral("^\\[HKEY_CURRENT_USER"))).size(), 511);
    ASSERT_TRUE(r.DeleteKey(QStringLiteral("\\Software\\Deep")));
    import(QStringLiteral("Windows Registry Editor Version 5.00\n") + exported.join(QLatin1Char('\n')));
    EXPECT_TRUE(hasLeaf(HKEY_CURRENT_USER, deepest()));

    // Down to the leaf, and from the leaf up through all 511 keys above it.
    QString path, value;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Deep"), false));
    ASSERT_TRUE(r.FindFirst(QStringLiteral("leaf"), {rsValues}, true, path, value));
    EXPECT_EQ(path.toUpper().toStdString(), "\\" + QString::fromStdString(deepest()).toUpper().toStdString());
    EXPECT_EQ(value, QStringLiteral("LEAF"));
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\") + QString::fromStdString(deepest()), false));
    ASSERT_TRUE(r.FindFirst(QStringLiteral("top"), {rsValues}, true, path, value));
    EXPECT_EQ(path + "|" + value, QStringLiteral("\\Software\\Deep|TOP"));

    // Copied into the machine's hive at the same depth, then moved back.
    TExRegistry src, lm;
    ASSERT_TRUE(src.OpenKey(QStringLiteral("\\Software"), false));
    lm.SetRoot(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(lm.OpenKey(QStringLiteral("\\Software"), true));
    lm.CopyKeyFromReg(QStringLiteral("Deep"), src, false);
    EXPECT_TRUE(hasLeaf(HKEY_LOCAL_MACHINE, deepest()));
    ASSERT_TRUE(src.DeleteKey(QStringLiteral("Deep")));
    src.CopyKeyFromReg(QStringLiteral("Deep"), lm, true);
    EXPECT_TRUE(hasLeaf(HKEY_CURRENT_USER, deepest()));
    EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_LOCAL_MACHINE), "Software\\Deep"));

    // One level lower it does not fit: refused, and the copy stops.
    TExRegistry lower;
    ASSERT_TRUE(lower.OpenKey(QStringLiteral("\\Software\\Lower"), true));
    EXPECT_THROW(lower.CopyKeyFromReg(QStringLiteral("Deep"), src, false), ERegistryException);
    // A key copied into itself ends at the cap instead of running forever.
    reg::Key self;
    ASSERT_EQ(reg::createKey(HKEY_CURRENT_USER, "Software\\Self", reg::KEY_ALL_ACCESS, self), 0);
    ASSERT_EQ(reg::setDword(self, "v", 1), 0);
    TExRegistry into;
    ASSERT_TRUE(into.OpenKey(QStringLiteral("\\Software\\Self"), false));
    EXPECT_THROW(into.CopyKeyFromReg(QStringLiteral("Self"), src, false), ERegistryException);
}
