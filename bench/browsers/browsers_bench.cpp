// The browser cleaners on one large seeded pair of profiles (Firefox and Chrome: places and
// visits, bookmarks, cookies, cache files), every item of both, against BleachBit's matching
// options, each on its own copy made afresh before the run, cold (page cache dropped, as root)
// and warm (the copy just written). Besides the time it counts what each left: the visited
// addresses still found in any file of the copy, and the bookmarks still there.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/bench_support.h"
#include "cleaning/browsers/browser_cleaners.h"

namespace fs = std::filesystem;
namespace vb = vx::cleaning::browsers;

namespace {

struct Options {
    std::string work = "/var/tmp/vx_browsers_bench";
    int places = 50000, visits = 200000, bookmarks = 2000, cookies = 5000, cacheFiles = 5000;
    int rounds = 3;
    unsigned seed = 48;
};

const char* const FirefoxProfile = ".mozilla/firefox/bench.default";
const char* const FirefoxCache = ".cache/mozilla/firefox/bench.default/cache2/entries";
const char* const ChromeProfile = ".config/google-chrome/Default";
const char* const ChromeCache = ".cache/google-chrome/Default/Cache/Cache_Data";

// A visited address; the first `bookmarks` places are bookmarked ones of their own hosts.
std::string PlaceUrl(int id, int bookmarks) {
    if (id <= bookmarks) return "https://bookmark-" + std::to_string(id) + ".example/kept";
    return "https://site-" + std::to_string(id % 500) + ".example/page/" + std::to_string(id);
}

bool Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    sqlite3_free(error);
    return ok;
}

// Runs Sql once per row, binding what Bind gives for row i (1-based "?" numbers).
bool Fill(sqlite3* db, const std::string& sql, int rows,
          const std::function<void(sqlite3_stmt*, int)>& bind) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        return false;
    }
    bool ok = true;
    for (int i = 1; i <= rows && ok; ++i) {
        sqlite3_reset(stmt);
        bind(stmt, i);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    if (!ok) std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return ok;
}

void Text(sqlite3_stmt* stmt, int column, const std::string& value) {
    sqlite3_bind_text(stmt, column, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
}

bool Database(const fs::path& file, const std::function<bool(sqlite3*)>& body, const char* mode) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    const bool ok = Exec(db, std::string("PRAGMA journal_mode=") + mode + "; BEGIN;") && body(db) &&
                    Exec(db, "COMMIT;");
    sqlite3_close(db);
    return ok;
}

bool SeedFirefox(const fs::path& home, const Options& o, std::mt19937& random) {
    const fs::path profile = home / FirefoxProfile;
    fs::create_directories(profile);
    std::ofstream(home / ".mozilla/firefox/profiles.ini")
        << "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
           "Path=bench.default\nDefault=1\n";
    std::uniform_int_distribution<int> place(1, o.places);
    const bool places = Database(profile / "places.sqlite", [&](sqlite3* db) {
        return Exec(db,
                    "CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL,"
                    " frecency INTEGER NOT NULL, UNIQUE (prefix, host));"
                    "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
                    " rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,"
                    " typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL,"
                    " last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL,"
                    " url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT,"
                    " origin_id INTEGER REFERENCES moz_origins(id));"
                    "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER,"
                    " place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER,"
                    " source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);"
                    "CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL,"
                    " use_count INTEGER, PRIMARY KEY (place_id, input));"
                    "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
                    " parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER,"
                    " folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT,"
                    " syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1);"
                    "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE,"
                    " place_id INTEGER, post_data TEXT);"
                    "CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);"
                    "CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL,"
                    " anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0,"
                    " expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0,"
                    " lastModified INTEGER DEFAULT 0);"
                    "CREATE TABLE moz_items_annos (id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL,"
                    " anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0,"
                    " expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0,"
                    " lastModified INTEGER DEFAULT 0);"
                    "CREATE TABLE moz_meta (key TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID;"
                    "CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);"
                    "CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);"
                    "CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type);"
                    "INSERT INTO moz_bookmarks(id, type, parent, position, title, guid) VALUES"
                    " (1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________');") &&
               Fill(db, "INSERT INTO moz_origins(id, prefix, host, frecency) VALUES(?, 'https://', ?, 1)",
                    500 + o.bookmarks, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, i);
                        Text(s, 2, i <= 500 ? "site-" + std::to_string(i % 500) + ".example"
                                            : "bookmark-" + std::to_string(i - 500) + ".example");
                    }) &&
               Fill(db, "INSERT INTO moz_places(id, url, title, rev_host, visit_count, guid, url_hash,"
                        " origin_id, foreign_count) VALUES(?, ?, ?, 'elpmaxe.', 4, ?, ?, ?, ?)",
                    o.places, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, i);
                        Text(s, 2, PlaceUrl(i, o.bookmarks));
                        Text(s, 3, "Seite " + std::to_string(i));
                        Text(s, 4, "guid" + std::to_string(i));
                        sqlite3_bind_int(s, 5, i);
                        sqlite3_bind_int(s, 6, i <= o.bookmarks ? 500 + i : 1 + i % 500);
                        sqlite3_bind_int(s, 7, i <= o.bookmarks ? 1 : 0);
                    }) &&
               Fill(db, "INSERT INTO moz_historyvisits(place_id, visit_date, visit_type, session)"
                        " VALUES(?, ?, 1, 0)",
                    o.visits, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, place(random));
                        sqlite3_bind_int64(s, 2, 1700000000000000LL + i);
                    }) &&
               Fill(db, "INSERT INTO moz_bookmarks(type, fk, parent, position, title, guid)"
                        " VALUES(1, ?, 2, ?, ?, ?)",
                    o.bookmarks, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, i);
                        sqlite3_bind_int(s, 2, i - 1);
                        Text(s, 3, "Lesezeichen " + std::to_string(i));
                        Text(s, 4, "bm" + std::to_string(i));
                    });
    }, "WAL");
    const bool cookies = Database(profile / "cookies.sqlite", [&](sqlite3* db) {
        return Exec(db, "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL"
                        " DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER,"
                        " lastAccessed INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER);") &&
               Fill(db, "INSERT INTO moz_cookies(name, value, host, path, expiry) VALUES('id', ?, ?, '/', 2000000000)",
                    o.cookies, [&](sqlite3_stmt* s, int i) {
                        Text(s, 1, "value" + std::to_string(i));
                        Text(s, 2, "site-" + std::to_string(i % 500) + ".example");
                    });
    }, "WAL");
    return places && cookies;
}

bool SeedChrome(const fs::path& home, const Options& o, std::mt19937& random) {
    const fs::path profile = home / ChromeProfile;
    fs::create_directories(profile);
    std::ofstream(home / ".config/google-chrome/Local State")
        << R"({"user_experience_metrics":{"stability":{"stats_version":"120.0.6099.109-64"}}})";
    std::uniform_int_distribution<int> place(1, o.places);
    const bool history = Database(profile / "History", [&](sqlite3* db) {
        return Exec(db,
                    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
                    "INSERT INTO meta VALUES('version', '70');"
                    "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR,"
                    " visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL,"
                    " last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0 NOT NULL);"
                    "CREATE INDEX urls_url_index ON urls (url);"
                    "CREATE TABLE visits(id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL,"
                    " from_visit INTEGER, transition INTEGER DEFAULT 0 NOT NULL, segment_id INTEGER,"
                    " visit_duration INTEGER DEFAULT 0 NOT NULL);"
                    "CREATE INDEX visits_url_index ON visits (url);"
                    "CREATE TABLE visit_source(id INTEGER PRIMARY KEY, source INTEGER NOT NULL);"
                    "CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL, url_id INTEGER NOT NULL,"
                    " term LONGVARCHAR NOT NULL, normalized_term LONGVARCHAR NOT NULL);"
                    "CREATE TABLE segments (id INTEGER PRIMARY KEY, name VARCHAR, url_id INTEGER NON NULL);"
                    "CREATE TABLE segment_usage (id INTEGER PRIMARY KEY, segment_id INTEGER NOT NULL,"
                    " time_slot INTEGER NOT NULL, visit_count INTEGER DEFAULT 0 NOT NULL);"
                    "CREATE TABLE downloads (id INTEGER PRIMARY KEY, guid VARCHAR NOT NULL, current_path LONGVARCHAR"
                    " NOT NULL, target_path LONGVARCHAR NOT NULL, start_time INTEGER NOT NULL,"
                    " received_bytes INTEGER NOT NULL, total_bytes INTEGER NOT NULL, state INTEGER NOT NULL,"
                    " tab_url VARCHAR NOT NULL DEFAULT '', referrer VARCHAR NOT NULL DEFAULT '');"
                    "CREATE TABLE downloads_url_chains (id INTEGER NOT NULL, chain_index INTEGER NOT NULL,"
                    " url LONGVARCHAR NOT NULL, PRIMARY KEY (id, chain_index));"
                    "CREATE TABLE downloads_slices (download_id INTEGER NOT NULL, offset INTEGER NOT NULL,"
                    " received_bytes INTEGER NOT NULL, finished INTEGER NOT NULL DEFAULT 0,"
                    " PRIMARY KEY (download_id, offset));") &&
               Fill(db, "INSERT INTO urls(id, url, title, visit_count, last_visit_time) VALUES(?, ?, ?, 4, ?)",
                    o.places, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, i);
                        Text(s, 2, PlaceUrl(i, o.bookmarks));
                        Text(s, 3, "Seite " + std::to_string(i));
                        sqlite3_bind_int64(s, 4, 13300000000000000LL + i);
                    }) &&
               Fill(db, "INSERT INTO visits(url, visit_time) VALUES(?, ?)", o.visits,
                    [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, place(random));
                        sqlite3_bind_int64(s, 2, 13300000000000000LL + i);
                    });
    }, "TRUNCATE");
    const bool cookies = Database(profile / "Cookies", [&](sqlite3* db) {
        return Exec(db, "CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL,"
                        " top_frame_site_key TEXT NOT NULL DEFAULT '', name TEXT NOT NULL, value TEXT NOT NULL,"
                        " encrypted_value BLOB NOT NULL DEFAULT '', path TEXT NOT NULL, expires_utc INTEGER NOT NULL,"
                        " is_secure INTEGER NOT NULL DEFAULT 0, is_httponly INTEGER NOT NULL DEFAULT 0,"
                        " last_access_utc INTEGER NOT NULL DEFAULT 0);") &&
               Fill(db, "INSERT INTO cookies(creation_utc, host_key, name, value, path, expires_utc)"
                        " VALUES(?, ?, 'id', ?, '/', 13400000000000000)",
                    o.cookies, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int64(s, 1, 13300000000000000LL + i);
                        Text(s, 2, ".site-" + std::to_string(i % 500) + ".example");
                        Text(s, 3, "value" + std::to_string(i));
                    });
    }, "TRUNCATE");
    // Chrome keeps its bookmarks in a JSON file beside the databases.
    std::ofstream bookmarks(profile / "Bookmarks");
    bookmarks << R"({"roots":{"bookmark_bar":{"children":[)";
    for (int i = 1; i <= o.bookmarks; ++i)
        bookmarks << (i > 1 ? "," : "") << R"({"type": "url","name":"Lesezeichen )" << i << R"(","url":")"
                  << PlaceUrl(i, o.bookmarks) << "\"}";
    bookmarks << R"(],"type":"folder","name":"Lesezeichenleiste"}},"version":1})";
    return history && cookies;
}

// Cache entries of 1 to 16 KiB, each naming a visited address as a real entry's key does.
bool SeedCache(const fs::path& folder, const Options& o, std::mt19937& random, const char* suffix) {
    fs::create_directories(folder);
    std::uniform_int_distribution<int> size(1024, 16 * 1024), place(o.bookmarks + 1, o.places);
    std::string body(16 * 1024, 'c');
    for (int i = 0; i < o.cacheFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%016X%08X%s", unsigned(random()), unsigned(i), suffix);
        std::ofstream out(folder / name, std::ios::binary);
        out.write(body.data(), size(random));
        out << ":" << PlaceUrl(place(random), o.bookmarks);
        if (!out) return false;
    }
    return true;
}

bool Seed(const Options& o) {
    const fs::path seed = fs::path(o.work) / "seed";
    const fs::path stamp = fs::path(o.work) / "seed.done";
    std::ostringstream shape;
    shape << o.places << ' ' << o.visits << ' ' << o.bookmarks << ' ' << o.cookies << ' ' << o.cacheFiles
          << ' ' << o.seed;
    std::ifstream in(stamp);
    std::string have;
    if (std::getline(in, have) && have == shape.str()) return true;
    std::error_code ec;
    fs::remove_all(seed, ec);
    std::mt19937 random(o.seed);
    const fs::path home = seed / "home";
    if (!SeedFirefox(home, o, random) || !SeedChrome(home, o, random) ||
        !SeedCache(home / FirefoxCache, o, random, "") || !SeedCache(home / ChromeCache, o, random, "_0"))
        return false;
    std::ofstream(stamp) << shape.str() << "\n";
    return true;
}

// ---- the contenders ----

// The window's side as the program gives it, without a window: each file of a list goes through
// the wiping library with one random pass, the database work runs where it is asked to.
class BenchHost : public vb::IBrowserCleanerHost {
public:
    void AddLogRow(const QString& Text, int, int Kind) override {
        if (Kind == 2) Errors << Text;
    }
    void ShredFileList(QStringList& Files, int64_t) override {
        while (!Files.isEmpty()) {
            const QString file = Files.takeLast();
            fnShredder(reinterpret_cast<const char16_t*>(file.utf16()), 1, 0, 0, 0, 0, SHRED_METHOD_RANDOM,
                       nullptr, nullptr, 0, 0);
        }
    }
    void ReportSearchFolder(const QString&) override {}
    std::exception_ptr RunWhilePumping(const std::function<void()>& Work, const std::function<void()>&) override {
        try {
            Work();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    bool CancelRequested() override { return false; }
    bool ShredderCanceled() override { return false; }
    QStringList Errors;
};

void PointEnvironmentAt(const fs::path& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
}

bool RunOurs(const fs::path& home) {
    PointEnvironmentAt(home);
    BenchHost host;
    const QString firefox = QString::fromStdString((home / FirefoxProfile).string() + "/");
    const QString chrome = QString::fromStdString((home / ChromeProfile).string());
    // Where the time goes, item by item.
    std::string split;
    auto item = [&](int code, const QString& profile) {
        const auto start = vxbench::Clock::now();
        vb::RunBrowserCleaner(host, code, profile, false);
        char text[32];
        std::snprintf(text, sizeof text, " %d:%.2f", code, vxbench::secondsSince(start));
        split += text;
    };
    for (int code : {19, 20, 21, 22, 23, 25, 26, 27}) item(code, firefox);
    for (int code = 40; code <= 48; ++code) item(code, chrome);
    std::printf("    ours, seconds per item:%s\n", split.c_str());
    for (const QString& error : host.Errors) std::printf("    ours: %s\n", error.toUtf8().constData());
    return true;
}

const std::vector<std::string> BleachbitOptions = {
    "firefox.cache",          "firefox.cookies",       "firefox.crash_reports",    "firefox.dom",
    "firefox.forms",          "firefox.passwords",     "firefox.session_restore",  "firefox.site_preferences",
    "firefox.url_history",    "firefox.vacuum",        "google_chrome.cache",      "google_chrome.cookies",
    "google_chrome.dom",      "google_chrome.form_history", "google_chrome.history", "google_chrome.passwords",
    "google_chrome.session",  "google_chrome.vacuum"};

bool RunBleachbit(const fs::path& home, bool overwrite) {
    fs::create_directories(home / ".config/bleachbit");
    std::ofstream(home / ".config/bleachbit/bleachbit.ini")
        << "[bleachbit]\nfirst_start = False\ncheck_online_updates = False\n";
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                    "XDG_DATA_HOME=" + (home / ".local/share").string(), "LANG=C.UTF-8"};
    std::vector<std::string> argv = {"bleachbit", "--clean"};
    if (overwrite) argv.push_back("--overwrite");
    argv.insert(argv.end(), BleachbitOptions.begin(), BleachbitOptions.end());
    return vxbench::run(argv, true, {}, env) == 0;
}

// ---- what a contender left ----

// Distinct visited (not bookmarked) addresses still found in any file below home.
size_t AddressesLeft(const fs::path& home) {
    std::set<std::string> found;
    const std::string needle = "https://site-";
    for (const auto& entry : fs::recursive_directory_iterator(home, fs::directory_options::skip_permission_denied)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + 1)) {
            // "https://site-<n>.example/page/<n>", the digits read as far as they go.
            auto digits = [&](size_t from) {
                size_t end = from;
                while (end < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
                return end;
            };
            const size_t host = digits(at + needle.size());
            const std::string middle = ".example/page/";
            if (host == at + needle.size() || bytes.compare(host, middle.size(), middle) != 0) continue;
            const size_t end = digits(host + middle.size());
            if (end > host + middle.size()) found.insert(bytes.substr(at, end - at));
        }
    }
    return found.size();
}

int FirefoxBookmarks(const fs::path& home) {
    sqlite3* db = nullptr;
    int count = -1;
    const fs::path places = home / FirefoxProfile / "places.sqlite";
    if (fs::exists(places) && sqlite3_open_v2(places.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk"
                                   " WHERE b.type = 1 AND p.url LIKE 'https://bookmark-%'",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count < 0 ? 0 : count;
}

int ChromeBookmarks(const fs::path& home) {
    std::ifstream in(home / ChromeProfile / "Bookmarks");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (size_t at = text.find("\"type\": \"url\""); at != std::string::npos; at = text.find("\"type\": \"url\"", at + 1))
        ++count;
    return count;
}

struct Contender {
    std::string name;
    std::function<bool(const fs::path&)> clean;
    std::vector<double> seconds;
    size_t left = 0;
    int firefoxBookmarks = 0, chromeBookmarks = 0;
};

bool Copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(to.parent_path(), ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) std::fprintf(stderr, "copy: %s\n", ec.message().c_str());
    return !ec;
}

void RunCase(const Options& o, std::vector<Contender>& contenders, bool cold) {
    std::printf("\n== %s, every Firefox and Chrome item (%d rounds, medians)\n", cold ? "cold" : "warm", o.rounds);
    const fs::path seed = fs::path(o.work) / "seed" / "home";
    bool dropped = true;
    for (int r = 0; r < o.rounds; ++r) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + r) % contenders.size()];
            const fs::path home = fs::path(o.work) / "copy" / "home";
            if (!Copy(seed, home)) continue;
            if (cold) dropped = vxbench::dropCaches() && dropped;
            const auto start = vxbench::Clock::now();
            const bool ok = c.clean(home);
            const double secs = vxbench::secondsSince(start);
            if (!ok) {
                std::printf("  %s: failed in round %d\n", c.name.c_str(), r + 1);
                continue;
            }
            c.seconds.push_back(secs);
            c.left = AddressesLeft(home);
            c.firefoxBookmarks = FirefoxBookmarks(home);
            c.chromeBookmarks = ChromeBookmarks(home);
        }
    }
    if (cold && !dropped) std::printf("  (caches not dropped: not root)\n");
    const double reference = vxbench::median(contenders.front().seconds);
    for (const Contender& c : contenders) {
        const double m = vxbench::median(c.seconds);
        std::printf("  %-34s %8.3f s  x%5.2f  addresses left %6zu  bookmarks kept %d/%d Firefox, %d/%d Chrome  [%zu runs]\n",
                    c.name.c_str(), m, reference > 0 ? m / reference : 0, c.left, c.firefoxBookmarks,
                    o.bookmarks, c.chromeBookmarks, o.bookmarks, c.seconds.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Each line as it comes: a run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        const int n = std::max(1, std::atoi(v.c_str()));
        if (k == "--work") o.work = v;
        else if (k == "--rounds") o.rounds = n;
        else if (k == "--places") o.places = n;
        else if (k == "--visits") o.visits = n;
        else if (k == "--bookmarks") o.bookmarks = n;
        else if (k == "--cookies") o.cookies = n;
        else if (k == "--cache-files") o.cacheFiles = n;
        else if (k == "--seed") o.seed = unsigned(n);
    }
    o.bookmarks = std::min(o.bookmarks, o.places);
    std::printf("seeding %s: %d places, %d visits, %d bookmarks, %d cookies, %d cache files per browser ...\n",
                o.work.c_str(), o.places, o.visits, o.bookmarks, o.cookies, o.cacheFiles);
    if (!Seed(o)) {
        std::printf("seeding failed\n");
        return 2;
    }
    const fs::path seedHome = fs::path(o.work) / "seed" / "home";
    std::printf("seed: %zu visited addresses, %d/%d bookmarks\n", AddressesLeft(seedHome),
                FirefoxBookmarks(seedHome), ChromeBookmarks(seedHome));
    std::vector<Contender> contenders;
    contenders.push_back({"ours (every item, 1 random pass)", RunOurs, {}});
    if (vxbench::installed("bleachbit")) {
        contenders.push_back({"bleachbit --clean", [](const fs::path& h) { return RunBleachbit(h, false); }, {}});
        contenders.push_back({"bleachbit --clean --overwrite", [](const fs::path& h) { return RunBleachbit(h, true); }, {}});
    } else {
        std::printf("bleachbit is not installed: only ours is timed\n");
    }
    for (bool cold : {true, false}) {
        for (Contender& c : contenders) c.seconds.clear();
        RunCase(o, contenders, cold);
    }
    std::error_code ec;
    fs::remove_all(fs::path(o.work) / "copy", ec);
    return 0;
}
