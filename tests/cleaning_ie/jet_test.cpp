// Our Jet interface: the check routine and its texts, the column readers on a real store, and
// files with the ESE signature, which are never changed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "cleaning/jet/jet.h"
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
    EXPECT_EQ(JetErrorText(0, 0, -4242), "JET error code -4242, followed by -1003");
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

TEST_F(JetStoreTest, ReadersTellNullEmptyAndWrongSizeApart) {
    open(JET_bitDbExclusive);
    QString text = "old";
    int64_t value = -1;
    ASSERT_EQ(JetMove(sesid_, table_, JET_MoveFirst, 0), JET_errSuccess);
    EXPECT_FALSE(RetrieveColumnText(sesid_, table_, "Txt", text, 0, false));  // null
    EXPECT_EQ(text, "");
    EXPECT_FALSE(RetrieveColumnInt64(sesid_, table_, "Bin", value, 0, false));  // 4 bytes of 8
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(RetrieveColumnInt64(sesid_, table_, "Num", value, 0, false));
    EXPECT_EQ(value, 1234567890123);

    ASSERT_EQ(JetMove(sesid_, table_, JET_MoveNext, 0), JET_errSuccess);
    text = "old";
    EXPECT_TRUE(RetrieveColumnText(sesid_, table_, "Txt", text, 0, false));  // 0 bytes, not null
    EXPECT_EQ(text, "");
    value = -1;
    EXPECT_FALSE(RetrieveColumnInt64(sesid_, table_, "Num", value, 0, false));
    EXPECT_EQ(value, 0);

    ASSERT_EQ(JetMove(sesid_, table_, JET_MoveNext, 0), JET_errSuccess);
    EXPECT_TRUE(RetrieveColumnText(sesid_, table_, "Txt", text, 0, false));
    EXPECT_EQ(text, QString::fromUtf8("Grüße ✓"));
    EXPECT_TRUE(RetrieveColumnInt64(sesid_, table_, "Bin", value, 0, false));

    EXPECT_EQ(JetMove(sesid_, table_, JET_MoveNext, 0), JET_errNoCurrentRecord);
    // Without a current row a read is an error, not a zero.
    EXPECT_THROW(RetrieveColumnInt64(sesid_, table_, "Num", value, 0, false), EJetBlueSilentError);
    EXPECT_THROW(RetrieveColumnText(sesid_, table_, "Nope", text, 0, false), EJetBlueSilentError);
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

}  // namespace
}  // namespace vxtest
