// The machine's hive for a reader without write rights whose direct read failed. Reading a
// database in WAL mode needs its -shm index: SQLite makes it when it is missing and works with
// a read-only one, but a user can neither make files in root's folder nor open journal files
// that are not readable to him. Then the hive is read through a stand-in that needs no journal
// files in that folder:
// - when the -wal holds data (a writer died, or its last checkpoint is still to come), a private
//   copy of the file and its -wal, which SQLite recovers in a folder of the reader's own;
// - otherwise the file alone, opened as immutable (its -wal is missing, empty or unreadable,
//   so the file is all that can be read).
// A stand-in is made again as soon as the file or its -wal changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/descriptor_walk.h"
#include "platform/files.h"
#include "platform/registry_store.h"

namespace vx::platform::registry::store {
namespace {

bool copyFile(const std::string& from, const std::string& to) {
    UniqueFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.ok()) return false;
    UniqueFd out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    return out.ok() && copyContents(in.get(), out.get()) == 0 && ::close(out.release()) == 0;
}

// "file:" URI of a path: every byte but letters, digits and a few plain ones escaped.
std::string fileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A new folder only this user may enter, in the first temporary folder that takes one.
std::string makePrivateFolder() {
    for (const char* var : {"TMPDIR", "XDG_RUNTIME_DIR", ""}) {
        const char* dir = *var ? std::getenv(var) : "/tmp";
        if (!dir || dir[0] != '/') continue;
        std::string tmpl = std::string(dir) + "/vellumtrex-machine-XXXXXX";
        if (mkdtemp(tmpl.data())) return tmpl;
    }
    return {};
}

// The file a path names, as SQLite opens it: its journal files lie beside the link's target.
std::string realFile(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

}  // namespace

Hive::FileStamp Hive::stampOf(const std::string& file) {
    FileStamp s;
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool Hive::standInCurrent() const {
    const std::string file = realFile(path_);
    return stampOf(file) == stampDb_ && stampOf(file + "-wal") == stampWal_;
}

Status Hive::openStandIn(const std::string& wanted) {
    const std::string path = realFile(wanted);
    const std::string wal = path + "-wal";
    // Taken before the files are read: a change while they are read shows at the next use.
    const FileStamp dbStamp = stampOf(path), walStamp = stampOf(wal);
    if (!dbStamp.exists) return ERROR_CANTOPEN;

    sqlite3* db = nullptr;
    int rc = SQLITE_CANTOPEN;

    std::string snapshot;
    if (walStamp.exists && walStamp.size > 0 && access(wal.c_str(), R_OK) == 0) {
        snapshot = makePrivateFolder();
        if (!snapshot.empty()) {
            const std::string copy = snapshot + "/machine.db";
            if (copyFile(path, copy) && copyFile(wal, copy + "-wal"))
                rc = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        db = nullptr;
        if (!snapshot.empty()) {
            removeOwnFolder(snapshot, {"machine.db", "machine.db-wal", "machine.db-shm"});
            snapshot.clear();
        }
        rc = sqlite3_open_v2((fileUri(path) + "?immutable=1").c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return ERROR_CANTOPEN;
    }
    db_ = db;
    path_ = wanted;
    pid_ = getpid();
    writable_ = false;
    generation_ = nextGeneration();
    mode_ = snapshot.empty() ? Mode::Immutable : Mode::Snapshot;
    snapshotDir_ = snapshot;
    stampDb_ = dbStamp;
    stampWal_ = walStamp;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);

    sqlite3_stmt* probe = nullptr;
    int prc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM keys", -1, &probe, nullptr);
    if (prc == SQLITE_OK) prc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (prc == SQLITE_ROW) return ERROR_SUCCESS;
    const Status s = (prc & 0xFF) == SQLITE_ERROR ? ERROR_BADDB : fail(prc);
    close();
    return s;
}

}  // namespace vx::platform::registry::store
