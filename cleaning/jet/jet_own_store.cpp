// Our own store: an SQLite database with the web cache's tables. Table names come from the
// caller and are checked against the catalogue through a bound parameter before they are quoted
// into a statement; every value is bound. Deleted rows are overwritten in the file
// (secure_delete), and the rollback journal that held the old pages is overwritten before it goes.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QtEndian>

#include <unistd.h>

#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <vector>

#include "base/file_deletion.h"
#include "base/sqlite_statement.h"
#include "cleaning/jet/jet_store.h"
#include "platform/descriptor_walk.h"
#include "platform/files.h"

namespace vx::cleaning::jet::detail {

namespace {

constexpr int kBusyWaitMs = 1000;

// An identifier for a statement: the name in double quotes, inner quotes doubled. Only names
// found in the catalogue reach here.
QString quoted(const QString& Name) {
    QString q = Name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

JET_ERR jetCodeOf(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return JET_errSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return JET_errDatabaseInUse;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return JET_errDatabaseCorrupted;
    case SQLITE_READONLY: return JET_errDatabaseFileReadOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: return JET_errFileAccessDenied;
    case SQLITE_NOMEM: return JET_errOutOfMemory;
    default: return JET_errDiskIO;
    }
}

struct TColumn {
    QString Name;
    uint32_t ColType = JET_coltypNil;
};

class TOwnStore;

class TOwnCursor : public TJetCursor {
public:
    TOwnCursor(sqlite3* Db, QString Table, std::vector<TColumn> Columns, std::vector<int64_t> Rows)
        : db_(Db), table_(std::move(Table)), columns_(std::move(Columns)), rows_(std::move(Rows)) {}

    JET_ERR Move(int32_t cRow) override {
        const int64_t count = int64_t(rows_.size());
        int64_t pos = pos_;
        if (cRow == JET_MoveFirst) pos = 0;
        else if (cRow == JET_MoveLast) pos = count - 1;
        else pos = pos_ + cRow;
        current_ = pos >= 0 && pos < count;
        pos_ = pos < -1 ? -1 : (pos > count ? count : pos);
        return current_ ? JET_errSuccess : JET_errNoCurrentRecord;
    }

    JET_ERR Delete() override {
        if (!current_) return JET_errNoCurrentRecord;
        vx::base::TSqliteStatement st(db_, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table_)));
        if (st.Code != SQLITE_OK) return jetCodeOf(st.Code);
        sqlite3_bind_int64(st.Stmt, 1, rows_[size_t(pos_)]);
        const int rc = sqlite3_step(st.Stmt);
        if (rc != SQLITE_DONE) return jetCodeOf(rc);
        if (sqlite3_changes(db_) == 0) return JET_errNoCurrentRecord;
        current_ = false;
        return JET_errSuccess;
    }

    JET_ERR Column(const QString& Name, JET_COLUMNID& Id, uint32_t& ColType) override {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].Name.compare(Name, Qt::CaseInsensitive) == 0) {
                Id = JET_COLUMNID(i + 1);
                ColType = columns_[i].ColType;
                return JET_errSuccess;
            }
        return JET_errColumnNotFound;
    }

    JET_ERR Read(JET_COLUMNID Id, QByteArray& Data, bool& IsNull) override {
        if (Id == 0 || Id > columns_.size()) return JET_errColumnNotFound;
        if (!current_) return JET_errNoCurrentRecord;
        vx::base::TSqliteStatement st(db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                          .arg(quoted(columns_[Id - 1].Name), quoted(table_)));
        if (st.Code != SQLITE_OK) return jetCodeOf(st.Code);
        sqlite3_bind_int64(st.Stmt, 1, rows_[size_t(pos_)]);
        const int rc = sqlite3_step(st.Stmt);
        if (rc == SQLITE_DONE) return JET_errNoCurrentRecord;
        if (rc != SQLITE_ROW) return jetCodeOf(rc);
        IsNull = false;
        Data.clear();
        switch (sqlite3_column_type(st.Stmt, 0)) {
        case SQLITE_NULL: IsNull = true; break;
        case SQLITE_INTEGER: {
            const qint64 v = qToLittleEndian<qint64>(sqlite3_column_int64(st.Stmt, 0));
            Data = QByteArray(reinterpret_cast<const char*>(&v), 8);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st.Stmt, 0);
            Data = QByteArray(reinterpret_cast<const char*>(&v), 8);
            break;
        }
        case SQLITE_TEXT: {
            // Text columns read as UTF-16, as the engine keeps its Unicode columns.
            const void* t = sqlite3_column_text16(st.Stmt, 0);
            Data = QByteArray(static_cast<const char*>(t), sqlite3_column_bytes16(st.Stmt, 0));
            break;
        }
        default: {
            const void* b = sqlite3_column_blob(st.Stmt, 0);
            Data = QByteArray(static_cast<const char*>(b), sqlite3_column_bytes(st.Stmt, 0));
        }
        }
        return JET_errSuccess;
    }

private:
    sqlite3* db_;
    QString table_;
    std::vector<TColumn> columns_;
    std::vector<int64_t> rows_;
    int64_t pos_ = -1;
    bool current_ = false;
};

class TOwnStore : public TJetStore {
public:
    TOwnStore(vx::platform::HeldEntry Entry, sqlite3* Db, bool ReadOnly)
        : entry_(std::move(Entry)), db_(Db), readOnly_(ReadOnly) {}

    ~TOwnStore() override {
        sqlite3_close_v2(db_);
        if (readOnly_) return;
        // The journal kept the pages of deleted rows as they were: overwritten before it goes.
        for (const char* suffix : {"-journal", "-wal"}) {
            const std::string name = entry_.name + suffix;
            struct stat st {};
            if (fstatat(entry_.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                vx::base::WipeFile(QString::fromStdString(vx::platform::entryPath(entry_.folder.get(), name)), 1,
                                   true);
        }
        const std::string shm = entry_.name + "-shm";
        struct stat st {};
        if (fstatat(entry_.folder.get(), shm.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            vx::platform::removeEntryIf(entry_.folder.get(), shm, st.st_dev, st.st_ino);
    }

    JET_ERR OpenTable(const QString& Name, JET_GRBIT, std::unique_ptr<TJetCursor>& Out) override {
        {
            vx::base::TSqliteStatement st(db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
            if (st.Code != SQLITE_OK) return jetCodeOf(st.Code);
            st.BindText(1, Name);
            const int rc = sqlite3_step(st.Stmt);
            if (rc == SQLITE_DONE) return JET_errObjectNotFound;
            if (rc != SQLITE_ROW) return jetCodeOf(rc);
        }
        std::vector<TColumn> columns;
        {
            vx::base::TSqliteStatement st(db_, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(?) ORDER BY cid"));
            if (st.Code != SQLITE_OK) return jetCodeOf(st.Code);
            st.BindText(1, Name);
            int rc;
            while ((rc = sqlite3_step(st.Stmt)) == SQLITE_ROW) {
                TColumn c;
                c.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.Stmt, 0)));
                const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.Stmt, 1)));
                c.ColType = type.contains(QLatin1String("INT"))    ? JET_coltypLongLong
                            : type.contains(QLatin1String("TEXT")) ? JET_coltypLongText
                                                                   : JET_coltypLongBinary;
                columns.push_back(c);
            }
            if (rc != SQLITE_DONE) return jetCodeOf(rc);
        }
        std::vector<int64_t> rows;
        {
            vx::base::TSqliteStatement st(db_, QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoted(Name)));
            if (st.Code != SQLITE_OK) return jetCodeOf(st.Code);
            int rc;
            while ((rc = sqlite3_step(st.Stmt)) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(st.Stmt, 0));
            if (rc != SQLITE_DONE) return jetCodeOf(rc);
        }
        Out = std::make_unique<TOwnCursor>(db_, Name, std::move(columns), std::move(rows));
        return JET_errSuccess;
    }

    bool ReadOnly() const override { return readOnly_; }

private:
    vx::platform::HeldEntry entry_;
    sqlite3* db_;
    bool readOnly_;
};

JET_ERR execute(sqlite3* Db, const char* Sql) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(Db, Sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    return jetCodeOf(rc);
}

}  // namespace

JET_ERR OwnStorePageSize(const QString& FileName, uint32_t& PageSize) {
    QByteArray head;
    if (!ReadFileHead(FileName, head, 100)) return JET_errFileNotFound;
    if (head.size() < 100) return JET_errDatabaseCorrupted;
    const uint32_t raw = qFromBigEndian<quint16>(head.constData() + 16);
    PageSize = raw == 1 ? 65536u : raw;
    return PageSize >= 512 ? JET_errSuccess : JET_errDatabaseCorrupted;
}

JET_ERR OpenOwnStore(const QString& FileName, bool ReadOnly, std::unique_ptr<TJetStore>& Out) {
    vx::platform::HeldEntry entry;
    if (!vx::platform::holdEntry(FileName.toStdString(), entry))
        return errno == ENOENT ? JET_errFileNotFound : JET_errFileAccessDenied;
    struct stat st {};
    if (fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? JET_errFileNotFound : JET_errFileAccessDenied;
    if (!S_ISREG(st.st_mode)) return JET_errFileAccessDenied;
    // SQLite resolves the names it is given itself; the walk above has refused a link on the way,
    // and NOFOLLOW refuses one put at the end meanwhile.
    const std::string path = FileName.toStdString();
    sqlite3* db = nullptr;
    const int flags = (ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return jetCodeOf(rc);
    }
    sqlite3_busy_timeout(db, kBusyWaitMs);
    auto fail = [&](JET_ERR err) {
        sqlite3_close_v2(db);
        return err;
    };
    JET_ERR err = execute(db, "SELECT count(*) FROM sqlite_master");
    if (err < 0) return fail(err);
    if (ReadOnly) {
        err = execute(db, "PRAGMA query_only = ON");
    } else {
        err = execute(db, "PRAGMA secure_delete = ON");
        if (err >= 0) err = execute(db, "PRAGMA journal_mode = PERSIST");
        if (err >= 0) err = execute(db, "PRAGMA locking_mode = EXCLUSIVE");
        // The exclusive lock is taken by the first write; a quick write test takes it now.
        if (err >= 0) err = execute(db, "BEGIN IMMEDIATE");
        if (err >= 0) err = execute(db, "COMMIT");
    }
    if (err < 0) return fail(err);
    Out = std::make_unique<TOwnStore>(std::move(entry), db, ReadOnly);
    return JET_errSuccess;
}

}  // namespace vx::cleaning::jet::detail

namespace vx::cleaning::jet {

namespace {

// A read-only connection to a file reached with no link on the way; null with Error.
sqlite3* openReadOnly(const QString& FileName, vx::platform::HeldEntry& Entry, QString& Error) {
    if (!vx::platform::holdEntry(FileName.toStdString(), Entry)) {
        Error = QString::fromStdString(vx::platform::errorText(errno));
        return nullptr;
    }
    struct stat st {};
    if (fstatat(Entry.folder.get(), Entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        Error = QStringLiteral("keine reguläre Datei");
        return nullptr;
    }
    const std::string path = FileName.toStdString();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) {
        Error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 1000);
    return db;
}

}  // namespace

bool OwnStoreQuickCheck(const QString& FileName, QString& Error) {
    vx::platform::HeldEntry entry;
    sqlite3* db = openReadOnly(FileName, entry, Error);
    if (!db) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        QStringList answers;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            answers << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        ok = rc == SQLITE_DONE && answers == QStringList{QStringLiteral("ok")};
        Error = rc == SQLITE_DONE ? answers.join(QStringLiteral("; ")) : QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        Error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return ok;
}

bool OwnStoreVacuumInto(const QString& FileName, const QString& Target, QString& Error) {
    vx::platform::HeldEntry entry;
    sqlite3* db = openReadOnly(FileName, entry, Error);
    if (!db) return false;
    // The copy is made where nobody else can place a name: a folder of our own, mode 0700.
    const std::string work = entry.name + ".vacuum-" + std::to_string(::getpid());
    if (mkdirat(entry.folder.get(), work.c_str(), 0700) != 0) {
        Error = QString::fromStdString(vx::platform::errorText(errno));
        sqlite3_close_v2(db);
        return false;
    }
    vx::platform::UniqueFd workFd(vx::platform::openEntry(entry.folder.get(), work, O_PATH | O_DIRECTORY));
    const std::string copy =
        workFd.ok() ? (QFileInfo(FileName).absolutePath().toStdString() + "/" + work + "/copy") : std::string();
    bool ok = false;
    if (workFd.ok()) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        ok = rc == SQLITE_DONE;
        if (!ok) Error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    if (ok) {
        vx::platform::HeldEntry target;
        ok = vx::platform::holdEntry(Target.toStdString(), target) &&
             vx::platform::renameEntryNoReplace(workFd.get(), "copy", target.folder.get(), target.name) == 0;
        if (!ok) Error = QString::fromStdString(vx::platform::errorText(errno));
    }
    if (workFd.ok()) {
        // What failed halfway still holds rows: overwritten before it goes.
        struct stat st {};
        if (fstatat(workFd.get(), "copy", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            vx::base::WipeFile(QString::fromStdString(vx::platform::entryPath(workFd.get(), "copy")), 1, true);
        for (const char* side : {"copy-journal", "copy-wal", "copy-shm"}) {
            if (fstatat(workFd.get(), side, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                vx::base::WipeFile(QString::fromStdString(vx::platform::entryPath(workFd.get(), side)), 1, true);
        }
    }
    struct stat st {};
    if (fstatat(entry.folder.get(), work.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        vx::platform::removeEntryIf(entry.folder.get(), work, st.st_dev, st.st_ino, true);
    return ok;
}

}  // namespace vx::cleaning::jet
