#include "platform/registry_store.h"

#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/descriptor_walk.h"
#include "platform/ipc.h"
#include "platform/unicode.h"

namespace vx::platform::registry::store {
namespace {

constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, written INTEGER NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL, name TEXT NOT NULL,"
    " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, fold));"
    "INSERT OR IGNORE INTO meta(name, value) VALUES('format', '1');";

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Elevated for another user (pkexec, sudo): that user, whose folders an elevated run works on.
uid_t elevatingUid() {
    uid_t asker = invokingUserId();
    return geteuid() == 0 && asker != 0 ? asker : static_cast<uid_t>(-1);
}

std::string homeOf(uid_t uid) {
    struct passwd pw, *found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string configHome() {
    uid_t asker = elevatingUid();
    if (asker != static_cast<uid_t>(-1)) {
        std::string home = homeOf(asker);
        if (!home.empty()) return home + "/.config";
    }
    std::string xdg = envOr("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    std::string home = envOr("HOME");
    if (home.empty()) home = homeOf(getuid());
    return home + "/.config";
}

// Missing folders are made with no link followed on the way; an elevated run hands the ones it
// makes in the user's space back to the user.
bool makeDirs(const std::string& dir, mode_t mode, bool giveBack) {
    return makeFolders(dir, mode, giveBack ? giveFdToInvokingUser : nullptr) == 0;
}

std::string parentDir(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : file.substr(0, slash);
}

locale_t upperLocale() {
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

char16_t upperUnit(char16_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;  // surrogates: compared as they are
    if (locale_t loc = upperLocale()) {
        wint_t u = towupper_l(static_cast<wint_t>(c), loc);
        return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
    }
    // Without the locale: Latin-1 letters at least.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
    return c;
}

}  // namespace

std::string foldName(std::string_view name) {
    bool ascii = true;
    for (char ch : name)
        if (static_cast<unsigned char>(ch) >= 0x80) { ascii = false; break; }
    if (ascii) {
        std::string out(name);
        for (char& ch : out)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        return out;
    }
    std::u16string units = utf8ToUtf16(name);
    for (char16_t& c : units) c = upperUnit(c);
    return utf16ToUtf8(units);
}

int64_t nowFileTime() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ns / 100 + kUnixEpochAsFileTime;
}

uid_t invokingUid() { return invokingUserId(); }

std::string userHiveFile() {
    std::string dir = envOr("VELLUMTREX_REGISTRY_DIR");
    if (!dir.empty()) return dir + "/user.db";
    return configHome() + "/vellumtrex/registry/user.db";
}

std::string machineHiveFile() {
    std::string dir = envOr("VELLUMTREX_REGISTRY_DIR");
    if (!dir.empty()) return dir + "/machine.db";
    return "/var/lib/vellumtrex/registry/machine.db";
}

Hive& userHive() {
    static Hive hive(HiveId::User);
    return hive;
}

Hive& machineHive() {
    static Hive hive(HiveId::Machine);
    return hive;
}

// Shared by both hives, so that a generation never repeats across a reopen.
uint64_t nextGeneration() {
    static uint64_t counter = 0;
    return ++counter;
}

std::recursive_mutex& lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

// ---- Hive: opening ----------------------------------------------------------------------------

std::string Hive::wantedPath() const {
    return id_ == HiveId::User ? userHiveFile() : machineHiveFile();
}

void Hive::close() {
    if (db_ && pid_ == getpid()) {
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close_v2(db_);
        if (!snapshotDir_.empty()) {
            removeOwnFolder(snapshotDir_, {"machine.db", "machine.db-wal", "machine.db-shm"});
        }
    }
    snapshotDir_.clear();
    mode_ = Mode::Direct;
    // A connection inherited through fork() belongs to the parent: leave it alone.
    statements_.clear();
    db_ = nullptr;
    path_.clear();
    writable_ = false;
    depth_ = 0;
    wrote_ = false;
    generation_ = nextGeneration();
}

Status Hive::fail(int rc) const {
    switch (rc & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_SCHEMA:
            return ERROR_BADDB;
        case SQLITE_CANTOPEN:
            return ERROR_CANTOPEN;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return ERROR_ACCESS_DENIED;
        case SQLITE_FULL:
        case SQLITE_IOERR:
            return ERROR_CANTWRITE;
        case SQLITE_NOMEM:
            return 8;  // not enough memory
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

Status Hive::exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? ERROR_SUCCESS : fail(rc);
}

Status Hive::createSchema() {
    Status st = exec("BEGIN IMMEDIATE");
    if (st != ERROR_SUCCESS) return st;
    st = exec(kSchema);
    if (st == ERROR_SUCCESS) {
        const char* trees[2] = {"HKEY_CURRENT_USER", nullptr};
        if (id_ == HiveId::Machine) trees[0] = "HKEY_LOCAL_MACHINE", trees[1] = ".DEFAULT";
        for (const char* tree : trees) {
            if (!tree || st != ERROR_SUCCESS) continue;
            int64_t id = 0;
            st = treeRoot(tree, true, id);
        }
    }
    if (st == ERROR_SUCCESS) {
        st = exec("COMMIT");
        if (st == ERROR_SUCCESS) return st;
    }
    exec("ROLLBACK");
    return st;
}

Status Hive::ensureOpen() {
    if (depth_ > 0 && (!db_ || pid_ == getpid())) return ERROR_SUCCESS;  // never inside a transaction
    std::string path = wantedPath();
    // A stand-in holds what the files held when it was made: it is made again once they change.
    if (db_ && pid_ == getpid() && path == path_ && (mode_ == Mode::Direct || standInCurrent()))
        return ERROR_SUCCESS;
    close();

    const bool machine = id_ == HiveId::Machine;
    struct stat st {};
    const bool existed = stat(path.c_str(), &st) == 0;
    const bool giveBack = !machine;  // an elevated run hands the user's files back

    bool tryWrite = !machine || geteuid() == 0 || (existed ? access(path.c_str(), W_OK) == 0
                                                           : access(parentDir(path).c_str(), W_OK) == 0);
    if (!existed && tryWrite) {
        const bool ownFolder = !machine && envOr("VELLUMTREX_REGISTRY_DIR").empty();
        if (!makeDirs(parentDir(path), ownFolder ? 0700 : 0755, giveBack)) {
            if (!machine) return ERROR_CANTOPEN;
            tryWrite = false;
        }
    }
    if (!existed && !tryWrite) return ERROR_SUCCESS;  // absent machine hive: reads as empty

    sqlite3* db = nullptr;
    // A hive that is written is reached with no link anywhere in its path (the store refuses the
    // -wal and -shm files as links by itself): an elevated run works in the user's space.
    int flags = (tryWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW
                          : SQLITE_OPEN_READONLY) |
                SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK && tryWrite && existed && machine) {
        sqlite3_close_v2(db);
        db = nullptr;
        tryWrite = false;
        rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        Status s = fail(rc);
        sqlite3_close_v2(db);
        if (machine && !tryWrite) return openStandIn(path);
        return s == ERROR_REGISTRY_IO_FAILED ? ERROR_CANTOPEN : s;
    }
    db_ = db;
    path_ = path;
    pid_ = getpid();
    generation_ = nextGeneration();
    writable_ = tryWrite;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);

    Status s = ERROR_SUCCESS;
    if (writable_) {
        // Readers without write permission (users reading the machine's hive) need the -wal
        // and -shm files to stay in place between writers.
        int persist = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        s = exec("PRAGMA journal_mode=WAL");
        if (s == ERROR_SUCCESS) s = exec("PRAGMA synchronous=FULL");
        if (s == ERROR_SUCCESS) s = createSchema();
        if (s == ERROR_SUCCESS && !existed) {
            const mode_t mode = machine ? 0644 : 0600;
            for (const char* suffix : {"", "-wal", "-shm"}) {
                UniqueFd file(openNoFollow(path + suffix, O_PATH));
                if (!file.ok()) continue;
                changeModeOf(file.get(), mode);
                if (giveBack) giveFdToInvokingUser(file.get());
            }
        }
    } else {
        // Read-only: the file must be one of ours.
        sqlite3_stmt* probe = nullptr;
        int prc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM keys", -1, &probe, nullptr);
        if (prc == SQLITE_OK) prc = sqlite3_step(probe);
        sqlite3_finalize(probe);
        if (prc != SQLITE_ROW) s = (prc & 0xFF) == SQLITE_ERROR ? ERROR_BADDB : fail(prc);
        // Its journal files missing and not to be made, or not readable: read it another way.
        if (s != ERROR_SUCCESS && machine) {
            close();
            return openStandIn(path);
        }
    }
    wrote_ = false;
    if (s != ERROR_SUCCESS) close();
    return s;
}

// ---- Hive: statements and transactions --------------------------------------------------------

sqlite3_stmt* Hive::prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    statements_[sql] = stmt;
    return stmt;
}

// Resets a cached statement when leaving scope, so no read stays open.
struct Hive::Statement {
    sqlite3_stmt* s;
    explicit Statement(sqlite3_stmt* st) : s(st) {}
    ~Statement() {
        if (s) sqlite3_reset(s);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void text(int i, std::string_view v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
    void blob(int i, const void* d, size_t n) {
        sqlite3_bind_blob64(s, i, n ? d : "", n, SQLITE_TRANSIENT);
    }
    std::string columnText(int i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, i))
                 : std::string();
    }
    std::vector<uint8_t> columnBlob(int i) {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(s, i));
        int n = sqlite3_column_bytes(s, i);
        return b ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>();
    }
};

Status Hive::begin(bool write) {
    if (!db_) {  // an absent hive reads as empty; its "transaction" only counts
        ++depth_;
        return ERROR_SUCCESS;
    }
    Status s;
    if (depth_ == 0) {
        s = exec(write && writable_ ? "BEGIN IMMEDIATE" : "BEGIN");
    } else {
        std::string sql = "SAVEPOINT s" + std::to_string(depth_);
        s = exec(sql.c_str());
    }
    if (s == ERROR_SUCCESS) ++depth_;
    return s;
}

Status Hive::end(bool commit) {
    if (depth_ == 0) return ERROR_SUCCESS;
    --depth_;
    if (!db_) return ERROR_SUCCESS;
    // Ids of keys made in a rolled-back transaction come back with the next keys made.
    auto rolledBack = [this]() {
        if (wrote_) generation_ = nextGeneration();
    };
    if (depth_ == 0) {
        Status s = ERROR_SUCCESS;
        if (commit) {
            s = exec("COMMIT");
            if (s != ERROR_SUCCESS) {
                exec("ROLLBACK");
                rolledBack();
            }
        } else {
            s = exec("ROLLBACK");
            rolledBack();
        }
        wrote_ = false;
        return s;
    }
    std::string name = "s" + std::to_string(depth_);
    if (commit) return exec(("RELEASE " + name).c_str());
    exec(("ROLLBACK TO " + name).c_str());
    rolledBack();
    return exec(("RELEASE " + name).c_str());
}

// ---- Hive: keys -------------------------------------------------------------------------------

Status Hive::treeRoot(const char* tree, bool create, int64_t& id) {
    id = 0;
    if (!db_) return ERROR_SUCCESS;
    Status s = findChild(0, tree, id);
    if (s != ERROR_SUCCESS || id != 0 || !create) return s;
    wrote_ = true;
    sqlite3_stmt* raw = prepare("INSERT INTO keys(parent, name, fold, written) VALUES(0, ?, ?, ?)");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.text(1, tree);
    st.text(2, foldName(tree));
    st.integer(3, nowFileTime());
    int rc = sqlite3_step(raw);
    if (rc != SQLITE_DONE) return fail(rc);
    id = sqlite3_last_insert_rowid(db_);
    return ERROR_SUCCESS;
}

Status Hive::findChild(int64_t parent, std::string_view name, int64_t& id) {
    id = 0;
    if (!db_) return ERROR_SUCCESS;
    sqlite3_stmt* raw = prepare("SELECT id FROM keys WHERE parent = ? AND fold = ?");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, parent);
    st.text(2, foldName(name));
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int64(raw, 0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc);
}

Status Hive::findPath(const char* tree, const std::vector<std::string>& comps, int64_t& id) {
    size_t reached = 0;
    Status s = findFrom(tree, comps, 0, 0, reached, id);
    if (reached < comps.size()) id = 0;
    return s;
}

Status Hive::findFrom(const char* tree, const std::vector<std::string>& comps, size_t from,
                      int64_t fromId, size_t& reached, int64_t& reachedId) {
    reached = 0;
    reachedId = 0;
    Status s = ERROR_SUCCESS;
    if (fromId == 0 || from > comps.size()) {
        from = 0;
        s = treeRoot(tree, false, fromId);
        if (s != ERROR_SUCCESS || fromId == 0) return s;
    }
    reached = from;
    reachedId = fromId;
    for (size_t i = from; i < comps.size(); ++i) {
        int64_t child = 0;
        s = findChild(reachedId, comps[i], child);
        if (s != ERROR_SUCCESS || child == 0) break;
        reached = i + 1;
        reachedId = child;
    }
    return s;
}

Status Hive::createPath(const char* tree, const std::vector<std::string>& comps, int64_t& id,
                        bool& created, size_t from, int64_t fromId) {
    created = false;
    if (!db_) return ERROR_CANTOPEN;
    if (!writable_) return ERROR_ACCESS_DENIED;
    Status s = ERROR_SUCCESS;
    if (fromId != 0 && from <= comps.size()) {
        id = fromId;
    } else {
        from = 0;
        s = treeRoot(tree, true, id);
    }
    const int64_t now = nowFileTime();
    for (size_t i = from; s == ERROR_SUCCESS && i < comps.size(); ++i) {
        int64_t child = 0;
        s = findChild(id, comps[i], child);
        if (s != ERROR_SUCCESS) break;
        if (child == 0) {
            wrote_ = true;
            sqlite3_stmt* raw =
                prepare("INSERT INTO keys(parent, name, fold, written) VALUES(?, ?, ?, ?)");
            if (!raw) return fail(sqlite3_errcode(db_));
            Statement st(raw);
            st.integer(1, id);
            st.text(2, comps[i]);
            st.text(3, foldName(comps[i]));
            st.integer(4, now);
            int rc = sqlite3_step(raw);
            if (rc != SQLITE_DONE) return fail(rc);
            child = sqlite3_last_insert_rowid(db_);
            s = touch(id, now);
            created = true;
        }
        id = child;
    }
    return s;
}

Status Hive::children(int64_t parent, std::vector<PhysicalKey>& out) {
    out.clear();
    if (!db_ || parent == 0) return ERROR_SUCCESS;
    sqlite3_stmt* raw = prepare("SELECT id, name, fold FROM keys WHERE parent = ? ORDER BY fold");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, parent);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(raw, 0), st.columnText(1), st.columnText(2)});
    return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc);
}

Status Hive::childCount(int64_t parent, int64_t& count) {
    count = 0;
    if (!db_ || parent == 0) return ERROR_SUCCESS;
    sqlite3_stmt* raw = prepare("SELECT count(*) FROM keys WHERE parent = ?");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, parent);
    int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) return fail(rc);
    count = sqlite3_column_int64(raw, 0);
    return ERROR_SUCCESS;
}

Status Hive::deleteSubtree(int64_t id, bool keepRoot) {
    if (!db_) return ERROR_CANTOPEN;
    if (!writable_) return ERROR_ACCESS_DENIED;
    const char* valuesSql =
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
        " DELETE FROM vals WHERE key IN (SELECT id FROM t)";
    const char* keysSql =
        "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
        " DELETE FROM keys WHERE id IN (SELECT id FROM t) AND id <> ?2";
    wrote_ = true;
    for (const char* sql : {valuesSql, keysSql}) {
        sqlite3_stmt* raw = prepare(sql);
        if (!raw) return fail(sqlite3_errcode(db_));
        Statement st(raw);
        st.integer(1, id);
        if (sql == keysSql) st.integer(2, keepRoot ? id : 0);
        int rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) return fail(rc);
    }
    return ERROR_SUCCESS;
}

Status Hive::touch(int64_t id, int64_t when) {
    if (!db_) return ERROR_CANTOPEN;
    wrote_ = true;
    sqlite3_stmt* raw = prepare("UPDATE keys SET written = ? WHERE id = ?");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, when);
    st.integer(2, id);
    int rc = sqlite3_step(raw);
    return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc);
}

Status Hive::lastWrite(int64_t id, int64_t& when) {
    when = 0;
    if (!db_) return ERROR_SUCCESS;
    sqlite3_stmt* raw = prepare("SELECT written FROM keys WHERE id = ?");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, id);
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) when = sqlite3_column_int64(raw, 0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc);
}

Status Hive::keyExists(int64_t id, bool& exists) {
    exists = false;
    if (!db_) return ERROR_SUCCESS;
    sqlite3_stmt* raw = prepare("SELECT 1 FROM keys WHERE id = ?");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, id);
    int rc = sqlite3_step(raw);
    exists = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc);
}

// ---- Hive: values -----------------------------------------------------------------------------

Status Hive::values(int64_t key, bool withData, std::vector<PhysicalValue>& out) {
    out.clear();
    if (!db_ || key == 0) return ERROR_SUCCESS;
    sqlite3_stmt* raw =
        prepare(withData ? "SELECT id, name, fold, type, data FROM vals WHERE key = ? ORDER BY id"
                         : "SELECT id, name, fold, type, length(data) FROM vals WHERE key = ? ORDER BY id");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, key);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        PhysicalValue v;
        v.id = sqlite3_column_int64(raw, 0);
        v.name = st.columnText(1);
        v.fold = st.columnText(2);
        v.type = static_cast<uint32_t>(sqlite3_column_int64(raw, 3));
        if (withData)
            v.data = st.columnBlob(4);
        else
            v.data.resize(static_cast<size_t>(sqlite3_column_int64(raw, 4)));
        out.push_back(std::move(v));
    }
    return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc);
}

Status Hive::findValue(int64_t key, std::string_view name, bool withData, PhysicalValue& out,
                       bool& found) {
    found = false;
    if (!db_ || key == 0) return ERROR_SUCCESS;
    sqlite3_stmt* raw = prepare(withData
                                    ? "SELECT id, name, type, data FROM vals WHERE key = ? AND fold = ?"
                                    : "SELECT id, name, type, length(data) FROM vals WHERE key = ? AND fold = ?");
    if (!raw) return fail(sqlite3_errcode(db_));
    Statement st(raw);
    st.integer(1, key);
    st.text(2, foldName(name));
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        found = true;
        out.id = sqlite3_column_int64(raw, 0);
        out.name = st.columnText(1);
        out.type = static_cast<uint32_t>(sqlite3_column_int64(raw, 2));
        if (withData)
            out.data = st.columnBlob(3);
        else
            out.data.assign(static_cast<size_t>(sqlite3_column_int64(raw, 3)), 0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? ERROR_SUCCESS : fail(rc);
}

Status Hive::setValue(int64_t key, std::string_view name, uint32_t type, const void* data,
                      size_t size) {
    if (!db_) return ERROR_CANTOPEN;
    if (!writable_) return ERROR_ACCESS_DENIED;
    // An existing value keeps its row (and so its place in the enumeration) and its name's case.
    wrote_ = true;
    sqlite3_stmt* raw = prepare(
        "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
        " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!raw) return fail(sqlite3_errcode(db_));
    {
        Statement st(raw);
        st.integer(1, key);
        st.text(2, name);
        st.text(3, foldName(name));
        st.integer(4, type);
        st.blob(5, data, size);
        int rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) return fail(rc);
    }
    return touch(key, nowFileTime());
}

Status Hive::deleteValue(int64_t key, std::string_view name, bool& found) {
    found = false;
    if (!db_) return ERROR_CANTOPEN;
    if (!writable_) return ERROR_ACCESS_DENIED;
    wrote_ = true;
    sqlite3_stmt* raw = prepare("DELETE FROM vals WHERE key = ? AND fold = ?");
    if (!raw) return fail(sqlite3_errcode(db_));
    {
        Statement st(raw);
        st.integer(1, key);
        st.text(2, foldName(name));
        int rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) return fail(rc);
        found = sqlite3_changes(db_) > 0;
    }
    return found ? touch(key, nowFileTime()) : ERROR_SUCCESS;
}

Status Hive::backupTo(const std::string& target) {
    if (!db_) return ERROR_FILE_NOT_FOUND;
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(target.c_str(), &out,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(out, "main", db_, "main");
        if (!b) {
            rc = sqlite3_errcode(out);
        } else {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
    }
    sqlite3_close_v2(out);
    return rc == SQLITE_OK ? ERROR_SUCCESS : fail(rc);
}

}  // namespace vx::platform::registry::store
