#pragma once
// The browsers' SQLite databases, edited in place the way a shredder must: every statement binds
// its values (no outside text ever becomes SQL), deleted rows are overwritten with zeros
// (secure_delete), and the side files that held the old pages (the rollback journal, the write-
// ahead log and its index) are kept while the connection is open so that, once it is closed, they
// go to the file-list wipe instead of being unlinked with the old rows inside. A database that is
// busy (the browser holds it) or damaged is refused before anything changes.
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>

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
    bool Connected() const { return FDb != nullptr; }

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
    // "vacuum" on a worker thread while the window keeps answering; the window's cancel
    // interrupts it (SQLite rolls it back, Cancelled set). Followed by Checkpoint.
    bool Vacuum(QString& Error, bool& Cancelled);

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

}  // namespace vx::cleaning::browsers
