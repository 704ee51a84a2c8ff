#pragma once
// A Firefox profile as today's Firefox leaves it, made with SQL in the test: places with origins,
// visits, bookmarks, a keyword, page and item annotations and download annotations (its last
// writes still in the unmerged log), icons, cookies, form history, session files, preferences,
// logins, telemetry, local storage and a cache below the local cache folder.
#include <string>

#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/support/sandbox.h"

namespace vx::test {

// Addresses and texts only history holds; each must be gone after the items ran.
inline const std::string SecretUrl = "https://visited.example/secret-page";
inline const std::string SecretHost = "visited.example";
inline const std::string SecretDownload = "secret-download.bin";
inline const std::string SecretTyped = "secret-typed-input";
// What bookmarks keep.
inline const std::string BookmarkUrl = "https://kept.example/bookmarked";
inline const std::string KeywordUrl = "https://kept.example/search?q=%s";

struct TFirefoxProfile {
    std::string Profile;  // the profile folder, with a trailing "/"
    std::string Cache;    // its cache folder
};

inline const char* PlacesSchema = R"(
CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL,
  frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER,
  recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host));
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,
  rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,
  typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER,
  guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL,
  description TEXT, preview_image_url TEXT, site_name TEXT,
  origin_id INTEGER REFERENCES moz_origins(id), recalc_frecency INTEGER NOT NULL DEFAULT 0,
  alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,
  visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL,
  triggeringPlaceId INTEGER);
CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL,
  use_count INTEGER, PRIMARY KEY (place_id, input));
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,
  parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT,
  dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0,
  syncChangeCounter INTEGER NOT NULL DEFAULT 1);
CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE,
  place_id INTEGER, post_data TEXT);
CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL,
  anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0,
  expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0,
  lastModified INTEGER DEFAULT 0);
CREATE TABLE moz_items_annos (id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL,
  anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0,
  expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0,
  lastModified INTEGER DEFAULT 0);
CREATE TABLE moz_places_metadata (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL,
  referrer_place_id INTEGER, created_at INTEGER NOT NULL DEFAULT 0, search_query_id INTEGER);
CREATE TABLE moz_meta (key TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID;
INSERT INTO moz_meta VALUES('origin_frecency_count', 2);
)";

// The rows: bookmark 10 on place 1 (with an item annotation and a page annotation), bookmark 11
// on the keyword's place 4; places 2 (a page) and 3 (a download) only visited. Root folders have
// no place (fk NULL), as in every real profile.
inline const std::string PlacesRows = R"(
INSERT INTO moz_origins VALUES(1,'https://','kept.example',100,0,NULL,0);
INSERT INTO moz_origins VALUES(2,'https://',')" + SecretHost + R"(',100,0,NULL,0);
INSERT INTO moz_places(id,url,title,rev_host,visit_count,origin_id,foreign_count)
  VALUES(1,')" + BookmarkUrl + R"(','Kept','elpmaxe.tpek.',2,1,1);
INSERT INTO moz_places(id,url,title,rev_host,visit_count,origin_id)
  VALUES(2,')" + SecretUrl + R"(','Secret page','elpmaxe.detisiv.',3,2);
INSERT INTO moz_places(id,url,title,rev_host,visit_count,origin_id)
  VALUES(3,'https://visited.example/)" + SecretDownload + R"(','','elpmaxe.detisiv.',1,2);
INSERT INTO moz_places(id,url,title,rev_host,visit_count,origin_id,foreign_count)
  VALUES(4,')" + KeywordUrl + R"(','Search','elpmaxe.tpek.',0,1,2);
INSERT INTO moz_historyvisits(place_id,visit_date,visit_type) VALUES(1,1,1),(1,2,1),(2,3,1),(2,4,2),(3,5,7);
INSERT INTO moz_inputhistory VALUES(2,')" + SecretTyped + R"(',1);
INSERT INTO moz_bookmarks(id,type,fk,parent,position,title) VALUES(1,2,NULL,0,0,''),
  (2,2,NULL,1,0,'menu'),(3,2,NULL,1,1,'toolbar'),(10,1,1,2,0,'Kept bookmark'),(11,1,4,2,1,'Search');
INSERT INTO moz_keywords(id,keyword,place_id) VALUES(1,'kw',4);
INSERT INTO moz_anno_attributes VALUES(1,'bookmarkProperties/description'),
  (2,'Places/KeptPageAnno'),(3,'Places/SecretPageAnno'),(4,'downloads/destinationFileURI'),
  (5,'downloads/metaData');
INSERT INTO moz_items_annos(item_id,anno_attribute_id,content) VALUES(10,1,'kept item annotation');
INSERT INTO moz_annos(place_id,anno_attribute_id,content) VALUES(1,2,'kept page annotation'),
  (2,3,'annotation of )" + SecretUrl + R"('),
  (3,4,'file:///home/user/Downloads/)" + SecretDownload + R"('),
  (3,5,'{"state":1,"endTime":5}');
INSERT INTO moz_places_metadata(place_id,referrer_place_id) VALUES(2,1);
)";

inline void WriteProfilesIni(const std::string& Name, const std::string& Path) {
    const std::string home = vxtest::Sandbox::current().home();
    WriteBytes(home + "/.mozilla/firefox/profiles.ini",
               "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=" + Name +
                   "\nIsRelative=1\nPath=" + Path + "\nDefault=1\n");
}

inline TFirefoxProfile MakeFirefoxProfile(bool Wal = true) {
    const std::string home = vxtest::Sandbox::current().home();
    TFirefoxProfile p;
    p.Profile = home + "/.mozilla/firefox/abc123.default-esr/";
    p.Cache = home + "/.cache/mozilla/firefox/abc123.default-esr/";
    WriteProfilesIni("default-esr", "abc123.default-esr");
    fs::create_directories(p.Profile);

    const std::string places = p.Profile + "places.sqlite";
    RunSql(places, std::string(Wal ? "PRAGMA journal_mode=WAL;" : "") + PlacesSchema);
    // The rows stay in the log, unmerged, as a browser that was killed leaves them.
    RunSql(places, "BEGIN;" + PlacesRows + "COMMIT;", Wal);

    RunSql(p.Profile + "favicons.sqlite",
           "CREATE TABLE moz_pages_w_icons(id INTEGER PRIMARY KEY, page_url TEXT);"
           "INSERT INTO moz_pages_w_icons(page_url) VALUES('" + SecretUrl + "');");
    RunSql(p.Profile + "cookies.sqlite",
           "PRAGMA journal_mode=WAL; CREATE TABLE moz_cookies(id INTEGER PRIMARY KEY, host TEXT, "
           "name TEXT, value TEXT); INSERT INTO moz_cookies(host,name,value) VALUES('." + SecretHost +
               "','session','abc');",
           true);
    RunSql(p.Profile + "formhistory.sqlite",
           "CREATE TABLE moz_formhistory(id INTEGER PRIMARY KEY, fieldname TEXT, value TEXT);"
           "INSERT INTO moz_formhistory(fieldname,value) VALUES('q','" + SecretTyped + "');");
    RunSql(p.Profile + "permissions.sqlite",
           "CREATE TABLE moz_perms(id INTEGER PRIMARY KEY, origin TEXT); INSERT INTO "
           "moz_perms(origin) VALUES('https://" + SecretHost + "');");
    RunSql(p.Profile + "content-prefs.sqlite",
           "CREATE TABLE groups(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO groups(name) "
           "VALUES('" + SecretHost + "');");
    RunSql(p.Profile + "webappsstore.sqlite",
           "CREATE TABLE webappsstore2(originKey TEXT, key TEXT, value TEXT); INSERT INTO "
           "webappsstore2 VALUES('elpmaxe." + SecretHost + "','k','v');");

    WriteBytes(p.Profile + "sessionstore.jsonlz4", "mozLz40\0{\"url\":\"" + SecretUrl + "\"}");
    WriteBytes(p.Profile + "sessionstore-backups/recovery.jsonlz4", "{\"url\":\"" + SecretUrl + "\"}");
    WriteBytes(p.Profile + "sessionstore-backups/previous.jsonlz4", "{\"url\":\"" + SecretUrl + "\"}");
    WriteBytes(p.Profile + "prefs.js",
               "// Mozilla User Preferences\n"
               "user_pref(\"browser.startup.homepage\", \"" + BookmarkUrl + "\");\n"
               "user_pref(\"browser.history.last_page_visited\", \"" + SecretUrl + "\");\n");
    WriteBytes(p.Profile + "cookies.txt",
               "# Netscape HTTP Cookie File\n\n." + SecretHost + "\tTRUE\t/\tFALSE\t0\ta\tb\n"
               "#HttpOnly_." + SecretHost + "\tTRUE\t/\tTRUE\t0\tc\td\n");
    WriteBytes(p.Profile + "logins.json", "{\"logins\":[{\"hostname\":\"https://" + SecretHost + "\"}]}");
    WriteBytes(p.Profile + "logins-backup.json", "{\"logins\":[{\"hostname\":\"https://" + SecretHost + "\"}]}");
    WriteBytes(p.Profile + "datareporting/state.json", "{\"last\":\"" + SecretHost + "\"}");
    WriteBytes(p.Profile + "Crashes/events/1", "crash on " + SecretUrl);
    WriteBytes(p.Profile + "storage/default/https+++" + SecretHost + "/ls/data.sqlite", "ls " + SecretUrl);
    WriteBytes(p.Profile + "storage/default/https+++" + SecretHost + "/idb/1.sqlite", "idb " + SecretUrl);
    WriteBytes(p.Cache + "cache2/entries/0A1B2C", "cached " + SecretUrl);
    WriteBytes(p.Cache + "startupCache/scriptCache.bin", "script " + SecretHost);
    WriteBytes(p.Cache + "thumbnails/ab.png", "thumb " + SecretUrl);
    return p;
}

}  // namespace vx::test
