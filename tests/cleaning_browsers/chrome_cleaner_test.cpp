// The Chrome cleaner on a profile made in the test the way today's browser lays it out: every
// removed address is gone from every file of the profile and its cache (side files included) and,
// on a volume, from every block, whatever the order of the items; the data that is no browsing
// trace stays, a simulation changes no byte, "Local State" chooses between wiping the History file
// and deleting its rows, and a running browser is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <QString>

#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/chrome_cleaner.h"
#include "cleaning/browsers/chrome_profile.h"
#include "cleaning/browsers/sql_connection.h"
#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

namespace {

using namespace vx::cleaning::browsers;
using namespace vx::test;

const std::string VisitedA = "https://first-secret.example/private/page-one";
const std::string VisitedB = "https://second-secret.example/search?q=hidden-term";
const std::string Downloaded = "https://files-secret.example/download/report.pdf";

struct TChromeFixture {
    fs::path Base;     // the user-data folder
    fs::path Profile;  // Base/Default
    fs::path Cache;    // the profile's cache folder
    // LevelDB data that is no browsing trace, with its bytes.
    std::map<std::string, std::string> Kept;
};

std::string LocalState(const std::string& Version) {
    return R"({"user_experience_metrics":{"stability":{"stats_version":")" + Version + R"("}}})";
}

// A History file with the tables that hold visited addresses in today's browser. Its rollback
// journal is kept (PERSIST), so old pages of the last write stay in it as they do in a profile;
// or, with Wal, its rows stay in the write-ahead log, never merged.
void MakeHistory(const fs::path& Db, bool Wal) {
    const std::string mode = Wal ? "PRAGMA journal_mode=WAL;" : "PRAGMA journal_mode=PERSIST;";
    RunSql(Db.string(),
           mode +
           "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
           "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR,"
           " visit_count INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL);"
           "CREATE TABLE visits(id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL,"
           " from_visit INTEGER);"
           "CREATE TABLE visit_source(id INTEGER PRIMARY KEY, source INTEGER NOT NULL);"
           "CREATE TABLE visited_links(id INTEGER PRIMARY KEY AUTOINCREMENT, link_url_id INTEGER NOT NULL,"
           " top_level_url LONGVARCHAR NOT NULL, frame_url LONGVARCHAR NOT NULL, visit_count INTEGER);"
           "CREATE TABLE segments(id INTEGER PRIMARY KEY, name VARCHAR, url_id INTEGER NON NULL);"
           "CREATE TABLE segment_usage(id INTEGER PRIMARY KEY, segment_id INTEGER NOT NULL,"
           " time_slot INTEGER NOT NULL, visit_count INTEGER DEFAULT 0 NOT NULL);"
           "CREATE TABLE keyword_search_terms(keyword_id INTEGER NOT NULL, url_id INTEGER NOT NULL,"
           " term LONGVARCHAR NOT NULL, normalized_term LONGVARCHAR NOT NULL);"
           "CREATE TABLE content_annotations(visit_id INTEGER PRIMARY KEY, search_normalized_url VARCHAR,"
           " search_terms LONGVARCHAR);"
           "CREATE TABLE clusters(cluster_id INTEGER PRIMARY KEY AUTOINCREMENT, label VARCHAR NOT NULL);"
           "CREATE TABLE clusters_and_visits(cluster_id INTEGER NOT NULL, visit_id INTEGER NOT NULL,"
           " url_for_display VARCHAR);"
           "CREATE TABLE downloads(id INTEGER PRIMARY KEY, guid VARCHAR NOT NULL, current_path LONGVARCHAR,"
           " target_path LONGVARCHAR, tab_url VARCHAR, referrer VARCHAR, site_url VARCHAR);"
           "CREATE TABLE downloads_url_chains(id INTEGER NOT NULL, chain_index INTEGER NOT NULL,"
           " url LONGVARCHAR NOT NULL, PRIMARY KEY (id, chain_index));"
           "CREATE TABLE downloads_slices(download_id INTEGER NOT NULL, offset INTEGER NOT NULL,"
           " received_bytes INTEGER NOT NULL, PRIMARY KEY (download_id, offset));"
           "INSERT INTO meta VALUES('version', '70');");
    std::string fill = "BEGIN;";
    // Enough pages that the removed rows are spread over pages and overflow into the journal.
    for (int i = 0; i < 300; ++i)
        fill += "INSERT INTO urls(url, title, last_visit_time) VALUES('https://filler.example/" +
                std::to_string(i) + "', 'Filler', 1);";
    fill += "INSERT INTO urls(url, title, last_visit_time) VALUES('" + VisitedA + "', 'Secret A', 2);"
            "INSERT INTO urls(url, title, last_visit_time) VALUES('" + VisitedB + "', 'Secret B', 3);"
            "INSERT INTO visits(url, visit_time) SELECT id, 5 FROM urls;"
            "INSERT INTO visit_source VALUES(301, 0);"
            "INSERT INTO visited_links(link_url_id, top_level_url, frame_url, visit_count) VALUES(301, '" +
            VisitedA + "', '" + VisitedB + "', 1);"
            "INSERT INTO segments(name, url_id) VALUES('" + VisitedA + "', 301);"
            "INSERT INTO segment_usage(segment_id, time_slot, visit_count) VALUES(1, 1, 1);"
            "INSERT INTO keyword_search_terms VALUES(2, 302, 'hidden-term', 'hidden-term');"
            "INSERT INTO content_annotations VALUES(302, '" + VisitedB + "', 'hidden-term');"
            "INSERT INTO clusters(label) VALUES('Secret cluster');"
            "INSERT INTO clusters_and_visits VALUES(1, 301, '" + VisitedA + "');"
            "INSERT INTO downloads VALUES(1, 'g', '/tmp/report.pdf', '/tmp/report.pdf', '" + VisitedA +
            "', '" + VisitedA + "', '" + Downloaded + "');"
            "INSERT INTO downloads_url_chains VALUES(1, 0, '" + Downloaded + "');"
            "INSERT INTO downloads_slices VALUES(1, 0, 10);"
            "COMMIT;";
    RunSql(Db.string(), mode + fill, Wal);
    // A last write, so the journal holds the old pages (the addresses among them).
    RunSql(Db.string(), mode + "UPDATE urls SET title = 'Seen' WHERE id > 290;", Wal);
}

void MakeSqlite(const fs::path& Db, const std::string& Create, const std::string& Insert) {
    fs::create_directories(Db.parent_path());
    RunSql(Db.string(), Create + Insert);
}

// A Chrome-family profile below the sandbox: Google Chrome's folders unless Folder says otherwise.
TChromeFixture MakeChromeProfile(const std::string& StatsVersion = "120.0.6099.109-64",
                                 const std::string& Folder = "google-chrome", bool Wal = false) {
    const auto& sandbox = vxtest::Sandbox::current();
    TChromeFixture f;
    f.Base = fs::path(sandbox.configHome()) / Folder;
    f.Profile = f.Base / "Default";
    f.Cache = fs::path(sandbox.cacheHome()) / Folder / "Default";
    fs::create_directories(f.Profile);
    WriteBytes(f.Base / "Local State", LocalState(StatsVersion));
    MakeHistory(f.Profile / "History", Wal);
    MakeSqlite(f.Profile / "Cookies",
               "CREATE TABLE cookies(host_key TEXT NOT NULL, name TEXT NOT NULL, value TEXT, path TEXT);",
               "INSERT INTO cookies VALUES('first-secret.example', 'sess', 'v', '/private/page-one');");
    MakeSqlite(f.Profile / "Web Data", "CREATE TABLE autofill(name VARCHAR, value VARCHAR);",
               "INSERT INTO autofill VALUES('q', 'hidden-term');");
    MakeSqlite(f.Profile / "Login Data", "CREATE TABLE logins(origin_url VARCHAR NOT NULL);",
               "INSERT INTO logins VALUES('" + VisitedA + "');");
    MakeSqlite(f.Profile / "Favicons", "CREATE TABLE icon_mapping(page_url LONGVARCHAR);",
               "INSERT INTO icon_mapping VALUES('" + VisitedA + "');");
    MakeSqlite(f.Profile / "Shortcuts", "CREATE TABLE omni_box_shortcuts(url LONGVARCHAR);",
               "INSERT INTO omni_box_shortcuts VALUES('" + VisitedB + "');");
    MakeSqlite(f.Profile / "Top Sites", "CREATE TABLE top_sites(url LONGVARCHAR);",
               "INSERT INTO top_sites VALUES('" + VisitedA + "');");
    MakeSqlite(f.Base / "segmentation_platform" / "ukm_db", "CREATE TABLE urls(url_id INTEGER, url TEXT);",
               "INSERT INTO urls VALUES(1, '" + VisitedA + "');");
    const std::string ls = "_https://first-secret.example|key|" + VisitedA;
    WriteBytes(f.Profile / "Local Storage" / "leveldb" / "000003.log", ls);
    WriteBytes(f.Profile / "Local Storage" / "leveldb" / "000005.ldb", "table " + VisitedA);
    WriteBytes(f.Profile / "Local Storage" / "leveldb" / "CURRENT", "MANIFEST-000001\n");
    WriteBytes(f.Profile / "Local Storage" / "leveldb" / "MANIFEST-000001", "manifest");
    WriteBytes(f.Profile / "Sessions" / "Session_13300000000000000", "SNSS " + VisitedA);
    WriteBytes(f.Profile / "Sessions" / "Tabs_13300000000000000", "SNSS " + VisitedB);
    WriteBytes(f.Profile / "Current Session", "SNSS " + VisitedB);
    WriteBytes(f.Profile / "Visited Links", "VLnk" + VisitedA);
    WriteBytes(f.Profile / "History Provider Cache", "cache " + VisitedB);
    WriteBytes(f.Profile / "DownloadMetadata", "meta " + Downloaded);
    WriteBytes(f.Cache / "Cache" / "Cache_Data" / "f_000001", "HTTP " + VisitedA);
    WriteBytes(f.Cache / "Cache" / "Cache_Data" / "index", "index");
    WriteBytes(f.Cache / "Code Cache" / "js" / "0a1b_0", "code " + VisitedB);
    // What sites stored: their IndexedDB folders (named after them), the tabs' session storage,
    // the service workers, the storage buckets' index.
    WriteBytes(f.Profile / "IndexedDB" / "https_first-secret.example_0.indexeddb.leveldb" / "000003.log",
               "idb " + VisitedA);
    WriteBytes(f.Profile / "IndexedDB" / "https_first-secret.example_0.indexeddb.blob" / "1" / "00" / "1",
               "blob " + VisitedA);
    WriteBytes(f.Profile / "Session Storage" / "000003.log", "namespace " + VisitedB);
    WriteBytes(f.Profile / "Service Worker" / "Database" / "000003.log", "REG:" + VisitedA);
    WriteBytes(f.Profile / "Service Worker" / "CacheStorage" / "3ceee5" / "index.txt", VisitedA);
    MakeSqlite(f.Profile / "WebStorage" / "QuotaManager", "CREATE TABLE buckets(storage_key TEXT);",
               "INSERT INTO buckets VALUES('" + VisitedB + "');");
    // LevelDB data that is no trace of browsing: extensions (their IndexedDB too) and sync.
    for (const fs::path& kept :
         {f.Profile / "Extension State" / "000003.ldb", f.Profile / "Sync Data" / "LevelDB" / "000007.ldb",
          f.Profile / "IndexedDB" / "chrome-extension_abcdefgh_0.indexeddb.leveldb" / "000005.ldb",
          f.Profile / "Local Extension Settings" / "abc" / "000004.ldb"}) {
        WriteBytes(kept, "kept " + kept.filename().string());
        f.Kept[kept.string()] = ReadBytes(kept);
    }
    return f;
}

bool FileHolds(const fs::path& File, const std::string& Needle) {
    return fs::exists(File) && ReadBytes(File).find(Needle) != std::string::npos;
}

// Names the files whose bytes changed, appeared or went, rather than printing them.
void ExpectSameFiles(const std::map<std::string, std::string>& Before,
                     const std::map<std::string, std::string>& After) {
    for (const auto& [file, bytes] : Before) {
        const auto found = After.find(file);
        if (found == After.end()) ADD_FAILURE() << "gone: " << file;
        else if (found->second != bytes) ADD_FAILURE() << "changed: " << file;
    }
    for (const auto& [file, bytes] : After)
        if (!Before.count(file)) ADD_FAILURE() << "new: " << file;
}

using TItem = bool (*)(vx::cleaning::browsers::IBrowserCleanerHost&, const QString&, bool);
const std::vector<std::pair<int, TItem>> ChromeItems = {
    {40, ChromeHistoryItem}, {41, ChromeFaviconsItem}, {42, ChromeShortcutsItem},
    {43, ChromeCacheItem},   {44, ChromeCookiesItem},  {45, ChromeFormsItem},
    {46, ChromeSessionItem}, {47, ChromeThumbnailsItem}, {48, ChromeDownloadsItem},
    {61, ChromeSiteDataItem},
};

void RunAllItems(TRecordingHost& Host, const fs::path& Profile, bool Simulate) {
    for (const auto& [code, item] : ChromeItems) {
        SCOPED_TRACE(code);
        ASSERT_NE(FindBrowserCleaner(code), nullptr);
        EXPECT_EQ(FindBrowserCleaner(code)->Clean, item);
        EXPECT_TRUE(RunBrowserCleaner(Host, code, QString::fromStdString(Profile.string()), Simulate));
    }
}

TEST(ChromeCleaner, AllItemsLeaveNoVisitedAddressInAnyFileAndKeepOtherLevelDbData) {
    // Google Chrome with a kept rollback journal, Chromium with an unmerged write-ahead log.
    for (const auto& [folder, wal] : {std::pair<std::string, bool>{"google-chrome", false}, {"chromium", true}}) {
        SCOPED_TRACE(folder);
        const TChromeFixture f = MakeChromeProfile("120.0.6099.109-64", folder, wal);
        const fs::path configRoot = f.Base, cacheRoot = f.Cache.parent_path();
        for (const std::string& url : {VisitedA, VisitedB, Downloaded})
            ASSERT_FALSE(Occurrences({configRoot, cacheRoot}, url).empty()) << url;
        ASSERT_TRUE(FileHolds(f.Profile / (wal ? "History-wal" : "History-journal"), VisitedA))
            << "the fixture's side file should hold the rows";

        TRecordingHost host;
        RunAllItems(host, f.Profile, false);

        EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join('\n').toStdString();
        for (const std::string& url : {VisitedA, VisitedB, Downloaded, std::string("hidden-term")}) {
            const auto left = Occurrences({configRoot, cacheRoot}, url);
            for (const auto& [file, count] : left) ADD_FAILURE() << url << " left " << count << "x in " << file;
        }
        // Newer handling: the History file stays, emptied of its visits; the filler rows went too.
        ASSERT_TRUE(fs::exists(f.Profile / "History"));
        EXPECT_EQ(QuerySql((f.Profile / "History").string(), "SELECT count(*) FROM urls"), "0");
        EXPECT_EQ(QuerySql((f.Profile / "History").string(), "SELECT value FROM meta WHERE key='version'"), "70");
        EXPECT_EQ(QuerySql((f.Profile / "History").string(), "PRAGMA integrity_check"), "ok");
        for (const auto& [file, bytes] : f.Kept) EXPECT_EQ(ReadBytes(file), bytes) << file;
        EXPECT_TRUE(fs::is_directory(f.Profile / "Local Storage" / "leveldb"));
        EXPECT_TRUE(fs::is_empty(f.Profile / "Local Storage" / "leveldb"));
        fs::remove_all(f.Base);
        fs::remove_all(cacheRoot);
    }
}

TEST(ChromeCleaner, SimulationWritesTheRowsAndChangesNoByte) {
    const TChromeFixture f = MakeChromeProfile();
    const auto before = Snapshot({f.Base, f.Cache.parent_path()});
    TRecordingHost host;
    RunAllItems(host, f.Profile, true);
    ExpectSameFiles(before, Snapshot({f.Base, f.Cache.parent_path()}));
    EXPECT_TRUE(host.WipeCalls.empty());
    const QStringList rows = host.Texts();
    for (const char* row : {"Lösche Google Chrome Verlauf: START", "Lösche Visited Links", "Lösche ukm_db",
                            "Lösche f_000001", "Lösche 000003.log", "Lösche Session_13300000000000000",
                            "Lösche DownloadMetadata", "Lösche Google Chrome Downloadaufzeichnung: ENDE"})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row))) << row;
    // The item's spelling of a file the browser writes in another case.
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche cookies")));
}

// The stats version in "Local State" picks the file set: an old browser's History is wiped as a
// file, a newer one keeps the file with its rows deleted.
TEST(ChromeCleaner, LocalStateChoosesBetweenWipingHistoryAndDeletingRows) {
    struct Case {
        const char* name;
        std::string localState;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"6.1", LocalState("6.1.0.0"), false},
        {"77.0", LocalState("77.0.3865.90-64"), true},
        {"no member", R"({"user_experience_metrics":{"stability":{}}})", false},
        {"broken JSON", R"({"user_experience_metrics":{"stab)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TChromeFixture f = MakeChromeProfile();
        WriteBytes(f.Base / "Local State", c.localState);
        EXPECT_EQ(ReadChromeStatsVersion(QString::fromStdString((f.Base / "Local State").string())) > 6, c.newer);
        TRecordingHost host;
        ChromeHistoryItem(host, QString::fromStdString(f.Profile.string()), false);
        EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join('\n').toStdString();
        EXPECT_EQ(fs::exists(f.Profile / "History"), c.newer);
        if (c.newer) {
            EXPECT_EQ(QuerySql((f.Profile / "History").string(), "SELECT count(*) FROM visits"), "0");
        }
        // The address of a visit only (the first one also names a download, its own item).
        EXPECT_FALSE(FileHolds(f.Profile / "History", VisitedB));
        EXPECT_FALSE(FileHolds(f.Profile / "History-journal", VisitedB));
        for (const auto& [file, bytes] : f.Kept) EXPECT_EQ(ReadBytes(file), bytes) << file;
        fs::remove_all(f.Base);
        fs::remove_all(f.Cache.parent_path());
    }
}

TEST(ChromeCleaner, DetectionFindsChromeThenChromiumWithTheirCaches) {
    EXPECT_TRUE(DetectGoogleChrome().isEmpty());
    const TChromeFixture chromium = MakeChromeProfile("6.1", "chromium");
    // A Chrome without a disk cache gives no branch.
    fs::create_directories(fs::path(vxtest::Sandbox::current().configHome()) / "google-chrome" / "Default");
    auto found = DetectGoogleChrome();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].BasePath.toStdString(), chromium.Base.string());
    EXPECT_EQ(found[0].ProfilePath.toStdString(), chromium.Profile.string());
    EXPECT_EQ(found[0].CachePath.toStdString(), (chromium.Cache / "Cache").string());
    EXPECT_EQ(found[0].CodeCachePath.toStdString(), (chromium.Cache / "Code Cache").string());
    EXPECT_FALSE(found[0].NewHandling);
    const TChromeFixture chrome = MakeChromeProfile("77.0", "google-chrome");
    found = DetectGoogleChrome();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].BasePath.toStdString(), chrome.Base.string());
    EXPECT_TRUE(found[0].NewHandling);
}

// The site data item alone: each site's storage goes with the folders that named the sites; what
// the user keeps on purpose (bookmarks, passwords, an extension's data) and the other items' data
// stay. A wipe stopped by a cancel leaves the folders.
TEST(ChromeCleaner, SiteDataItemTakesTheSitesStorageAndKeepsWhatTheUserKeeps) {
    const TChromeFixture f = MakeChromeProfile();
    WriteBytes(f.Profile / "Bookmarks", R"({"roots":{"bookmark_bar":{"children":[]}},"version":1})");
    const fs::path site = f.Profile / "IndexedDB" / "https_first-secret.example_0.indexeddb.leveldb";
    {
        TRecordingHost host;
        host.WipeBudget = 1;
        ChromeSiteDataItem(host, QString::fromStdString(f.Profile.string()), false);
        EXPECT_TRUE(host.ShredderCancel);
        EXPECT_TRUE(fs::is_directory(site)) << "a cancelled wipe took the folder";
        EXPECT_TRUE(host.Texts().contains(QStringLiteral("Lösche QuotaManager")));
    }
    auto keptFiles = [&] {
        auto all = Snapshot({f.Base, f.Cache.parent_path()});
        std::erase_if(all, [&](const auto& file) {
            for (const char* gone : {"/IndexedDB/https_", "/Session Storage/", "/Service Worker/", "/WebStorage/",
                                     "/Local Storage/leveldb/"})
                if (file.first.find(gone) != std::string::npos) return true;
            return false;
        });
        return all;
    };
    const auto before = keptFiles();
    TRecordingHost host;
    EXPECT_TRUE(RunBrowserCleaner(host, 61, QString::fromStdString(f.Profile.string()), false));
    EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join('\n').toStdString();
    ExpectSameFiles(before, keptFiles());
    for (const char* gone : {"Session Storage", "Service Worker", "WebStorage"})
        EXPECT_FALSE(fs::exists(f.Profile / gone)) << gone;
    EXPECT_FALSE(fs::exists(site));
    EXPECT_FALSE(fs::exists(f.Profile / "IndexedDB" / "https_first-secret.example_0.indexeddb.blob"));
    EXPECT_TRUE(fs::exists(f.Profile / "IndexedDB" / "chrome-extension_abcdefgh_0.indexeddb.leveldb"));
    const QStringList rows = host.Texts();
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Google Chrome Website-Daten: START")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Google Chrome Website-Daten: ENDE")));
}

// Thousands of download records spread over the pages of History: whichever item compacts the
// database first, the blocks the records lay in hold none of them afterwards.
TEST(ChromeCleaner, DownloadRecordsLeaveNoByteOnTheMediumWhateverTheItemOrder) {
    VX_SKIP_UNLESS_MOUNT();
    const std::vector<int> pageOrder = {40, 43, 44, 47, 41, 42, 45, 46, 48, 61};
    // Item by item as a plug-in run calls them, and as the page runs them: one compaction at the end.
    const struct {
        bool reversed, oneRun;
        const char* name;
    } cases[] = {{false, false, "the page's order"}, {true, false, "reversed"}, {true, true, "reversed, one run"}};
    for (const auto& [reversed, oneRun, name] : cases) {
        SCOPED_TRACE(name);
        // The records go in before the profile moves onto the image: the blocks that held the
        // old pages while they were written are the free-space wipe's, not the items'.
        const TChromeFixture made = MakeChromeProfile();
        RunSql((made.Profile / "History").string(),
               "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 2001) "
               "INSERT INTO downloads SELECT i, 'g' || i, '/home/nutzer/Downloads/vxziel-' || i || '.pdf', "
               "'/home/nutzer/Downloads/vxziel-' || i || '.pdf', 'https://files-secret.example/vxquelle-' || i, "
               "'https://files-secret.example/', 'https://files-secret.example/' FROM n;"
               "INSERT INTO downloads_url_chains SELECT id, 0, 'https://files-secret.example/vxquelle-' || id "
               "FROM downloads WHERE id > 1;");
        vxtest::VolumeImage volume(vxtest::ImageFs::Ext4, 64ull << 20);
        ASSERT_TRUE(volume.ok()) << volume.error();
        const fs::path profile = fs::path(volume.mountPoint()) / "google-chrome" / "Default";
        fs::create_directories(profile.parent_path());
        fs::copy(made.Base, profile.parent_path(), fs::copy_options::recursive);
        fs::remove_all(made.Base);
        fs::remove_all(made.Cache.parent_path());
        ::sync();
        std::vector<int> items = pageOrder;
        if (reversed) std::reverse(items.begin(), items.end());
        TRecordingHost host;
        {
            std::optional<TCompactionBatch> batch;
            if (oneRun) batch.emplace(host);
            for (const int code : items) RunBrowserCleaner(host, code, QString::fromStdString(profile.string()), false);
        }
        EXPECT_EQ(host.ErrorRows(), 0) << host.Texts().join('\n').toStdString();
        EXPECT_EQ(QuerySql((profile / "History").string(), "PRAGMA integrity_check"), "ok");
        ASSERT_TRUE(volume.unmount());
        for (const std::string& needle : {std::string("vxziel-"), std::string("vxquelle-"), Downloaded})
            EXPECT_FALSE(volume.imageContains(needle)) << needle;
    }
}

// Links planted in the profile (a file, a folder, a folder on the way) lead out of it: nothing
// they point to is touched, whoever planted them.
TEST(ChromeCleaner, LinksInTheProfileAreNeverFollowed) {
    const TChromeFixture f = MakeChromeProfile();
    const fs::path outside = vxtest::Sandbox::current().makeDir("outside");
    WriteBytes(outside / "victim.txt", "keep me");
    WriteBytes(outside / "leveldb" / "000003.log", "keep me too");
    WriteBytes(outside / "sessions" / "Session_1", "and me");
    const auto before = Snapshot({outside});
    fs::create_symlink(outside / "victim.txt", f.Cache / "Cache" / "Cache_Data" / "f_000002");
    fs::remove(f.Profile / "Web Data");
    fs::create_symlink(outside / "victim.txt", f.Profile / "Web Data");
    fs::remove_all(f.Profile / "Local Storage");
    fs::create_symlink(outside, f.Profile / "Local Storage");
    fs::remove_all(f.Profile / "Sessions");
    fs::create_symlink(outside / "sessions", f.Profile / "Sessions");
    TRecordingHost host;
    RunAllItems(host, f.Profile, false);
    ExpectSameFiles(before, Snapshot({outside}));
    for (const QString& file : host.WipedFiles())
        EXPECT_FALSE(file.contains(QStringLiteral("Local Storage")) || file.contains(QStringLiteral("Sessions/")) ||
                     file.endsWith(QStringLiteral("f_000002")) || file.endsWith(QStringLiteral("Web Data")))
            << file.toStdString();
}

// An ordinary user cleans their own profile: the database edits and wipes need no more rights
// than the browser itself has.
TEST(ChromeCleaner, OrdinaryUserCleansTheirOwnProfile) {
    VX_SKIP_UNLESS_ROOT();
    const TChromeFixture f = MakeChromeProfile();
    const fs::path cacheRoot = f.Cache.parent_path();
    for (const fs::path& root : {f.Base, cacheRoot}) {
        ASSERT_EQ(::lchown(root.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            ASSERT_EQ(::lchown(entry.path().c_str(), vxtest::kNobody, vxtest::kNobody), 0);
        ASSERT_TRUE(vxtest::letOthersReach(root.string()));
    }
    const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
        TRecordingHost host;
        for (const auto& [code, item] : ChromeItems)
            RunBrowserCleaner(host, code, QString::fromStdString(f.Profile.string()), false);
        return std::to_string(host.ErrorRows()) + "\n" + host.Texts().join('\n').toStdString();
    });
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_EQ(run.output.substr(0, 2), "0\n") << run.output;
    for (const std::string& url : {VisitedA, VisitedB, Downloaded})
        for (const auto& [file, count] : Occurrences({f.Base, cacheRoot}, url))
            ADD_FAILURE() << url << " left " << count << "x in " << file;
    for (const auto& [file, bytes] : f.Kept) EXPECT_EQ(ReadBytes(file), bytes) << file;
}

// A running browser holds the user-data folder: every item leaves the profile byte for byte and
// says why.
TEST(ChromeCleaner, HeldSingletonLockLeavesTheProfileUntouched) {
    const TChromeFixture f = MakeChromeProfile();
    auto browser = LivingChild();
    ASSERT_TRUE(browser->Ready);
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    fs::create_symlink(std::string(host) + "-" + std::to_string(browser->Pid), f.Base / "SingletonLock");
    const auto before = Snapshot({f.Base, f.Cache.parent_path()});
    TRecordingHost recorder;
    RunAllItems(recorder, f.Profile, false);
    ExpectSameFiles(before, Snapshot({f.Base, f.Cache.parent_path()}));
    EXPECT_TRUE(recorder.WipeCalls.empty());
    EXPECT_EQ(recorder.ErrorRows(), static_cast<int>(ChromeItems.size()));
    const QStringList rows = recorder.Texts();
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Google Chrome Verlauf: START")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Google Chrome Verlauf: ENDE")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Lösche Google Chrome Sitzungen: ENDE")));
}

// The History database held in a write transaction (a browser mid-write): an error row, the rows
// stay, and the file items still run.
TEST(ChromeCleaner, BusyHistoryIsAnErrorRowAndStaysWhole) {
    const TChromeFixture f = MakeChromeProfile();
    auto holder = HoldExclusive((f.Profile / "History").string());
    ASSERT_TRUE(holder->Ready);
    TRecordingHost host;
    ChromeHistoryItem(host, QString::fromStdString(f.Profile.string()), false);
    ChromeDownloadsItem(host, QString::fromStdString(f.Profile.string()), false);
    holder.reset();
    const QStringList rows = host.Texts();
    EXPECT_EQ(host.ErrorRows(), 2) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.filter(QStringLiteral("Fehler: Keine Verbindung zu Chrome History Datenbank möglich (1)")).size() == 1);
    EXPECT_TRUE(rows.filter(QStringLiteral("Fehler: Keine Verbindung zu Chrome Download Datenbank möglich (3)")).size() == 1);
    EXPECT_EQ(QuerySql((f.Profile / "History").string(), "SELECT count(*) FROM urls"), "302");
    EXPECT_FALSE(fs::exists(f.Profile / "Visited Links"));
    EXPECT_FALSE(fs::exists(f.Profile / "DownloadMetadata"));
}

// A run of the page: History, which two items edit, is compacted once, after the last of them;
// not while its browser holds the profile by then, and not after a cancel. The rows are gone
// either way.
TEST(ChromeCleaner, ARunCompactsEachDatabaseOnceAtItsEnd) {
    auto inode = [](const fs::path& File) {
        struct stat st {};
        return ::stat(File.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    auto fresh = [] {
        const std::string home = vxtest::Sandbox::current().home();
        fs::remove_all(home + "/.config/google-chrome");
        fs::remove_all(home + "/.cache/google-chrome");
        return MakeChromeProfile();
    };
    int itemByItem = 0;
    {
        const TChromeFixture f = fresh();
        TRecordingHost host;
        for (const int code : {40, 48}) RunBrowserCleaner(host, code, QString::fromStdString(f.Profile.string()), false);
        itemByItem = host.PumpedRuns;
    }
    enum class TEnd { Free, Held, Cancelled };
    for (const TEnd end : {TEnd::Free, TEnd::Held, TEnd::Cancelled}) {
        SCOPED_TRACE(static_cast<int>(end));
        const TChromeFixture f = fresh();
        const fs::path history = f.Profile / "History";
        const auto before = inode(history);
        TRecordingHost host;
        std::unique_ptr<TChild> browser;
        {
            TCompactionBatch batch(host);
            for (const int code : {40, 48})
                RunBrowserCleaner(host, code, QString::fromStdString(f.Profile.string()), false);
            EXPECT_EQ(host.PumpedRuns, 0) << "compacted before the run's end";
            EXPECT_EQ(inode(history), before);
            if (end == TEnd::Held) {
                browser = LivingChild();
                ASSERT_TRUE(browser->Ready);
                char name[256] = {};
                ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
                fs::create_symlink(std::string(name) + "-" + std::to_string(browser->Pid), f.Base / "SingletonLock");
            }
            if (end == TEnd::Cancelled) host.Cancel = true;
        }
        const QStringList rows = host.Texts();
        EXPECT_EQ(QuerySql(history.string(), "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(QuerySql(history.string(), "SELECT count(*) FROM urls"), "0");
        EXPECT_EQ(QuerySql(history.string(), "SELECT count(*) FROM downloads"), "0");
        if (end == TEnd::Free) {
            EXPECT_EQ(host.ErrorRows(), 0) << rows.join('\n').toStdString();
            EXPECT_EQ(host.PumpedRuns, itemByItem - 1) << "History compacted more than once";
            EXPECT_NE(inode(history), before);
            for (const std::string& url : {VisitedA, VisitedB, Downloaded})
                for (const auto& [file, count] : Occurrences({f.Profile}, url))
                    EXPECT_EQ(fs::path(file).filename().string().rfind("History", 0), std::string::npos)
                        << url << " in " << file;
        } else {
            EXPECT_EQ(host.PumpedRuns, 0);
            EXPECT_EQ(inode(history), before);
            EXPECT_EQ(host.ErrorRows(), end == TEnd::Held ? 1 : 0) << rows.join('\n').toStdString();
        }
    }
}

}  // namespace
