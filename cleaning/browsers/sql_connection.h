#pragma once
// The browsers' SQLite databases, edited the way a shredder must: every statement binds its values
// (no outside text ever becomes SQL), deleted rows are overwritten with zeros (secure_delete), the
// side files that held the old pages (the rollback journal, the write-ahead log and its index) are
// kept while the connection is open so that, once it is closed, they go to the file-list wipe
// instead of being unlinked with the old rows inside, and a database is compacted only into a
// fresh file while the old one is overwritten, never in place. A database that is busy (the
// browser holds it) or damaged is refused before anything changes.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <utility>

struct sqlite3;

namespace vx::cleaning::browsers {

class IBrowserCleanerHost;

class SqlConnection {
public:
    explicit SqlConnection(IBrowserCleanerHost& Host);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Kept for callers that name a library; the system's libsqlite3 is always the one used.
    QString LibraryName;
    // The database file ("Database" parameter).
    QString Database;

    // Opens Database for reading and writing, with no link followed anywhere in its path; never
    // creates it. Refused (false, Error) when the file is missing, not a regular file, damaged,
    // or held by another connection; nothing has changed then.
    bool Connect(QString& Error);
    // Opens a private copy of Database in memory instead (a simulation): statements run on it
    // change no byte of the file, and no side file is made or handed to the wipe. The copy holds
    // what a reader sees: the file with the committed pages of its unmerged log laid over it.
    bool ConnectCopy(QString& Error);
    bool Connected() const { return FDb != nullptr; }
    // The rows the last statement deleted, changed or inserted.
    qint64 Changes() const;

    // One statement without result rows; Params bind to its "?" in order (null, integers,
    // floating point, text, byte arrays). False with SQLite's text in Error.
    bool Execute(const QString& Sql, const QVariantList& Params, QString& Error);
    bool Execute(const QString& Sql, QString& Error) { return Execute(Sql, {}, Error); }
    // The first column of the first row of a query (invalid when there is none or it failed).
    QVariant QueryValue(const QString& Sql, const QVariantList& Params = {});
    bool TableExists(const QString& Table);
    bool ColumnExists(const QString& Table, const QString& Column);
    // True once the database is in write-ahead-log mode.
    bool WalMode() const { return FWal; }

    // A write transaction taken at once (BEGIN IMMEDIATE): busy means the browser writes.
    bool Begin(QString& Error);
    bool Commit(QString& Error);
    void Rollback();

    // Copies every frame of the write-ahead log into the database file and waits for readers so
    // the next write starts the log again. The log keeps its length: its old frames are wiped
    // with it after Disconnect, never freed unread. A no-op outside WAL mode.
    bool Checkpoint(QString& Error);

    // Closes the connection; once it wrote (Begin succeeded), hands "-journal", "-wal" and
    // "-shm" beside the database to the file-list wipe, each only while no other process holds
    // it open. Safe to call twice.
    void Disconnect();

private:
    QString ErrorText(int Code) const;

    IBrowserCleanerHost& FHost;
    sqlite3* FDb = nullptr;
    bool FWal = false;
    bool FWrote = false;
};

// SQLite's error text with its code, "database is locked (5)".
QString SqlErrorText(sqlite3* Db, int Code);

// One statement of an edit; it runs only where the database has every one of Tables (a table
// this version of the browser does not have holds nothing to remove).
struct TSqlStatement {
    TSqlStatement(QString sql, QStringList tables = {}, QVariantList params = {})
        : Sql(std::move(sql)), Tables(std::move(tables)), Params(std::move(params)) {}
    QString Sql;
    QStringList Tables;
    QVariantList Params;  // bound to the statement's "?" in order
};

// Where an edit failed.
enum class TEditStep { Connect, Begin, Statement, Commit, Checkpoint, Compact, CompactCancelled };

struct TDatabaseEdit {
    // The statements run on a copy in memory; each table's rows they would delete are named
    // in the logbook ("Zu löschen: ") and counted, and the database stays byte for byte.
    bool Simulate = false;
    // Asked once the write transaction is held (the statements may depend on the schema).
    std::function<QList<TSqlStatement>(SqlConnection&)> Statements;
    // A failing statement ends the list; otherwise each is its own guard and the rest still run.
    bool StopAtFirstFailure = false;
    // The error row of a failed step: the statement (Statement only) and SQLite's or the system's
    // text.
    std::function<void(TEditStep Step, const QString& Sql, const QString& Text)> Failed;
    // Notices around the connection: once connected, and before it closes.
    std::function<void()> Connected;
    std::function<void()> Disconnecting;
};

// The one way the browser cleaners change a database: connect (a database that is held, damaged
// or reached through a link is refused and stays byte for byte), run the statements in one write
// transaction with the deleted bytes zeroed, merge the log, close (the side files with the old
// pages go to the file-list wipe), then compact it through CompactDatabaseWiping. Because every
// compaction overwrites the whole file it replaces, the rows another item removes later, which
// the compaction moved, never stay behind in a freed block: the order of the items does not
// matter. Inside a TCompactionBatch the compaction waits for the batch's end. True when the
// statements were committed.
bool EditDatabase(IBrowserCleanerHost& Host, const QString& Database, const TDatabaseEdit& Edit);

// One run of several items: while a batch lives on this thread, EditDatabase leaves the compaction
// of each database it changed to the batch's end, so a database that several items remove rows of
// is compacted once, after all of them (the rows are zeroed where they lay in the meantime). A
// database whose browser holds its profile by then (TCompactionLock) is left as the edits left it,
// with an error row; nothing is compacted once the run was cancelled. A batch opened while another
// lives leaves everything to the outer one.
class TCompactionBatch {
public:
    explicit TCompactionBatch(IBrowserCleanerHost& Host);
    ~TCompactionBatch();
    TCompactionBatch(const TCompactionBatch&) = delete;
    TCompactionBatch& operator=(const TCompactionBatch&) = delete;

private:
    friend bool EditDatabase(IBrowserCleanerHost&, const QString&, const TDatabaseEdit&);
    struct TPending {
        QString Database;
        QString LockFolder;
    };
    IBrowserCleanerHost& FHost;
    bool FOuter;
    QList<TPending> FPending;
};

// The folder whose browser lock guards the databases a cleaner edits while this lives on the
// thread (the profile's, or the user-data folder above it): a batch checks it again before it
// compacts them.
class TCompactionLock {
public:
    explicit TCompactionLock(const QString& LockFolder);
    ~TCompactionLock();
    TCompactionLock(const TCompactionLock&) = delete;
    TCompactionLock& operator=(const TCompactionLock&) = delete;

private:
    QString FPrevious;
};

// Compacts a database that no connection holds: a fresh copy of what it holds is made beside it
// (SQLite's "vacuum into", on a worker while the window keeps answering; the window's cancel
// stops it and the database stays as it was, Cancelled set), takes its name with the owner and
// mode of the old file, and the old file is overwritten with zeros where it lies before it is
// freed (ReplaceFileWiping). The journal mode of the old file is kept. False with Error otherwise;
// the database is then whole, old or new.
bool CompactDatabaseWiping(IBrowserCleanerHost& Host, const QString& Database, QString& Error,
                           bool& Cancelled);

}  // namespace vx::cleaning::browsers
