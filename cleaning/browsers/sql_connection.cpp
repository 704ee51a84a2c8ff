#include "cleaning/browsers/sql_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/file_deletion.h"
#include "base/sqlite_statement.h"
#include "cleaning/browsers/browser_cleaner_host.h"
#include "platform/descriptor_walk.h"
#include "platform/files.h"

namespace vx::cleaning::browsers {

namespace {

// How long a statement waits for a browser's short write to end before it counts as busy.
constexpr int BusyWaitMs = 1000;

// Whether this process holds a descriptor of the object (device, inode): SQLite opened the file
// that was examined, not one a folder swapped in meanwhile led it to.
bool HoldsDescriptorOf(dev_t Device, ino_t Inode, int Except) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        struct stat st {};
        if (ok && fd != Except && ::fstat(fd, &st) == 0 && st.st_dev == Device && st.st_ino == Inode) return true;
    }
    return false;
}

int64_t SizeOf(const QString& Path) {
    vx::platform::FileAttributes attributes;
    if (!vx::platform::readFileAttributes(Path.toStdString(), attributes) || !attributes.regular)
        return -1;
    return static_cast<int64_t>(attributes.size);
}

}  // namespace

QString SqlErrorText(sqlite3* Db, int Code) {
    const char* text = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(Code);
    if (Db && sqlite3_errcode(Db) != Code) text = sqlite3_errstr(Code);
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(text)).arg(Code);
}

SqlConnection::SqlConnection(IBrowserCleanerHost& Host) : FHost(Host) {}

SqlConnection::~SqlConnection() { Disconnect(); }

QString SqlConnection::ErrorText(int Code) const { return SqlErrorText(FDb, Code); }

bool SqlConnection::Connect(QString& Error) {
    Disconnect();
    if (Database.isEmpty()) {
        Error = QStringLiteral("keine Datenbank angegeben");
        return false;
    }
    // SQLite's own link test covers the names it resolves; this walk also refuses a link in a
    // folder on the way before SQLite is given the path at all.
    const std::string path = Database.toStdString();
    vx::platform::UniqueFd probe(vx::platform::openNoFollow(path, O_PATH));
    if (!probe.ok()) {
        Error = QStringLiteral("%1: %2").arg(Database, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (fstat(probe.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Error = QStringLiteral("%1: keine reguläre Datei").arg(Database);
        return false;
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        Error = SqlErrorText(db, rc);
        sqlite3_close_v2(db);
        return false;
    }
    if (!HoldsDescriptorOf(st.st_dev, st.st_ino, probe.get())) {
        sqlite3_close_v2(db);
        Error = QStringLiteral("%1: Datei wurde während des Öffnens ersetzt").arg(Database);
        return false;
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, BusyWaitMs);
    FDb = db;

    auto fail = [&](const QString& Text) {
        Error = Text;
        // Nothing was written yet: the side files SQLite made for reading stay its business.
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        return false;
    };

    // Reading the schema is the first access: a locked or foreign file shows here.
    const QVariant check = QueryValue(QStringLiteral("PRAGMA quick_check"));
    if (!check.isValid()) return fail(ErrorText(sqlite3_errcode(FDb)));
    if (check.toString() != QLatin1String("ok"))
        return fail(QStringLiteral("Datenbank beschädigt: %1").arg(check.toString()));

    if (!Execute(QStringLiteral("PRAGMA secure_delete=ON"), Error)) return fail(Error);
    if (QueryValue(QStringLiteral("PRAGMA secure_delete")).toInt() != 1)
        return fail(QStringLiteral("secure_delete nicht verfügbar"));

    const QString mode = QueryValue(QStringLiteral("PRAGMA journal_mode")).toString().toLower();
    if (mode.isEmpty()) return fail(ErrorText(sqlite3_errcode(FDb)));
    FWal = mode == QLatin1String("wal");
    if (FWal) {
        // The log stays after the last close, whole, for the wipe.
        int persist = 1;
        rc = sqlite3_file_control(FDb, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        if (rc != SQLITE_OK) return fail(ErrorText(rc));
    } else {
        // The browser's own mode is left alone where it already keeps its journal.
        const QString set = QueryValue(QStringLiteral("PRAGMA journal_mode=PERSIST")).toString().toLower();
        if (set != QLatin1String("persist")) {
            if (set.isEmpty()) return fail(ErrorText(sqlite3_errcode(FDb)));
            return fail(QStringLiteral("Journal-Modus %1 nicht umstellbar").arg(set));
        }
    }
    // No shortening of the journal or log between transactions: old pages would be freed unwiped.
    if (!Execute(QStringLiteral("PRAGMA journal_size_limit=-1"), Error)) return fail(Error);
    return true;
}

bool SqlConnection::Execute(const QString& Sql, const QVariantList& Params, QString& Error) {
    if (!FDb) {
        Error = QStringLiteral("keine Verbindung");
        return false;
    }
    vx::base::TSqliteStatement statement(FDb, Sql);
    if (statement.Code != SQLITE_OK) {
        Error = ErrorText(statement.Code);
        return false;
    }
    if (!statement.Stmt) return true;  // only a comment or blanks
    int rc = statement.Bind(Params);
    if (rc != SQLITE_OK) {
        Error = ErrorText(rc);
        return false;
    }
    while ((rc = sqlite3_step(statement.Stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        Error = ErrorText(rc);
        return false;
    }
    return true;
}

QVariant SqlConnection::QueryValue(const QString& Sql, const QVariantList& Params) {
    if (!FDb) return {};
    vx::base::TSqliteStatement statement(FDb, Sql);
    if (statement.Code != SQLITE_OK || !statement.Stmt) return {};
    if (statement.Bind(Params) != SQLITE_OK) return {};
    const int rc = sqlite3_step(statement.Stmt);
    if (rc != SQLITE_ROW) return {};
    switch (sqlite3_column_type(statement.Stmt, 0)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement.Stmt, 0)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement.Stmt, 0));
    case SQLITE_NULL:
        return QVariant(QString());
    default:
        return QVariant(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement.Stmt, 0)),
            sqlite3_column_bytes(statement.Stmt, 0)));
    }
}

bool SqlConnection::TableExists(const QString& Table) {
    return QueryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                     "name=? COLLATE NOCASE"),
                      {Table})
               .toInt() > 0;
}

bool SqlConnection::ColumnExists(const QString& Table, const QString& Column) {
    return QueryValue(QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name=? "
                                     "COLLATE NOCASE"),
                      {Table, Column})
               .toInt() > 0;
}

bool SqlConnection::Begin(QString& Error) {
    if (!Execute(QStringLiteral("BEGIN IMMEDIATE"), Error)) return false;
    FWrote = true;
    return true;
}

bool SqlConnection::Commit(QString& Error) { return Execute(QStringLiteral("COMMIT"), Error); }

void SqlConnection::Rollback() {
    if (FDb && !sqlite3_get_autocommit(FDb)) {
        QString ignored;
        Execute(QStringLiteral("ROLLBACK"), ignored);
    }
}

bool SqlConnection::Checkpoint(QString& Error) {
    if (!FDb) {
        Error = QStringLiteral("keine Verbindung");
        return false;
    }
    if (!FWal) return true;
    int logFrames = 0;
    int done = 0;
    const int rc = sqlite3_wal_checkpoint_v2(FDb, "main", SQLITE_CHECKPOINT_RESTART, &logFrames, &done);
    if (rc != SQLITE_OK) {
        Error = ErrorText(rc);
        return false;
    }
    if (logFrames >= 0 && done < logFrames) {
        Error = QStringLiteral("Checkpoint unvollständig (%1 von %2)").arg(done).arg(logFrames);
        return false;
    }
    return true;
}

bool SqlConnection::Vacuum(QString& Error, bool& Cancelled) {
    Cancelled = false;
    if (!FDb) {
        Error = QStringLiteral("keine Verbindung");
        return false;
    }
    std::atomic<int> result{SQLITE_OK};
    QString workError;
    sqlite3* db = FDb;
    const std::exception_ptr thrown = FHost.RunWhilePumping(
        [&] {
            const int rc = sqlite3_exec(db, "vacuum;", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) workError = SqlErrorText(db, rc);
            result = rc;
        },
        [&] {
            // Again on every pass: an interrupt that comes before the statement runs is lost.
            if (FHost.CancelRequested()) {
                Cancelled = true;
                sqlite3_interrupt(db);
            }
        });
    if (thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            Error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            Error = QStringLiteral("vacuum abgebrochen");
        }
        return false;
    }
    if (result != SQLITE_OK) {
        if (result == SQLITE_INTERRUPT) Cancelled = true;
        Error = workError;
        return false;
    }
    return Checkpoint(Error);
}

void SqlConnection::Disconnect() {
    if (!FDb) return;
    Rollback();
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    FWal = false;
    // Side files of a database this connection never wrote are left to whoever uses them.
    if (!FWrote) return;
    FWrote = false;

    QStringList sideFiles;
    int64_t total = 0;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = Database + QLatin1String(suffix);
        if (!vx::base::IsExistingFile(side)) continue;
        // Another connection still holding the log or its index would lose it under the wipe.
        vx::platform::UniqueFd fd(vx::platform::openNoFollow(side.toStdString(), O_RDONLY));
        if (!fd.ok() || vx::platform::otherHandlesOpen(fd.get()) != vx::platform::OpenByOthers::No)
            continue;
        const int64_t size = SizeOf(side);
        if (size < 0) continue;
        sideFiles << side;
        total += size;
    }
    if (!sideFiles.isEmpty()) FHost.ShredFileList(sideFiles, total);
}

}  // namespace vx::cleaning::browsers
