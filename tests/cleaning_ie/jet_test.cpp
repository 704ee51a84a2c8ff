// Our Jet interface: the check routine and its texts, the column readers on a real store, and
// files with the ESE signature, which are never changed.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cleaning/jet/jet.h"
#include "tests/support/command.h"
#include "tests/support/ese_file.h"
#include "tests/support/sandbox.h"

namespace vxtest {
namespace {

using namespace vx::cleaning::jet;

TEST(JetCheckTest, RaisesByCodeWarningFlagAndSilence) {
    enum TOutcome { None, Loud, Silent };
    struct TCase {
        JET_ERR Code;
        bool RaiseOnWarning, Silent;
        TOutcome Expected;
    } cases[] = {
        {0, true, true, None},
        {JET_wrnColumnNull, false, false, None},
        {JET_wrnColumnNull, true, false, Loud},
        {JET_wrnBufferTruncated, true, true, Silent},
        {JET_errObjectNotFound, false, false, Loud},
        {JET_errObjectNotFound, false, true, Silent},
    };
    for (const TCase& c : cases) {
        TOutcome got = None;
        JET_ERR code = 0;
        try {
            JetCheck(c.Code, 0, 0, c.RaiseOnWarning, c.Silent);
        } catch (const EJetBlueSilentError& e) {
            got = Silent;
            code = e.JetErrorCode();
        } catch (const EJetBlueError& e) {
            got = Loud;
            code = e.JetErrorCode();
        }
        EXPECT_EQ(got, c.Expected) << c.Code;
        if (got != None) {
            EXPECT_EQ(code, c.Code);
        }
    }
}

TEST(JetCheckTest, TextsDropTheNameAndNameUnknownCodes) {
    EXPECT_EQ(JetErrorText(0, 0, JET_errObjectNotFound), "Die Tabelle oder das Objekt existiert nicht");
    EXPECT_EQ(JetErrorText(0, 0, -4242), "JET-Fehlercode -4242, danach -1003");
    try {
        JetCheck(JET_errNoCurrentRecord, 0, 0, false, true);
        FAIL();
    } catch (const EJetBlueSilentError& e) {
        EXPECT_EQ(e.Message(), "Kein aktueller Datensatz");
    }
}

class JetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = QString::fromStdString(Sandbox::current().makeDir("store")) + "/store.dat";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.toUtf8().constData(), &db), SQLITE_OK);
        const char* sql =
            "CREATE TABLE T (Txt TEXT, Bin BLOB, Num INTEGER);"
            "INSERT INTO T VALUES (NULL, x'01020304', 1234567890123);"
            "INSERT INTO T VALUES ('', NULL, NULL);"
            "INSERT INTO T VALUES ('Grüße ✓', x'0102030405060708', 7);";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    void TearDown() override {
        if (instance_) JetTerm(instance_);
    }
    void open(JET_GRBIT Attach) {
        ASSERT_EQ(JetCreateInstanceW(&instance_, QStringLiteral("test")), JET_errSuccess);
        ASSERT_EQ(JetInit(&instance_), JET_errSuccess);
        ASSERT_EQ(JetBeginSessionW(instance_, &sesid_, {}, {}), JET_errSuccess);
        ASSERT_EQ(JetAttachDatabaseW(sesid_, file_, Attach), JET_errSuccess);
        ASSERT_EQ(JetOpenDatabaseW(sesid_, file_, {}, &dbid_, Attach), JET_errSuccess);
        ASSERT_EQ(JetOpenTableW(sesid_, dbid_, "T", nullptr, 0, 11, &table_), JET_errSuccess);
    }
    QByteArray bytes() const {
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString file_;
    JET_INSTANCE instance_ = 0;
    JET_SESID sesid_ = 0;
    JET_DBID dbid_ = 0;
    JET_TABLEID table_ = 0;
};

// The three rows both stores hold: (null text, 4 bytes, a number), (empty text, nothing, nothing),
// (text, 8 bytes, 7). The readers must tell null, empty and a wrong size apart; libesedb keeps no
// value for a zero-length one, so on a real ESE file empty text reads as null.
void checkReaders(JET_SESID Sesid, JET_TABLEID Table, bool EmptyIsNull) {
    QString text = "old";
    int64_t value = -1;
    ASSERT_EQ(JetMove(Sesid, Table, JET_MoveFirst, 0), JET_errSuccess);
    EXPECT_FALSE(RetrieveColumnText(Sesid, Table, "Txt", text, 0, false));  // null
    EXPECT_EQ(text, "");
    EXPECT_FALSE(RetrieveColumnInt64(Sesid, Table, "Bin", value, 0, false));  // 4 bytes of 8
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(RetrieveColumnInt64(Sesid, Table, "Num", value, 0, false));
    EXPECT_EQ(value, 1234567890123);

    ASSERT_EQ(JetMove(Sesid, Table, JET_MoveNext, 0), JET_errSuccess);
    text = "old";
    EXPECT_EQ(RetrieveColumnText(Sesid, Table, "Txt", text, 0, false), !EmptyIsNull);  // 0 bytes
    EXPECT_EQ(text, "");
    value = -1;
    EXPECT_FALSE(RetrieveColumnInt64(Sesid, Table, "Num", value, 0, false));
    EXPECT_EQ(value, 0);

    ASSERT_EQ(JetMove(Sesid, Table, JET_MoveNext, 0), JET_errSuccess);
    EXPECT_TRUE(RetrieveColumnText(Sesid, Table, "Txt", text, 0, false));
    EXPECT_EQ(text, QString::fromUtf8("Grüße ✓"));
    EXPECT_TRUE(RetrieveColumnInt64(Sesid, Table, "Bin", value, 0, false));

    EXPECT_EQ(JetMove(Sesid, Table, JET_MoveNext, 0), JET_errNoCurrentRecord);
    // Without a current row a read is an error, not a zero.
    EXPECT_THROW(RetrieveColumnInt64(Sesid, Table, "Num", value, 0, false), EJetBlueSilentError);
    EXPECT_THROW(RetrieveColumnText(Sesid, Table, "Nope", text, 0, false), EJetBlueSilentError);
}

TEST_F(JetStoreTest, ReadersTellNullEmptyAndWrongSizeApart) {
    open(JET_bitDbExclusive);
    checkReaders(sesid_, table_, false);
}

TEST_F(JetStoreTest, ReadOnlyAttachRefusesWritesAndLeavesTheFile) {
    const QByteArray before = bytes();
    open(JET_bitDbExclusive | JET_bitDbReadOnly);
    ASSERT_EQ(JetMove(sesid_, table_, JET_MoveFirst, 0), JET_errSuccess);
    EXPECT_EQ(JetDelete(sesid_, table_), JET_errDatabaseFileReadOnly);
    EXPECT_EQ(JetOpenTableW(sesid_, dbid_, "Missing", nullptr, 0, 4, &table_), JET_errObjectNotFound);
    // A table name is only ever looked up, never run.
    EXPECT_EQ(JetOpenTableW(sesid_, dbid_, "T; DROP TABLE T", nullptr, 0, 4, &table_), JET_errObjectNotFound);
    JetTerm(instance_);
    instance_ = 0;
    EXPECT_EQ(bytes(), before);
}

TEST_F(JetStoreTest, DeleteRemovesTheCurrentRowOnly) {
    open(JET_bitDbExclusive);
    ASSERT_EQ(JetMove(sesid_, table_, JET_MoveFirst, 0), JET_errSuccess);
    EXPECT_EQ(JetDelete(sesid_, table_), JET_errSuccess);
    EXPECT_EQ(JetDelete(sesid_, table_), JET_errNoCurrentRecord);
    ASSERT_EQ(JetMove(sesid_, table_, JET_MoveNext, 0), JET_errSuccess);
    QString text = "old";
    EXPECT_TRUE(RetrieveColumnText(sesid_, table_, "Txt", text, 0, false));
    EXPECT_EQ(text, "");
    JetTerm(instance_);
    instance_ = 0;
    sqlite3* db = nullptr;
    sqlite3_open(file_.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM T", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A file that carries the ESE signature but no database: refused, and not one byte changes;
// without libesedb the answer is "not supported" and nothing else breaks.
TEST(JetEseTest, SignatureOnlyFileIsRefusedUnchanged) {
    const QString file = QString::fromStdString(Sandbox::current().makeDir("ese")) + "/WebCacheV01.dat";
    QByteArray data(8192, '\0');
    data[4] = char(0xEF);
    data[5] = char(0xCD);
    data[6] = char(0xAB);
    data[7] = char(0x89);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    EXPECT_EQ(JetFileKind(file), TJetFileKind::Ese);
    uint32_t pageSize = 0;
    EXPECT_EQ(JetGetDatabaseFileInfoW(file, &pageSize, 4, JET_DbInfoPageSize), JET_errSuccess);
    EXPECT_EQ(pageSize, 4096u);

    for (const char* library : {"", "libvx-no-such-esedb.so"}) {
        SetEseLibraryForTesting(QString::fromLatin1(library));
        JET_INSTANCE instance = 0;
        JET_SESID sesid = 0;
        ASSERT_EQ(JetCreateInstanceW(&instance, "ese"), JET_errSuccess);
        ASSERT_EQ(JetInit(&instance), JET_errSuccess);
        ASSERT_EQ(JetBeginSessionW(instance, &sesid, {}, {}), JET_errSuccess);
        const JET_ERR err = JetAttachDatabaseW(sesid, file, JET_bitDbExclusive);
        if (*library) {
            EXPECT_EQ(err, JET_errFeatureNotAvailable);
        } else if (JetEseAvailable()) {
            EXPECT_EQ(err, JET_errDatabaseCorrupted);
        }
        JetTerm(instance);
    }
    SetEseLibraryForTesting(QString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
}


// A real ESE database written by the test support and read through libesedb: the same rows as the
// own store above, a table whose rows span a chain of leaf pages, and not one byte written.
class JetEseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!JetEseAvailable()) GTEST_SKIP() << "libesedb.so.1 cannot be loaded; ./setup installs it";
        namespace ese = vxtest::ese;
        ese::Table t{"T",
                     {{1, "Num", ese::kLongLong, 8},
                      {128, "Txt", ese::kText, 0, ese::kUnicode},
                      {256, "Bin", ese::kBinary}},
                     {{ese::Int64(1234567890123), std::nullopt, std::string("\x01\x02\x03\x04", 4)},
                      {std::nullopt, std::string(), std::nullopt},
                      {ese::Int64(7), ese::Utf16(u"Grüße ✓", false), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)}}};
        ese::Table many{"Many", {{1, "Id", ese::kLongLong, 8}, {256, "Url", ese::kLongText, 0, ese::kUnicode}}, {}};
        for (int i = 0; i < 600; ++i)
            many.Rows.push_back({ese::Int64(i), ese::Utf16("https://many.example/" + std::to_string(i))});
        data_ = QByteArray::fromStdString(ese::Database({t, many}));
        file_ = QString::fromStdString(Sandbox::current().makeDir("ese")) + "/Tables.edb";
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data_);
    }
    void TearDown() override {
        if (instance_) JetTerm(instance_);
    }
    JET_TABLEID open(const QString& Table) {
        JET_TABLEID table = 0;
        if (!instance_) {
            EXPECT_EQ(JetCreateInstanceW(&instance_, QStringLiteral("ese")), JET_errSuccess);
            EXPECT_EQ(JetInit(&instance_), JET_errSuccess);
            EXPECT_EQ(JetBeginSessionW(instance_, &sesid_, {}, {}), JET_errSuccess);
            EXPECT_EQ(JetAttachDatabaseW(sesid_, file_, JET_bitDbExclusive), JET_errSuccess);
            EXPECT_EQ(JetOpenDatabaseW(sesid_, file_, {}, &dbid_, JET_bitDbExclusive), JET_errSuccess);
        }
        EXPECT_EQ(JetOpenTableW(sesid_, dbid_, Table, nullptr, 0, JET_bitTableUpdatable, &table), JET_errSuccess);
        return table;
    }
    QByteArray bytes() const {
        QFile f(file_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString file_;
    QByteArray data_;
    JET_INSTANCE instance_ = 0;
    JET_SESID sesid_ = 0;
    JET_DBID dbid_ = 0;
};

TEST_F(JetEseFileTest, TheDatabaseToolReadsTheFile) {
    if (!haveProgram("esedbinfo")) GTEST_SKIP() << "esedbinfo is missing; ./setup installs libesedb-utils";
    const CommandResult info = runCommand({"esedbinfo", file_.toStdString()});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("Number of tables:\t2"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Many"), std::string::npos) << info.output;
    EXPECT_EQ(bytes(), data_);
}

TEST_F(JetEseFileTest, ReadersTellNullEmptyAndWrongSizeApart) {
    checkReaders(sesid_, open("T"), true);
}

TEST_F(JetEseFileTest, RowsOverSeveralPagesAreAllReadAndNothingIsWritten) {
    ASSERT_GT(data_.size(), 8 * 8192) << "the table must need more than one leaf page";
    const JET_TABLEID table = open("Many");
    QStringList urls;
    for (JET_ERR err = JetMove(sesid_, table, JET_MoveFirst, 0); err == JET_errSuccess;
         err = JetMove(sesid_, table, JET_MoveNext, 0)) {
        QString url;
        EXPECT_TRUE(RetrieveColumnText(sesid_, table, "Url", url, 0, false));
        urls << url;
    }
    ASSERT_EQ(urls.size(), 600);
    EXPECT_EQ(urls.first(), "https://many.example/0");
    EXPECT_EQ(urls.last(), "https://many.example/599");
    ASSERT_EQ(JetMove(sesid_, table, JET_MoveFirst, 0), JET_errSuccess);
    EXPECT_EQ(JetDelete(sesid_, table), JET_errDatabaseFileReadOnly);
    JET_TABLEID missing = 0;
    EXPECT_EQ(JetOpenTableW(sesid_, dbid_, "Missing", nullptr, 0, 0, &missing), JET_errObjectNotFound);
    JetTerm(instance_);
    instance_ = 0;
    EXPECT_EQ(bytes(), data_);
    EXPECT_EQ(QDir(QFileInfo(file_).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Tables.edb"});
}

// Every other record of a table damaged the way that makes libesedb fail half-way through it: the
// offset of its tagged value points past the record. Fixed, variable and tagged column each.
std::string damagedDatabase(int Rows) {
    namespace ese = vxtest::ese;
    ese::Table t{"Containers",
                 {{1, "ContainerId", ese::kLongLong, 8},
                  {128, "Name", ese::kText, 0, ese::kUnicode},
                  {256, "Directory", ese::kLongText, 0, ese::kUnicode}},
                 {}};
    for (int i = 0; i < Rows; ++i)
        t.Rows.push_back({ese::Int64(i), ese::Utf16(u"Content", false), ese::Utf16("/dir/" + std::to_string(i))});
    std::string db = ese::Database({t});
    const auto u16 = [&db](size_t at) { return uint16_t(uint8_t(db[at]) | uint8_t(db[at + 1]) << 8); };
    const auto u32 = [&db](size_t at) {
        return uint32_t(uint8_t(db[at]) | uint8_t(db[at + 1]) << 8 | uint8_t(db[at + 2]) << 16 |
                        uint32_t(uint8_t(db[at + 3])) << 24);
    };
    const size_t pageSize = 8192;
    for (size_t page = 0; (page + 1) * pageSize <= db.size(); ++page) {
        const size_t at = page * pageSize;
        if (page < 2 || u32(at + 24) < 10 || !(u32(at + 36) & 2)) continue;  // the table's leaves
        for (uint16_t tag = 1; tag < u16(at + 34); ++tag) {
            if (tag % 2) continue;
            const size_t entry = at + 40 + u16(at + pageSize - 4 * (tag + 1) + 2);
            const size_t data = entry + 2 + u16(entry);
            // Behind the variable part (its offsets, then its values) the tagged part begins.
            const size_t variable = data + u16(data + 2);
            const size_t tagged = variable + 2 * (uint8_t(db[data + 1]) - 127) + (u16(variable) & 0x7fff);
            db[tagged + 2] = char(0xf0);
        }
        uint32_t sum = 0x89abcdef;
        for (size_t i = at + 4; i < at + pageSize; i += 4) sum ^= u32(i);
        for (int i = 0; i < 4; ++i) db[at + i] = char((sum >> (8 * i)) & 0xff);
    }
    return db;
}

TEST_F(JetEseFileTest, ADamagedRecordIsAnErrorItsNeighboursReadAndNothingStaysBehind) {
    const int rows = 40;
    {
        QFile f(file_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(damagedDatabase(rows)));
    }
    const auto walk = [&](JET_TABLEID table, QStringList& read) {
        int damaged = 0;
        for (int i = 0; i < rows; ++i) {
            const JET_ERR err = JetMove(sesid_, table, i == 0 ? JET_MoveFirst : JET_MoveNext, 0);
            if (err == JET_errDatabaseCorrupted) {
                ++damaged;
                continue;
            }
            EXPECT_EQ(err, JET_errSuccess) << i;
            QString directory;
            EXPECT_TRUE(RetrieveColumnText(sesid_, table, "Directory", directory, 0, false));
            read << directory;
        }
        EXPECT_EQ(JetMove(sesid_, table, JET_MoveNext, 0), JET_errNoCurrentRecord);
        return damaged;
    };
    QStringList read;
    const JET_TABLEID first = open("Containers");
    EXPECT_EQ(walk(first, read), rows / 2);
    JetCloseTable(sesid_, first);
    ASSERT_EQ(read.size(), rows / 2);
    EXPECT_EQ(read.first(), "/dir/0");
    EXPECT_EQ(read.last(), "/dir/" + QString::number(rows - 2));
    // The library keeps what it allocated for every damaged record: read here, each walk would
    // leave some hundred bytes a record behind.
    const size_t before = mallinfo2().uordblks;
    for (int round = 0; round < 20; ++round) {
        QStringList again;
        const JET_TABLEID table = open("Containers");
        walk(table, again);
        JetCloseTable(sesid_, table);
    }
    EXPECT_LT(mallinfo2().uordblks, before + 32 * 1024);
}

}  // namespace
}  // namespace vxtest
