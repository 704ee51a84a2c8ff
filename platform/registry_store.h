#pragma once
// Inside of the registry (platform/registry.h): the SQLite hive files and the physical key trees
// in them. Only registry*.cpp include this.
//
// A hive file holds one or more trees; a tree is a row with parent 0 whose descendants are its
// keys. user.db holds the tree "HKEY_CURRENT_USER"; machine.db the trees "HKEY_LOCAL_MACHINE"
// and ".DEFAULT". Names keep their case in `name`; lookups go through `fold` (upper case).
#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace vx::platform::registry::store {

enum class HiveId { User, Machine };

// Upper-case form used for every name comparison.
std::string foldName(std::string_view name);
// FILETIME of now.
int64_t nowFileTime();

struct PhysicalValue {
    int64_t id = 0;
    std::string name;
    std::string fold;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct PhysicalKey {
    int64_t id = 0;
    std::string name;
    std::string fold;
};

class Hive {
public:
    explicit Hive(HiveId id) : id_(id) {}
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    HiveId id() const { return id_; }
    // Changes whenever key ids seen before may no longer mean the same key: another database was
    // opened, or a transaction that wrote was rolled back (its new ids may be handed out again).
    uint64_t generation() const { return generation_; }
    // Opens (or reopens after a change of location or a fork) the database. A machine hive that
    // does not exist and cannot be created is "absent": it reads as empty.
    Status ensureOpen();
    bool absent() const { return db_ == nullptr; }
    bool writable() const { return writable_; }

    // Transactions: begin() joins the running group of this thread when one is open.
    Status begin(bool write);
    Status end(bool commit);
    bool inTransaction() const { return depth_ > 0; }

    // Key rows. find: id 0 when missing.
    Status treeRoot(const char* tree, bool create, int64_t& id);
    Status findChild(int64_t parent, std::string_view name, int64_t& id);
    Status findPath(const char* tree, const std::vector<std::string>& comps, int64_t& id);
    // Follows comps from the key fromId that stands for comps[0, from) (from 0: the tree's root)
    // as far as they exist: reached components, and the id of the last key found (0 when even
    // the tree is missing).
    Status findFrom(const char* tree, const std::vector<std::string>& comps, size_t from,
                    int64_t fromId, size_t& reached, int64_t& reachedId);
    // Creates what is missing of comps; with fromId, comps[0, from) exist already as that key.
    Status createPath(const char* tree, const std::vector<std::string>& comps, int64_t& id,
                      bool& created, size_t from = 0, int64_t fromId = 0);
    Status children(int64_t parent, std::vector<PhysicalKey>& out);
    Status childCount(int64_t parent, int64_t& count);
    Status deleteSubtree(int64_t id, bool keepRoot);
    Status touch(int64_t id, int64_t when);
    Status lastWrite(int64_t id, int64_t& when);
    Status keyExists(int64_t id, bool& exists);

    // Value rows.
    Status values(int64_t key, bool withData, std::vector<PhysicalValue>& out);
    Status findValue(int64_t key, std::string_view name, bool withData, PhysicalValue& out,
                     bool& found);
    Status setValue(int64_t key, std::string_view name, uint32_t type, const void* data,
                    size_t size);
    Status deleteValue(int64_t key, std::string_view name, bool& found);

    Status backupTo(const std::string& target);
    void close();

    // How a reader without write rights reaches a machine hive whose journal it cannot use
    // (registry_store_readonly.cpp).
    enum class Mode {
        Direct,    // the file itself, with its -wal and -shm
        Snapshot,  // a private copy of the file and its -wal, for a journal with data in it
        Immutable  // the file alone, for a journal that is missing, empty or unreadable
    };
    struct FileStamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const std::string& file);

private:
    Status openStandIn(const std::string& path);
    bool standInCurrent() const;
    struct Statement;
    sqlite3_stmt* prepare(const char* sql);
    Status exec(const char* sql);
    Status fail(int rc) const;
    Status createSchema();
    std::string wantedPath() const;

    HiveId id_;
    sqlite3* db_ = nullptr;
    std::string path_;
    pid_t pid_ = 0;
    bool writable_ = false;
    int depth_ = 0;       // nesting of begin(); 0 = no transaction
    bool wrote_ = false;  // the running transaction changed something
    uint64_t generation_ = 0;
    Mode mode_ = Mode::Direct;
    std::string snapshotDir_;           // Mode::Snapshot: the private folder of the copy
    FileStamp stampDb_, stampWal_;      // the files a stand-in was made from
    std::map<const char*, sqlite3_stmt*> statements_;
};

// How long an operation waits for another process's transaction.
constexpr int kBusyTimeoutMs = 30000;
// A number never handed out before in this process (hive generations).
uint64_t nextGeneration();

// The two hives of this process, and the lock every operation holds.
Hive& userHive();
Hive& machineHive();
std::recursive_mutex& lock();

// Folders and the calling user.
std::string userHiveFile();
std::string machineHiveFile();
uid_t invokingUid();

}  // namespace vx::platform::registry::store
