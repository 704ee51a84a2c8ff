// The system's track clearing through a stand-in rundll32, the typed-address lists and Edge's
// background switch on the sandbox's registry store.
#include "base/ex_registry.h"
#include "base/string_list.h"
#include "tests/cleaning_ie/web_cache_fixture.h"

namespace vxtest {
namespace {

using namespace vx::cleaning::ie;

TEST(ClearTracksTest, ValuesFromTheSelectedBits) {
    struct TCase {
        int Flags, Value;
    } cases[] = {{0, 256}, {1, 260}, {16 | 32, 256}, {1 | 2, 261}, {4, 258}, {8, 264},
                 {64, 272}, {128, 288}, {256, 320}, {512, 384}, {0xFFFF, 511}};
    for (const TCase& c : cases) EXPECT_EQ(ClearMyTracksValue(c.Flags), c.Value) << c.Flags;
}

class ClearTracksRunTest : public WebCacheTest {
protected:
    QStringList rows(int Flags) {
        QStringList out;
        ClearTracksByProcess(Flags, [&out](const QString& Item, const QString&, int Code) {
            out << QStringLiteral("%1 %2").arg(Code).arg(Item);
            return true;
        });
        return out;
    }
};

TEST_F(ClearTracksRunTest, RunsTheEntryPointAndLogsTheOutcome) {
    tool("rundll32", 0);
    EXPECT_TRUE(rows(16 | 32).isEmpty());
    EXPECT_TRUE(toolCalls().isEmpty());
    const QStringList ok = rows(1 | 2);
    EXPECT_EQ(toolCalls(), QStringList{"rundll32 InetCpl.cpl,ClearMyTracksByProcess 261"});
    ASSERT_EQ(ok.size(), 1);
    EXPECT_TRUE(ok[0].startsWith("0 ")) << ok[0].toStdString();
    EXPECT_TRUE(ok[0].contains("Status 0"));

    tool("rundll32", 3);
    const QStringList bad = rows(1);
    ASSERT_EQ(bad.size(), 1);
    EXPECT_TRUE(bad[0].startsWith("-5 ") && bad[0].contains("Status 3")) << bad[0].toStdString();
}

TEST_F(ClearTracksRunTest, MissingAndSlowToolsAreLogged) {
    const QStringList missing = rows(1);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains("konnte nicht gestartet werden")) << missing[0].toStdString();

    tool("rundll32", 0, 30);
    SetWebCachePausesForTesting(0, 300);
    const QStringList slow = rows(1);
    ASSERT_EQ(slow.size(), 1);
    EXPECT_TRUE(slow[0].startsWith("-5 ") && slow[0].contains("nicht innerhalb")) << slow[0].toStdString();
}

class TypedUrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::base::TStringList lines;
        for (const char* line : {
                 "Windows Registry Editor Version 5.00",
                 "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs]",
                 "\"url1\"=\"https://typed.example/\"",
                 "\"URL2\"=\"https://second.example/\"",
                 "\"other\"=\"kept\"",
                 "[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Explorer "
                 "Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}\\FilesNamedMRU]",
                 "\"a\"=\"kept.txt\"",
                 "\"MRUList\"=\"a\"",
             })
            lines.Add(QString::fromLatin1(line));
        vx::base::TExRegistry reg;
        reg.RegistryImportFromStringlist(lines);
    }
    QStringList values(const QString& Key) {
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(Key)) return {};
        QStringList names = reg.GetValueNames();
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    QStringList clean(bool Simulate) {
        QStringList seen;
        CleanTypedURLs(Simulate, [&seen](const QString& Item, const QString& Step, int Code) {
            seen << QStringLiteral("%1|%2|%3").arg(Item, Step).arg(Code);
            return true;
        });
        return seen;
    }
    const QString typed = QStringLiteral("Software\\Microsoft\\Internet Explorer\\TypedURLs");
    const QString mru = QStringLiteral(
        "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}\\FilesNamedMRU");
};

TEST_F(TypedUrlsTest, ReportOnlyThenDeleteOnlyUrlValues) {
    const QStringList seen = clean(true);
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen.first(), "||0");
    EXPECT_EQ(seen.last(), "||99");
    EXPECT_TRUE(seen.contains("https://typed.example/|" + typed + "|0"));
    EXPECT_EQ(values(typed), (QStringList{"other", "url1", "URL2"}));

    clean(false);
    EXPECT_EQ(values(typed), QStringList{"other"});
    EXPECT_EQ(values(mru), (QStringList{"a", "MRUList"}));
}

TEST(EdgePrepareTest, PolicyKeysDecideAndPrepareUndoRoundTrip) {
    vx::base::TStringList lines;
    lines.Add("Windows Registry Editor Version 5.00");
    lines.Add("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications\\"
              "Microsoft.MicrosoftEdge_8wekyb3d8bbwe]");
    lines.Add("\"DisabledByUser\"=dword:00000001");
    lines.Add("\"Disabled\"=dword:00000001");
    vx::base::TExRegistry reg;
    reg.RegistryImportFromStringlist(lines);
    EXPECT_FALSE(IsEdgePrepared());
    if (!isRoot()) GTEST_SKIP() << "the policy keys are machine keys: writing them needs root";
    EXPECT_TRUE(PrepareEdge());
    EXPECT_TRUE(IsEdgePrepared());
    EXPECT_TRUE(UndoPrepareEdge());
    EXPECT_FALSE(IsEdgePrepared());
}

}  // namespace
}  // namespace vxtest
