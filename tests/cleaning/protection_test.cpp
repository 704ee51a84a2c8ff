#include "tests/cleaning/cleaning_fixture.h"

namespace vxtest {
namespace {

using vx::cleaning::TActionInfo;
using vx::cleaning::TMagicCleaner;

TEST(Protection, WildcardsBecomePatternsWithEveryOtherCharacterLiteral) {
    struct Row {
        const char* text;
        const char* pattern;
    } rows[] = {
        {"*", "(.*)"},
        {"?x", "((^.)x)"},
        {"a?", "(a.?)"},
        {"*.log", R"(([^\\\?.<>:;"/\|\*]*\.log))"},
        {"+a", R"((\+a))"},
        {"(x", R"((\(x))"},
        {"$^{}|[]\\", R"((\$\^\{\}\|\[\]\\))"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TMagicCleaner::WildcardToPattern(QString::fromLatin1(row.text)), QString::fromLatin1(row.pattern))
            << row.text;
}

TEST(Protection, RuleFormsProtectWhatTheyName) {
    const QString dir = QStringLiteral("/Data/App+1 $x^y{(z");
    struct Row {
        QString rule;
        QString item;
        bool protectedItem;
    } rows[] = {
        // Folder form, two fields: the folder and everything below it, whatever the case.
        {QStringLiteral("path|") + dir, dir + QStringLiteral("/a.txt"), true},
        {QStringLiteral("path|") + dir, dir.toUpper() + QStringLiteral("/SUB/B.LOG"), true},
        {QStringLiteral("path|") + dir, QStringLiteral("/Data/App1 $x^y{(z/a.txt"), false},
        {QStringLiteral("path|") + dir, QStringLiteral("/Data/other/a.txt"), false},
        // Windows spelling of the same folder.
        {QStringLiteral("path|C:\\Data\\App+1 $x^y{(z\\"), dir + QStringLiteral("/a.txt"), true},
        // File form with masks: directly in the folder only.
        {QStringLiteral("file|") + dir + QStringLiteral("|*.log;*.txt"), dir + QStringLiteral("/x.log"), true},
        {QStringLiteral("file|") + dir + QStringLiteral("|*.log;*.txt"), dir + QStringLiteral("/y.txt"), true},
        {QStringLiteral("file|") + dir + QStringLiteral("|*.log"), dir + QStringLiteral("/sub/x.log"), false},
        {QStringLiteral("file|") + dir + QStringLiteral("|*.log"), dir + QStringLiteral("/x.dat"), false},
        // Folder form with masks: also in sub-folders.
        {QStringLiteral("path|") + dir + QStringLiteral("|*.log"), dir + QStringLiteral("/sub/deep/x.log"), true},
        {QStringLiteral("path|") + dir + QStringLiteral("|*.log"), dir + QStringLiteral("/sub/x.txt"), false},
        // Two fields naming files.
        {QStringLiteral("file|") + dir + QStringLiteral("\\*.tmp"), dir + QStringLiteral("/a.tmp"), true},
        {QStringLiteral("file|") + dir + QStringLiteral("/keep.txt"), dir + QStringLiteral("/keep.txt"), true},
        {QStringLiteral("file|") + dir + QStringLiteral("/keep.txt"), dir + QStringLiteral("/other.txt"), false},
        // Registry keys keep their backslashes.
        {QStringLiteral("reg|HKEY_CURRENT_USER\\Software\\App+1"),
         QStringLiteral("HKEY_CURRENT_USER\\Software\\App+1\\Sub"), true},
        {QStringLiteral("reg|HKEY_CURRENT_USER\\Software\\App+1"),
         QStringLiteral("HKEY_CURRENT_USER\\Software\\App1\\Sub"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.rule + QStringLiteral(" ~ ") + row.item).toStdString());
        RecordedEngine e;
        QStringList list{row.rule};
        ASSERT_TRUE(e->BuildProtectionPatterns(list));
        EXPECT_EQ(e->IsProtectedItem(row.item, &list), row.protectedItem) << list.join(' ').toStdString();
        EXPECT_EQ(e.protectedItems.size(), row.protectedItem ? 1 : 0);
    }
}

TEST(Protection, ItemsConvertTheirRulesOnceAndFailOnBadOnes) {
    RecordedEngine e;
    QStringList seen;
    e->SetActionHandler(vx::cleaning::atFile, [&](TMagicCleaner& engine, const QString& line,
                                                 const QStringList* protection) {
        const QString item = line.section('|', 2);
        if (engine.IsProtectedItem(item, protection)) seen << item;
        return true;
    });
    TActionInfo item;
    item.ActionName = QStringLiteral("Guarded");
    item.lProtectionList = {QStringLiteral("path|/keep")};
    item.lActions = {QStringLiteral("file|delete|/keep/a"), QStringLiteral("file|delete|/go/b")};
    EXPECT_TRUE(e->ParseActionItem(&item, false));
    EXPECT_TRUE(item.PatternMatching);
    EXPECT_EQ(seen, QStringList{QStringLiteral("/keep/a")});
    EXPECT_TRUE(e.anyTrace(QStringLiteral("Untersuchung Aktionselement: Geschütztes Element(/keep/.*)")));
    EXPECT_TRUE(e->ParseActionItem(&item, false));
    EXPECT_TRUE(e.anyTrace(QStringLiteral("Geschütztes Element bereits berücksichtigt(/keep/.*)")));
    EXPECT_EQ(seen.size(), 2);

    for (const char* bad : {"path", "path|/a|*.x|more", "dir|/a", "path|/a||"}) {
        SCOPED_TRACE(bad);
        RecordedEngine f;
        TActionInfo badItem;
        badItem.lProtectionList = {QStringLiteral("path|/fine"), QString::fromLatin1(bad)};
        badItem.lActions = {QStringLiteral("file|x")};
        EXPECT_FALSE(f->ParseActionItem(&badItem, false));
        EXPECT_TRUE(f.anyError(QStringLiteral("Untersuchung Aktionselement: Geschütztes Element Fehler")));
        EXPECT_FALSE(f.anyError(QStringLiteral("noch nicht verfügbar")));  // no line ran
        EXPECT_FALSE(badItem.PatternMatching);
    }
    // A regular expression of the plug-in itself that does not compile: the same failure, before
    // any line runs.
    RecordedEngine g;
    TActionInfo regexItem;
    regexItem.PatternMatching = true;
    regexItem.lProtectionList = {QStringLiteral("/keep/(unclosed")};
    regexItem.lActions = {QStringLiteral("file|x")};
    EXPECT_FALSE(g->ParseActionItem(&regexItem, false));
    EXPECT_TRUE(g.anyError(QStringLiteral("Geschütztes Element Fehler")));
    EXPECT_FALSE(g.anyError(QStringLiteral("noch nicht verfügbar")));
}

TEST(Protection, SubstitutedValuesMatchAsTheyStand) {
    // A registry variable that holds backslashes, protected under a root key.
    const QString file = writePlugin("protect.sig",
                                     "[1]\nName=P\nVar1=Software\\Vendor\\App\n"
                                     "Protect1=reg|HKEY_CURRENT_USER\\%1%\n"
                                     "Protect2=path|%TEMP%\\keep\n");
    RecordedEngine e;
    int code = 0;
    vx::cleaning::TPActionInfo record = e->ReadActionInfo(code, file, QStringLiteral("1"));
    ASSERT_TRUE(record);
    QStringList list = record->lProtectionList;
    ASSERT_TRUE(e->BuildProtectionPatterns(list));
    EXPECT_TRUE(e->IsProtectedItem(QStringLiteral("HKEY_CURRENT_USER\\Software\\Vendor\\App\\Recent"), &list));
    EXPECT_TRUE(e->IsProtectedItem(q(Sandbox::current().tmpDir()) + QStringLiteral("/keep/x"), &list));
    EXPECT_FALSE(e->IsProtectedItem(q(Sandbox::current().tmpDir()) + QStringLiteral("/other/x"), &list));
    vx::cleaning::DisposeActionInfo(record);
}

}  // namespace
}  // namespace vxtest
