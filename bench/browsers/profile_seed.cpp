#include "bench/browsers/profile_seed.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "bench/common/bench_support.h"

namespace vxbench::browsers {

namespace fs = std::filesystem;

namespace {

std::string PlaceUrl(int id, int bookmarks) {
    if (id <= bookmarks) return "https://bookmark-" + std::to_string(id) + ".example/kept";
    return "https://site-" + std::to_string(id % 500) + ".example/page/" + std::to_string(id);
}

// A download: its address and the file it became.
std::string DownloadUrl(int id) { return "https://dl.example/geheim-" + std::to_string(id) + ".bin"; }
std::string DownloadPath(int id) { return "/home/nutzer/Downloads/geheim-" + std::to_string(id) + ".bin"; }
// A site that keeps data in the browser's site storage.
std::string StoreOrigin(int id) { return "https://store-" + std::to_string(id) + ".example"; }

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
                    }) &&
               // Today's Firefox keeps its downloads as places with annotations.
               Exec(db, "INSERT INTO moz_anno_attributes(id, name) VALUES (1, 'downloads/destinationFileURI'),"
                        " (2, 'downloads/metaData');") &&
               Fill(db, "INSERT INTO moz_places(id, url, title, rev_host, visit_count, guid, url_hash, origin_id)"
                        " VALUES(?, ?, ?, 'elpmaxe.ld.', 1, ?, ?, 1)",
                    o.downloads, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, o.places + i);
                        Text(s, 2, DownloadUrl(i));
                        Text(s, 3, "geheim-" + std::to_string(i) + ".bin");
                        Text(s, 4, "dl" + std::to_string(i));
                        sqlite3_bind_int(s, 5, o.places + i);
                    }) &&
               Fill(db, "INSERT INTO moz_historyvisits(place_id, visit_date, visit_type, session) VALUES(?, ?, 7, 0)",
                    o.downloads, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, o.places + i);
                        sqlite3_bind_int64(s, 2, 1700000000000000LL + o.visits + i);
                    }) &&
               Fill(db, "INSERT INTO moz_annos(place_id, anno_attribute_id, content, type) VALUES(?, 1, ?, 3)",
                    o.downloads, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, o.places + i);
                        Text(s, 2, "file://" + DownloadPath(i));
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
    // Each site's local storage and its origin's record, where today's Firefox keeps them.
    bool storage = true;
    for (int i = 1; i <= o.origins && storage; ++i) {
        const fs::path site = profile / "storage/default" / ("https+++store-" + std::to_string(i) + ".example");
        fs::create_directories(site / "ls");
        std::ofstream(site / ".metadata-v2", std::ios::binary) << StoreOrigin(i);
        storage = Database(site / "ls/data.sqlite", [&](sqlite3* db) {
            return Exec(db, "CREATE TABLE data (key TEXT PRIMARY KEY, value BLOB NOT NULL);"
                            "INSERT INTO data VALUES ('konto', 'SEITENDATEN " + StoreOrigin(i) + "');");
        }, "DELETE");
    }
    return places && cookies && storage;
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
                    }) &&
               Fill(db, "INSERT INTO downloads(id, guid, current_path, target_path, start_time, received_bytes,"
                        " total_bytes, state, tab_url, referrer) VALUES(?, ?, ?, ?, ?, 4096, 4096, 1, ?, ?)",
                    o.downloads, [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, i);
                        Text(s, 2, "guid-" + std::to_string(i));
                        Text(s, 3, DownloadPath(i));
                        Text(s, 4, DownloadPath(i));
                        sqlite3_bind_int64(s, 5, 13300000000000000LL + i);
                        Text(s, 6, DownloadUrl(i));
                        Text(s, 7, "https://dl.example/");
                    }) &&
               Fill(db, "INSERT INTO downloads_url_chains(id, chain_index, url) VALUES(?, 0, ?)", o.downloads,
                    [&](sqlite3_stmt* s, int i) {
                        sqlite3_bind_int(s, 1, i);
                        Text(s, 2, DownloadUrl(i));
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
    bookmarks.close();
    // Site storage as Chrome's LevelDB folders keep it: one IndexedDB folder per site, and the
    // local and session storage whose keys name the sites.
    fs::create_directories(profile / "Local Storage/leveldb");
    fs::create_directories(profile / "Session Storage");
    std::ofstream local(profile / "Local Storage/leveldb/000003.log", std::ios::binary);
    std::ofstream session(profile / "Session Storage/000003.log", std::ios::binary);
    for (int i = 1; i <= o.origins; ++i) {
        const fs::path folder =
            profile / "IndexedDB" / ("https_store-" + std::to_string(i) + ".example_0.indexeddb.leveldb");
        fs::create_directories(folder);
        std::ofstream(folder / "000003.log", std::ios::binary) << "SEITENDATEN " << StoreOrigin(i) << std::string(2048, 'i');
        std::ofstream(folder / "CURRENT") << "MANIFEST-000001\n";
        local << "_" << StoreOrigin(i) << std::string("\0\1konto", 8) << "SEITENDATEN";
        session << "map-" << i << "-" << StoreOrigin(i) << "/sitzung";
    }
    return history && cookies && local && session;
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

}  // namespace

bool Seed(const Options& o) {
    const fs::path seed = fs::path(o.work) / "seed";
    const fs::path stamp = fs::path(o.work) / "seed.done";
    std::ostringstream shape;
    shape << o.places << ' ' << o.visits << ' ' << o.bookmarks << ' ' << o.cookies << ' ' << o.cacheFiles
          << ' ' << o.downloads << ' ' << o.origins << ' ' << o.seed << " v2";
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

}  // namespace vxbench::browsers
