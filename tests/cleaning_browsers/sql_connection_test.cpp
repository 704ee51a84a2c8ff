// The SQLite connection of the browser cleaners on real database files: removed rows leave no
// byte in the database or its side files, a held or damaged database is refused untouched, a
// link on the way is refused, and a cancel stops a compaction with the database as it was.
#include <gtest/gtest.h>

#include <QString>

#include "cleaning/browsers/sql_connection.h"
#include "tests/cleaning_browsers/browser_fixture.h"
#include "tests/cleaning_browsers/recording_host.h"
#include "tests/support/sandbox.h"

namespace {

using vx::cleaning::browsers::SqlConnection;
using namespace vx::test;

const std::string Secret = "https://secret.example/visited-page";

// A database of 200 rows, one of them the secret, in the given journal mode; with WAL the rows
// stay in the unmerged log.
std::string MakeDatabase(const std::string& Mode) {
    static int made = 0;
    const std::string folder = vxtest::Sandbox::current().makeDir("db" + std::to_string(++made));
    const std::string db = folder + "/data.sqlite";
    RunSql(db, "PRAGMA journal_mode=" + Mode + "; CREATE TABLE t(id INTEGER PRIMARY KEY, url TEXT);");
    std::string fill = "BEGIN;";
    for (int i = 0; i < 200; ++i)
        fill += "INSERT INTO t(url) VALUES('https://kept.example/" + std::to_string(i) + "');";
    fill += "INSERT INTO t(url) VALUES('" + Secret + "'); COMMIT;";
    RunSql(db, fill, Mode == "wal");
    return db;
}

void CleanSecret(TRecordingHost& Host, const std::string& Db) {
    SqlConnection connection(Host);
    connection.Database = QString::fromStdString(Db);
    QString error;
    ASSERT_TRUE(connection.Connect(error)) << error.toStdString();
    ASSERT_TRUE(connection.Begin(error)) << error.toStdString();
    ASSERT_TRUE(connection.Execute(QStringLiteral("DELETE FROM t WHERE url = ?"),
                                   {QString::fromStdString(Secret)}, error))
        << error.toStdString();
    ASSERT_TRUE(connection.Commit(error)) << error.toStdString();
    ASSERT_TRUE(connection.Checkpoint(error)) << error.toStdString();
    connection.Disconnect();
    bool cancelled = true;
    ASSERT_TRUE(vx::cleaning::browsers::CompactDatabaseWiping(Host, QString::fromStdString(Db), error, cancelled))
        << error.toStdString();
    EXPECT_FALSE(cancelled);
}

TEST(SqlConnection, RemovedRowsLeaveNoByteInDatabaseOrSideFiles) {
    for (const std::string mode : {"wal", "delete"}) {
        SCOPED_TRACE(mode);
        const std::string db = MakeDatabase(mode);
        const fs::path folder = fs::path(db).parent_path();
        if (mode == "wal") {
            ASSERT_TRUE(fs::exists(db + "-wal"));
            ASSERT_FALSE(Occurrences({folder}, Secret).empty());
        }
        TRecordingHost host;
        CleanSecret(host, db);

        EXPECT_TRUE(Occurrences({folder}, Secret).empty());
        // The side files went to the wipe, not to a plain unlink.
        const QStringList wiped = host.WipedFiles();
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(db + suffix)) << suffix;
        EXPECT_EQ(QuerySql(db, "SELECT count(*) FROM t"), "200");
        EXPECT_EQ(QuerySql(db, "PRAGMA journal_mode"), mode);
        if (mode == "wal") {
            EXPECT_TRUE(wiped.contains(QString::fromStdString(db + "-wal")));
            EXPECT_TRUE(wiped.contains(QString::fromStdString(db + "-shm")));
        } else {
            EXPECT_TRUE(wiped.contains(QString::fromStdString(db + "-journal")));
        }
        EXPECT_EQ(host.PumpedRuns, 1);
    }
}

TEST(SqlConnection, HeldDamagedOrLinkedDatabaseIsRefusedUntouched) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        bool connects;  // refused only when the write transaction starts
    };
    std::vector<std::unique_ptr<TChild>> holders;
    const Case cases[] = {
        {"held, rollback journal",
         [&] {
             const std::string db = MakeDatabase("delete");
             holders.push_back(HoldExclusive(db));
             EXPECT_TRUE(holders.back()->Ready);
             return db;
         },
         false},
        {"held, write-ahead log",
         [&] {
             const std::string db = MakeDatabase("wal");
             holders.push_back(HoldExclusive(db));
             EXPECT_TRUE(holders.back()->Ready);
             return db;
         },
         true},
        {"not a database",
         [] {
             const std::string folder = vxtest::Sandbox::current().makeDir("junk");
             WriteBytes(folder + "/data.sqlite", std::string(8192, 'x') + Secret);
             return folder + "/data.sqlite";
         },
         false},
        {"link in a folder on the way",
         [] {
             const std::string db = MakeDatabase("delete");
             const std::string link = vxtest::Sandbox::current().tmpDir() + "/linked";
             fs::create_directory_symlink(fs::path(db).parent_path(), link);
             return link + "/data.sqlite";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = c.make();
        const fs::path folder = fs::canonical(fs::path(db).parent_path());
        const auto before = Snapshot({folder});
        TRecordingHost host;
        SqlConnection connection(host);
        connection.Database = QString::fromStdString(db);
        QString error;
        const bool connected = connection.Connect(error);
        EXPECT_EQ(connected, c.connects) << error.toStdString();
        if (connected) {
            EXPECT_FALSE(connection.Begin(error));
        }
        EXPECT_FALSE(error.isEmpty());
        connection.Disconnect();
        EXPECT_TRUE(host.WipeCalls.empty());
        EXPECT_EQ(Snapshot({folder}), before);
    }
}

TEST(SqlConnection, CancelStopsTheCompactionAndTheDatabaseStaysAsItWas) {
    const std::string folder = vxtest::Sandbox::current().makeDir("big");
    const std::string db = folder + "/big.sqlite";
    // Enough pages that the copy takes many passes of the pump.
    RunSql(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 40000) "
               "INSERT INTO t(v) SELECT randomblob(1000) FROM n;"
               "DELETE FROM t WHERE id % 2 = 0;");
    const auto before = Snapshot({folder});
    TRecordingHost host;
    host.OnPump = [&host] { host.Cancel = true; };
    QString error;
    bool cancelled = false;
    EXPECT_FALSE(vx::cleaning::browsers::CompactDatabaseWiping(host, QString::fromStdString(db), error, cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(error.isEmpty());
    // Neither a cut copy nor a changed byte is left.
    EXPECT_EQ(Snapshot({folder}), before);
    EXPECT_EQ(QuerySql(db, "PRAGMA integrity_check"), "ok");
}

TEST(SqlConnection, ValuesAreBoundNeverSpliced) {
    const std::string db = MakeDatabase("delete");
    TRecordingHost host;
    SqlConnection connection(host);
    connection.Database = QString::fromStdString(db);
    QString error;
    ASSERT_TRUE(connection.Connect(error));
    ASSERT_TRUE(connection.Execute(QStringLiteral("INSERT INTO t(url) VALUES(?)"),
                                   {QStringLiteral("x'); DROP TABLE t; --")}, error));
    EXPECT_EQ(connection.QueryValue(QStringLiteral("SELECT count(*) FROM t WHERE url = ?"),
                                    {QStringLiteral("x'); DROP TABLE t; --")})
                  .toInt(),
              1);
    EXPECT_TRUE(connection.TableExists(QStringLiteral("T")));
    EXPECT_FALSE(connection.TableExists(QStringLiteral("moz_favicons")));
}

}  // namespace
