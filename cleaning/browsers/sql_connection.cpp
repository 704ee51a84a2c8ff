#include "cleaning/browsers/sql_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/file_deletion.h"
#include "base/sqlite_statement.h"
#include "cleaning/browser_profiles.h"
#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/browser_cleaner_host.h"
#include "cleaning/browsers/browser_files.h"
#include "platform/descriptor_walk.h"
#include "platform/files.h"

namespace vx::cleaning::browsers {

namespace {

// How long a statement waits for a browser's short write to end before it counts as busy.
constexpr int BusyWaitMs = 1000;

// The two bytes of the header that name the journal mode ("2" both: write-ahead log).
constexpr off_t JournalModeBytes = 18;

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
        Error = QStringLiteral("%1: %2").arg(Database, QString::fromStdString(vx::platform::errorText(errno)));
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

namespace {

uint32_t bigEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) << 24 | uint32_t(u[1]) << 16 | uint32_t(u[2]) << 8 | uint32_t(u[3]);
}

// The running checksum of the write-ahead log over Bytes (a multiple of 8), words in the order the
// log's magic names.
void logChecksum(bool BigEndianWords, const char* Bytes, size_t Size, uint32_t& S0, uint32_t& S1) {
    for (size_t i = 0; i + 8 <= Size; i += 8) {
        uint32_t x0, x1;
        if (BigEndianWords) {
            x0 = bigEndian32(Bytes + i);
            x1 = bigEndian32(Bytes + i + 4);
        } else {
            std::memcpy(&x0, Bytes + i, 4);
            std::memcpy(&x1, Bytes + i + 4, 4);
        }
        S0 += x0 + S1;
        S1 += x1 + S0;
    }
}

// The committed pages of a write-ahead log laid over the database's bytes, as a reader sees the
// database: frames count up to the last commit whose salts and checksums hold.
void applyLog(QByteArray& Content, const QByteArray& Log) {
    constexpr int HeaderBytes = 32, FrameHeaderBytes = 24;
    if (Log.size() < HeaderBytes) return;
    const uint32_t magic = bigEndian32(Log.constData());
    if (magic != 0x377f0682 && magic != 0x377f0683) return;
    const bool bigEndianWords = magic == 0x377f0683;
    const uint32_t pageSize = bigEndian32(Log.constData() + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return;
    uint32_t s0 = 0, s1 = 0;
    logChecksum(bigEndianWords, Log.constData(), 24, s0, s1);
    if (s0 != bigEndian32(Log.constData() + 24) || s1 != bigEndian32(Log.constData() + 28)) return;
    const QByteArray salts = Log.mid(16, 8);
    QList<QPair<uint32_t, qsizetype>> pending;
    for (qsizetype at = HeaderBytes; at + FrameHeaderBytes + qsizetype(pageSize) <= Log.size();
         at += FrameHeaderBytes + pageSize) {
        const char* frame = Log.constData() + at;
        if (QByteArray::fromRawData(frame + 8, 8) != salts) break;
        logChecksum(bigEndianWords, frame, 8, s0, s1);
        logChecksum(bigEndianWords, frame + FrameHeaderBytes, pageSize, s0, s1);
        if (s0 != bigEndian32(frame + 16) || s1 != bigEndian32(frame + 20)) break;
        const uint32_t page = bigEndian32(frame);
        if (page == 0) break;
        pending.append({page, at + FrameHeaderBytes});
        const uint32_t pagesAfterCommit = bigEndian32(frame + 4);
        if (pagesAfterCommit == 0) continue;
        for (const auto& [number, data] : pending) {
            const qsizetype offset = qsizetype(number - 1) * pageSize;
            if (Content.size() < offset + qsizetype(pageSize)) Content.resize(offset + pageSize, '\0');
            std::memcpy(Content.data() + offset, Log.constData() + data, pageSize);
        }
        pending.clear();
        Content.resize(qsizetype(pagesAfterCommit) * pageSize, '\0');
    }
}

}  // namespace

bool SqlConnection::ConnectCopy(QString& Error) {
    Disconnect();
    QByteArray content;
    if (Database.isEmpty() || !ReadWholeFile(Database, content)) {
        Error = QStringLiteral("%1: nicht lesbar").arg(Database);
        return false;
    }
    // What a browser wrote last may still be in its log only: the copy holds it as well.
    QByteArray log;
    if (ReadWholeFile(Database + QStringLiteral("-wal"), log)) applyLog(content, log);
    // The header names the write-ahead log; the copy in memory is kept without one.
    constexpr qsizetype modeAt = JournalModeBytes;
    if (content.size() > modeAt + 1 && content.at(modeAt) == 2 && content.at(modeAt + 1) == 2)
        content[modeAt] = content[modeAt + 1] = 1;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    auto* bytes = rc == SQLITE_OK ? static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(content.size()))) : nullptr;
    if (rc == SQLITE_OK && !bytes) rc = SQLITE_NOMEM;
    if (rc == SQLITE_OK) {
        std::memcpy(bytes, content.constData(), size_t(content.size()));
        rc = sqlite3_deserialize(db, "main", bytes, content.size(), content.size(),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    }
    if (rc != SQLITE_OK) {
        Error = SqlErrorText(db, rc);
        sqlite3_close_v2(db);
        return false;
    }
    FDb = db;
    const QVariant check = QueryValue(QStringLiteral("PRAGMA quick_check"));
    if (check.toString() != QLatin1String("ok")) {
        Error = check.isValid() ? QStringLiteral("Datenbank beschädigt: %1").arg(check.toString())
                                : ErrorText(sqlite3_errcode(FDb));
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        return false;
    }
    return true;
}

qint64 SqlConnection::Changes() const { return FDb ? qint64(sqlite3_changes64(FDb)) : 0; }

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

// ---- the edit and the compaction ----

namespace {

// The batch of this thread's run, and the lock folder of the cleaner that runs.
thread_local TCompactionBatch* CurrentBatch = nullptr;
thread_local QString CurrentLockFolder;

// The URI that opens the file a path names read-only as it lies: no lock is taken and no side file
// is made, which an unshared copy needs neither.
QByteArray ImmutableUri(const std::string& Path) {
    return QByteArrayLiteral("file:") + QByteArray::fromStdString(Path).toPercentEncoding("/") +
           QByteArrayLiteral("?immutable=1");
}

}  // namespace

bool CompactDatabaseWiping(IBrowserCleanerHost& Host, const QString& Database, QString& Error,
                           bool& Cancelled) {
    Cancelled = false;
    QString copyError;
    const bool replaced = ReplaceFileWiping(Database, [&](const TReplacedFile& Files) -> int {
        struct stat old {};
        if (::fstat(Files.OldFd, &old) != 0) return errno;
        // SQLite is given the names themselves, not the held folder's: it refuses a link anywhere
        // in them (as Connect does), and the checks below tie what it opened to the held copies.
        const QString folder = QFileInfo(Database).path();
        const QString freshName = QFile::decodeName(QByteArray::fromStdString(Files.FreshPath)).section(QLatin1Char('/'), -1);
        sqlite3* source = nullptr;
        int rc = sqlite3_open_v2(ImmutableUri(QFile::encodeName(Database).toStdString()).constData(), &source,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW |
                                     SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
        struct Closer {
            sqlite3*& db;
            ~Closer() { sqlite3_close_v2(db); }
        } closer{source};
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(source, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            copyError = SqlErrorText(source, rc);
            return EIO;
        }
        // The copy is made of the file held open for the overwrite, not of one swapped in.
        if (!HoldsDescriptorOf(old.st_dev, old.st_ino, Files.OldFd)) {
            copyError = QStringLiteral("%1: Datei wurde während des Öffnens ersetzt").arg(Database);
            return EIO;
        }
        vx::base::TSqliteStatement into(source, QStringLiteral("VACUUM INTO ?"));
        rc = into.Code == SQLITE_OK ? into.Bind({folder + QLatin1Char('/') + freshName}) : into.Code;
        if (rc != SQLITE_OK) {
            copyError = SqlErrorText(source, rc);
            return EIO;
        }
        std::atomic<int> result{SQLITE_OK};
        const std::exception_ptr thrown = Host.RunWhilePumping(
            [&] { result = sqlite3_step(into.Stmt); },
            [&] {
                // Again on every pass: an interrupt that comes before the statement runs is lost.
                if (Host.CancelRequested()) {
                    Cancelled = true;
                    sqlite3_interrupt(source);
                }
            });
        if (thrown) {
            copyError = QStringLiteral("vacuum abgebrochen");
            return ECANCELED;
        }
        if (result != SQLITE_DONE) {
            if (result == SQLITE_INTERRUPT) Cancelled = true;
            copyError = SqlErrorText(source, result);
            return Cancelled ? ECANCELED : EIO;
        }
        // A copy that went to another file than the fresh one held open leaves that one empty.
        struct stat fresh {};
        if (::fstat(Files.FreshFd, &fresh) != 0 || fresh.st_size == 0) {
            copyError = QStringLiteral("%1: Kopie nicht geschrieben").arg(Database);
            return EIO;
        }
        // The copy starts in the rollback mode; the browser's own mode comes back with the header
        // bytes that name it, as "PRAGMA journal_mode" itself writes them.
        unsigned char mode[2] = {};
        if (::pread(Files.OldFd, mode, sizeof mode, JournalModeBytes) == 2 && mode[0] == 2 && mode[1] == 2 &&
            ::pwrite(Files.FreshFd, mode, sizeof mode, JournalModeBytes) != 2)
            return errno ? errno : EIO;
        return 0;
    }, Error);
    if (!replaced && !copyError.isEmpty()) Error = copyError;
    return replaced;
}

namespace {

// The rows the statements of an edit deleted, by table in the order first met.
struct TDeletedRows {
    QList<QPair<QString, qint64>> Tables;
    qint64 Total = 0;
    void Add(const QString& Sql, qint64 Rows) {
        static const QRegularExpression deleteFrom(QStringLiteral("^\\s*DELETE\\s+FROM\\s+([\\w.\"]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = deleteFrom.match(Sql);
        if (!match.hasMatch() || Rows <= 0) return;
        Total += Rows;
        const QString table = match.captured(1).remove(QLatin1Char('"'));
        for (auto& entry : Tables)
            if (entry.first.compare(table, Qt::CaseInsensitive) == 0) {
                entry.second += Rows;
                return;
            }
        Tables.append({table, Rows});
    }
};

void runStatements(SqlConnection& Db, const TDatabaseEdit& Edit, TDeletedRows& Deleted) {
    QString error;
    const QList<TSqlStatement> statements = Edit.Statements ? Edit.Statements(Db) : QList<TSqlStatement>();
    for (const TSqlStatement& statement : statements) {
        bool present = true;
        for (const QString& table : statement.Tables) present = present && Db.TableExists(table);
        if (!present) continue;
        if (Db.Execute(statement.Sql, statement.Params, error)) {
            Deleted.Add(statement.Sql, Db.Changes());
            continue;
        }
        if (Edit.Failed) Edit.Failed(TEditStep::Statement, statement.Sql, error);
        if (Edit.StopAtFirstFailure) break;
    }
}

// The edit on a copy in memory: per table the rows a run would delete.
bool simulateEdit(IBrowserCleanerHost& Host, const QString& Database, const TDatabaseEdit& Edit) {
    SqlConnection db(Host);
    db.Database = Database;
    QString error;
    if (!db.ConnectCopy(error)) {
        if (Edit.Failed) Edit.Failed(TEditStep::Connect, {}, error);
        return false;
    }
    TDeletedRows deleted;
    runStatements(db, Edit, deleted);
    db.Disconnect();
    for (const auto& [table, rows] : deleted.Tables)
        Host.AddLogRow(QStringLiteral("Zu löschen: %1, Tabelle %2: %3 %4")
                           .arg(Database, table)
                           .arg(rows)
                           .arg(rows == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen")),
                       -1, LogKindPlain);
    Host.RowsRemoved(deleted.Total);
    return true;
}

}  // namespace

bool EditDatabase(IBrowserCleanerHost& Host, const QString& Database, const TDatabaseEdit& Edit) {
    if (Edit.Simulate) return simulateEdit(Host, Database, Edit);
    auto failed = [&Edit](TEditStep Step, const QString& Sql, const QString& Text) {
        if (Edit.Failed) Edit.Failed(Step, Sql, Text);
    };
    auto disconnect = [&Edit](SqlConnection& Db) {
        if (Edit.Disconnecting) Edit.Disconnecting();
        Db.Disconnect();
    };
    SqlConnection db(Host);
    db.Database = Database;
    QString error;
    if (!db.Connect(error)) {
        failed(TEditStep::Connect, {}, error);
        if (Edit.Disconnecting) Edit.Disconnecting();
        return false;
    }
    if (Edit.Connected) Edit.Connected();
    if (!db.Begin(error)) {
        failed(TEditStep::Begin, {}, error);
        // Nothing was written: the side files belong to whoever holds the database.
        disconnect(db);
        return false;
    }
    TDeletedRows deleted;
    runStatements(db, Edit, deleted);
    if (!db.Commit(error)) {
        failed(TEditStep::Commit, {}, error);
        db.Rollback();
        disconnect(db);
        return false;
    }
    Host.RowsRemoved(deleted.Total);
    const bool merged = db.Checkpoint(error);
    if (!merged) failed(TEditStep::Checkpoint, {}, error);
    disconnect(db);
    // A log that could not be merged still holds pages the file lacks: the file alone is no copy.
    if (!merged) return true;
    if (CurrentBatch) {
        const bool pending = std::any_of(CurrentBatch->FPending.cbegin(), CurrentBatch->FPending.cend(),
                                         [&Database](const auto& entry) { return entry.Database == Database; });
        if (!pending) CurrentBatch->FPending.append({Database, CurrentLockFolder});
        return true;
    }
    bool cancelled = false;
    if (!CompactDatabaseWiping(Host, Database, error, cancelled))
        failed(cancelled ? TEditStep::CompactCancelled : TEditStep::Compact, {}, error);
    return true;
}

TCompactionBatch::TCompactionBatch(IBrowserCleanerHost& Host) : FHost(Host), FOuter(CurrentBatch == nullptr) {
    if (FOuter) CurrentBatch = this;
}

TCompactionBatch::~TCompactionBatch() {
    if (!FOuter) return;
    CurrentBatch = nullptr;
    for (const TPending& pending : FPending) {
        if (FHost.CancelRequested() || FHost.ShredderCanceled()) return;
        QString holder;
        if (!pending.LockFolder.isEmpty() && BrowserProfileInUse(pending.LockFolder, &holder)) {
            FHost.AddLogRow(QStringLiteral("Fehler: %1 nicht komprimiert: %2").arg(pending.Database, BrowserInUseText(holder)),
                            -1, LogKindError);
            continue;
        }
        QString error;
        bool cancelled = false;
        if (!CompactDatabaseWiping(FHost, pending.Database, error, cancelled) && !cancelled)
            FHost.AddLogRow(QStringLiteral("Fehler: vacuum: %1: %2").arg(pending.Database, error), -1, LogKindError);
    }
}

TCompactionLock::TCompactionLock(const QString& LockFolder) : FPrevious(CurrentLockFolder) {
    CurrentLockFolder = LockFolder;
}

TCompactionLock::~TCompactionLock() { CurrentLockFolder = FPrevious; }

}  // namespace vx::cleaning::browsers
