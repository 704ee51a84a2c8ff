#pragma once
// What the browser cleaner tests build their profiles with: SQL run on real database files (the
// write-ahead log left unmerged where asked), byte snapshots and counts over whole folders, and
// children that hold a database or a profile lock the way a running browser does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vx::test {

namespace fs = std::filesystem;

// Runs Sql on the database (made when missing). KeepWal: the connection closes without merging
// its log, as a browser killed mid-session leaves it.
inline void RunSql(const std::string& Database, const std::string& Sql, bool KeepWal = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database.c_str(), &db), SQLITE_OK) << Database;
    if (KeepWal) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << Sql.substr(0, 200);
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of the first row, as text ("" when none).
inline std::string QuerySql(const std::string& Database, const std::string& Sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(Database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, Sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

inline std::string ReadBytes(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const fs::path& File, const std::string& Bytes) {
    fs::create_directories(File.parent_path());
    std::ofstream(File, std::ios::binary) << Bytes;
}

// Every regular file below the folders with its bytes (links are not followed).
inline std::map<std::string, std::string> Snapshot(std::initializer_list<fs::path> Folders) {
    std::map<std::string, std::string> out;
    for (const fs::path& folder : Folders) {
        if (!fs::exists(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_symlink() && entry.is_regular_file())
                out[entry.path().string()] = ReadBytes(entry.path());
    }
    return out;
}

// The files below the folders that hold Needle, with the number of times.
inline std::map<std::string, int> Occurrences(std::initializer_list<fs::path> Folders,
                                              const std::string& Needle) {
    std::map<std::string, int> out;
    for (const auto& [path, bytes] : Snapshot(Folders)) {
        int n = 0;
        for (size_t at = bytes.find(Needle); at != std::string::npos; at = bytes.find(Needle, at + 1)) ++n;
        if (n) out[path] = n;
    }
    return out;
}

// A child process that runs until the object goes; its pid names it in a lock.
class TChild {
public:
    // Body runs in the child; it writes one byte to Ready when it holds what it should, then
    // waits to be killed.
    template <typename Body>
    explicit TChild(Body&& body) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        Pid = ::fork();
        if (Pid == 0) {
            ::close(ready[0]);
            body(ready[1]);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        Ready = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~TChild() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid = -1;
    bool Ready = false;
};

// A child that holds the database in an exclusive write transaction.
inline std::unique_ptr<TChild> HoldExclusive(const std::string& Database) {
    return std::make_unique<TChild>([Database](int ready) {
        sqlite3* db = nullptr;
        sqlite3_open(Database.c_str(), &db);
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            const char c = 1;
            (void)!::write(ready, &c, 1);
        }
    });
}

// A child that just lives: a running browser as far as a profile lock tells.
inline std::unique_ptr<TChild> LivingChild() {
    return std::make_unique<TChild>([](int ready) {
        const char c = 1;
        (void)!::write(ready, &c, 1);
    });
}

}  // namespace vx::test
