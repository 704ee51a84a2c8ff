// The Opera cleaner on today's profile (Chromium's names in ~/.config/opera) and on the profile of
// Opera 6 to 12 (~/.opera): every cookie layout present goes, names are found whatever their case
// while the rows keep the item's spelling, the addresses of an old history file reach the log only
// as a count, a simulation changes nothing, and the registry chain that says Opera is present.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>

#include "base/registry.h"
#include "platform/browser_folders.h"
#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/opera_cleaner.h"
#include "cleaning/browsers/opera_profile.h"
#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/sandbox.h"

namespace {

using namespace vx::cleaning::browsers;
using namespace vx::test;

const std::string Visited = "https://opera-secret.example/private";

struct TOperaFixture {
    fs::path Db, Cache, Old;
    TOperaFolders Folders;
};

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

TOperaFixture MakeOpera(bool Current, bool Old) {
    const auto& sandbox = vxtest::Sandbox::current();
    TOperaFixture f;
    f.Db = fs::path(sandbox.configHome()) / "opera";
    f.Cache = fs::path(sandbox.cacheHome()) / "opera";
    f.Old = fs::path(sandbox.home()) / ".opera";
    if (Current) {
        WriteBytes(f.Db / "History", "SQLite " + Visited);
        WriteBytes(f.Db / "History-journal", "journal " + Visited);
        WriteBytes(f.Db / "Cookies", "SQLite opera-secret.example");
        WriteBytes(f.Db / "Cookies-journal", "journal");
        WriteBytes(f.Db / "Login Data", "logins");
        WriteBytes(f.Db / "Web Data", "web data");
        WriteBytes(f.Db / "Web Data-journal", "web data journal");
        WriteBytes(f.Db / "Local Storage" / "leveldb" / "000003.log", "ls " + Visited);
        WriteBytes(f.Db / "Sessions" / "Session_1", "SNSS " + Visited);
        WriteBytes(f.Db / "Current Session", "SNSS " + Visited);
        WriteBytes(f.Db / "Favicons", "icons " + Visited);
        WriteBytes(f.Db / "Shortcuts", "omnibox " + Visited);
        WriteBytes(f.Cache / "Cache" / "Cache_Data" / "f_000001", "HTTP " + Visited);
    }
    if (Old) {
        std::string cookies4 = std::string("\x1e\x1e\x00\x03" "abc", 7) +
                               std::string("\x1e\x00\x14" "opera-secret.example", 23);
        WriteBytes(f.Old / "profile" / "Cookies4.dat", cookies4);
        WriteBytes(f.Old / "profile" / "global.dat", Visited + "\t1\n" + Visited + "/2\t1\nhttps://x.example\t1\n");
        WriteBytes(f.Old / "profile" / "opera.dir", "opera.dir " + Visited + "\n");
        WriteBytes(f.Old / "profile" / "vlink4.dat", "vlink " + Visited);
        WriteBytes(f.Old / "global_history.dat", Visited + "\n");
        WriteBytes(f.Old / "sessions" / "autosave.win", "old session");
        WriteBytes(f.Old / "cache" / "opr0001.tmp", "cache " + Visited);
    }
    f.Folders = {Q(f.Db), Q(f.Cache), Q(f.Old), Q(f.Old)};
    return f;
}

const std::vector<TOperaClean> OperaCleaners = {
    CleanOperaHistoryIn, CleanOperaCacheIn,    CleanOperaCookiesIn,      CleanOperaSessionsIn,
    CleanOperaFormDataIn, CleanOperaWebDataIn, CleanOperaLocalStorageIn,
};

TEST(OperaCleaner, CookiesOfEveryLayoutPresentGo) {
    struct Case {
        const char* name;
        bool current, old;
        std::vector<std::string> rows;
    };
    const auto& sandbox = vxtest::Sandbox::current();
    const std::string db = sandbox.configHome() + "/opera";
    const std::vector<Case> cases = {
        {"today's profile only", true, false,
         {"Lösche Cookie " + db + "/Cookies", "Lösche Cookie " + db + "/Cookies-journal"}},
        {"with Cookies4.dat", true, true,
         {"Lösche Cookie abc", "Lösche Cookie opera-secret.example", "Lösche Cookie " + db + "/Cookies"}},
        {"Cookies4.dat only", false, true, {"Lösche Cookie abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TOperaFixture f = MakeOpera(c.current, c.old);
        TRecordingHost host;
        EXPECT_TRUE(CleanOperaCookiesIn(host, f.Folders, false));
        const QStringList rows = host.Texts();
        for (const std::string& row : c.rows) EXPECT_TRUE(rows.contains(QString::fromStdString(row))) << row;
        EXPECT_EQ(rows.first(), QStringLiteral("Lösche Opera Cookies: START"));
        EXPECT_EQ(rows.last(), QStringLiteral("Lösche Opera Cookies: ENDE"));
        EXPECT_FALSE(fs::exists(f.Db / "Cookies"));
        EXPECT_FALSE(fs::exists(f.Old / "profile" / "Cookies4.dat"));
        fs::remove_all(f.Db);
        fs::remove_all(f.Old);
    }
    TRecordingHost host;
    EXPECT_FALSE(CleanOperaCookiesIn(host, MakeOpera(false, false).Folders, false));
}

TEST(OperaCleaner, AllItemsLeaveNoVisitedAddressAndHistoryLinesOnlyAsACount) {
    const TOperaFixture f = MakeOpera(true, true);
    TRecordingHost host;
    for (TOperaClean clean : OperaCleaners) clean(host, f.Folders, false);
    OperaFaviconsItem(host, Q(f.Db), false);
    OperaShortcutsItem(host, Q(f.Db), false);
    EXPECT_EQ(host.ErrorRows(), 0);
    for (const auto& [file, count] : Occurrences({f.Db, f.Cache, f.Old}, Visited))
        ADD_FAILURE() << "left " << count << "x in " << file;
    // Sessions take the first layout found: today's profile, so the old one's session stays.
    EXPECT_TRUE(fs::exists(f.Old / "sessions" / "autosave.win"));
    const QStringList rows = host.Texts();
    // The item's spelling of "history", found as "History".
    EXPECT_TRUE(rows.contains(QString::fromStdString("Lösche " + f.Db.string() + "/history")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche 3 Einträge aus global.dat")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche 1 Einträge aus global_history.dat")));
    EXPECT_TRUE(rows.filter(QString::fromStdString(Visited)).isEmpty()) << "an address reached the log";
    // "Lokaler Speicher" writes the texts of "Super Cookies".
    EXPECT_EQ(rows.filter(QStringLiteral("Lösche Opera Super Cookies: START")).size(), 2);
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Opera FavIcons: ENDE")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Opera Omnibox: ENDE")));
}

TEST(OperaCleaner, SimulationChangesNoByte) {
    const TOperaFixture f = MakeOpera(true, true);
    const auto before = Snapshot({f.Db, f.Cache, f.Old});
    TRecordingHost host;
    for (TOperaClean clean : OperaCleaners) clean(host, f.Folders, true);
    EXPECT_TRUE(Snapshot({f.Db, f.Cache, f.Old}) == before);
    EXPECT_TRUE(host.WipeCalls.empty());
    EXPECT_TRUE(host.Texts().contains(QStringLiteral("Lösche f_000001")));
}

// The old profile's thumbnail index goes only beside its thumbnail folder.
TEST(OperaCleaner, OldThumbnailIndexOnlyWithItsFolder) {
    for (const bool withFolder : {false, true}) {
        SCOPED_TRACE(withFolder);
        const TOperaFixture f = MakeOpera(false, true);
        WriteBytes(f.Old / "profile" / "opthumb.dat", "index");
        if (withFolder) WriteBytes(f.Old / "profile" / "thumbnails" / "t1.png", "png");
        TRecordingHost host;
        CleanOperaCacheIn(host, f.Folders, false);
        EXPECT_EQ(fs::exists(f.Old / "profile" / "opthumb.dat"), !withFolder);
        EXPECT_FALSE(fs::exists(f.Old / "cache" / "opr0001.tmp"));
        EXPECT_EQ(host.Texts().contains(QStringLiteral("Lösche opthumb.dat")), withFolder);
        fs::remove_all(f.Old);
    }
}

TEST(OperaCleaner, UnreadableHistoryFileIsAnErrorRowThenTheEndRow) {
    const TOperaFixture f = MakeOpera(false, true);
    fs::remove(f.Old / "profile" / "global.dat");
    fs::create_directories(f.Old / "profile" / "global.dat");
    TRecordingHost host;
    CleanOperaHistoryIn(host, f.Folders, false);
    EXPECT_EQ(host.ErrorRows(), 1);
    EXPECT_EQ(host.Texts().last(), QStringLiteral("Lösche Opera Verlauf: ENDE"));
}

// A variable that names no folder is never looked into, nor taken as a relative path.
TEST(OperaCleaner, MissingInstallationWritesOnlyTheBracket) {
    TRecordingHost host;
    const TOperaFolders none = {QStringLiteral("{28D34FDF-9E4A-49A5-BC12-B0083FDAC217}"),
                                QStringLiteral("{1E7E242B-0829-42E6-B89A-D24B095FF31C}"),
                                QStringLiteral("{76236F11-EFD7-40F9-8BED-73BAA87F05D8}"),
                                QStringLiteral("{0453BC6F-3615-444B-B0A4-7A6D87CCC6DE}")};
    for (TOperaClean clean : OperaCleaners) clean(host, none, false);
    EXPECT_EQ(host.Rows.size(), 2 * OperaCleaners.size());
    EXPECT_TRUE(host.WipeCalls.empty());
}

TEST(OperaCleaner, EngineVariablesNameTheLinuxFolders) {
    const TOperaFixture f = MakeOpera(true, true);
    const TOperaFolders folders = OperaFoldersFor(QString());
    EXPECT_EQ(folders.Db, Q(f.Db));
    EXPECT_EQ(folders.Cache, Q(f.Cache));
    EXPECT_EQ(folders.Opera6, Q(f.Old));
    EXPECT_EQ(OperaFoldersFor(Q(f.Db) + QStringLiteral("/")).Db, Q(f.Db));
}

// A running Opera holds its profile folder: every item of the root leaves it byte for byte.
TEST(OperaCleaner, HeldSingletonLockLeavesTheProfileUntouched) {
    const TOperaFixture f = MakeOpera(true, false);
    auto browser = LivingChild();
    ASSERT_TRUE(browser->Ready);
    char hostName[256] = {};
    ASSERT_EQ(::gethostname(hostName, sizeof hostName - 1), 0);
    fs::create_symlink(std::string(hostName) + "-" + std::to_string(browser->Pid), f.Db / "SingletonLock");
    const auto before = Snapshot({f.Db, f.Cache});
    TRecordingHost host;
    const std::vector<int> codes = {8, 9, 10, 11, 12, 14, 15, 16, 17};
    for (int code : codes) EXPECT_TRUE(RunBrowserCleaner(host, code, Q(f.Db) + QStringLiteral("/"), false)) << code;
    EXPECT_TRUE(Snapshot({f.Db, f.Cache}) == before);
    EXPECT_TRUE(host.WipeCalls.empty());
    EXPECT_EQ(host.ErrorRows(), static_cast<int>(codes.size()));
    EXPECT_EQ(host.Texts().first(), QStringLiteral("Lösche Opera Verlauf: START"));
}

TEST(OperaCleaner, MainPathFollowsTheRegistryChain) {
    const auto& sandbox = vxtest::Sandbox::current();
    const std::string existing = sandbox.makeDir("opera-program");
    auto write = [](const std::vector<std::pair<const char*, std::string>>& values) {
        vx::base::TRegistry registry;
        registry.SetRootKey(vx::base::HKEY_CURRENT_USER);
        registry.DeleteKey(QStringLiteral("\\Software\\Opera Software"));
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\Opera Software"), true));
        for (const auto& [name, value] : values)
            registry.WriteString(QString::fromUtf8(name), QString::fromStdString(value));
    };
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> values;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"first value a folder", {{"Last Directory", existing}, {"Last Directory2", "/nowhere/2"}}, existing},
        {"second value", {{"Last Directory", "/nowhere/1"}, {"Last Directory2", existing}}, existing},
        {"install path, no folder", {{"Last Directory", "/nowhere/1"}, {"Last Stable Install Path", "/nowhere/3"}},
         "/nowhere/3"},
        {"command line", {{"Last Directory", "/nowhere/1"}, {"Last CommandLine v2", "\"/opt/op era/opera\" --x %u"}},
         "/opt/op era/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.values);
        EXPECT_EQ(GetOperaMainPath().toStdString(), c.expected);
    }
    vx::base::TRegistry registry;
    registry.SetRootKey(vx::base::HKEY_CURRENT_USER);
    registry.DeleteKey(QStringLiteral("\\Software\\Opera Software"));
    if (!vx::platform::operaProgramFolder().empty()) GTEST_SKIP() << "an Opera package is installed here";
    EXPECT_TRUE(GetOperaMainPath().isEmpty());
    fs::create_directories(fs::path(sandbox.configHome()) / "opera");
    EXPECT_EQ(GetOperaMainPath().toStdString(), sandbox.configHome() + "/opera");
}

}  // namespace
