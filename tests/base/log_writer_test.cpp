#include "base/log_writer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <sys/stat.h>

#include "base/in_out_error.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::base;

namespace {

class LogWriter : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        path = vxtest::Sandbox::current().tmpDir() + "/VXShredder.log";
        log.SetLogName(QString::fromStdString(path));
        log.SetClock([] { return EncodeDateTime(2026, 12, 16, 14, 20, 56, 0); });
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::string path;
    TLogit log;
};

}  // namespace

TEST_F(LogWriter, ActivationNeedsAName) {
    TLogit unnamed;
    try {
        unnamed.SetActive(true);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Log name not set");
    }
    EXPECT_FALSE(unnamed.Active());
}

TEST_F(LogWriter, StartsAfreshOrContinues) {
    struct Case {
        bool existing;
        bool append;
        const char* expected;
    };
    const Case cases[] = {
        {true, false, "neu\r\n"},
        {true, true, "alt\r\nneu\r\n"},
        {false, true, "neu\r\n"},
        {false, false, "neu\r\n"},
    };
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        if (c.existing) vxtest::Sandbox::current().writeFile("VXShredder.log", "alt\r\n");
        TLogit writer;
        writer.SetLogName(QString::fromStdString(path));
        writer.SetAppendToLog(c.append);
        writer.SetActive(true);
        EXPECT_TRUE(writer.Active());
        writer.WriteLogln("neu");
        EXPECT_EQ(vxtest::readFile(path), c.expected) << c.existing << c.append;
    }
}

TEST_F(LogWriter, LinesWithAndWithoutStamp) {
    log.SetActive(true);
    log.WriteLogln("ohne");
    log.SetDateTimeStamp(true);
    log.WriteLogln("Freispeicher gelöscht");
    log.WriteLogln("");
    log.WriteMsg(&log, "zwei\r\nZeilen");
    EXPECT_EQ(vxtest::readFile(path),
              "ohne\r\n"
              "16.12.26 14:20:56   Freispeicher gel\xC3\xB6scht\r\n"
              "16.12.26 14:20:56   \r\n"
              "16.12.26 14:20:56   zwei\r\nZeilen\r\n");
}

TEST_F(LogWriter, StampFollowsLocaleSeparators) {
    const TDateTime moment = EncodeDateTime(2009, 3, 4, 5, 6, 7, 0);
    EXPECT_EQ(TLogit::FormatStamp(moment), "04.03.09 05:06:07");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TLogit::FormatStamp(moment), "04/03/09 05:06:07");
}

TEST_F(LogWriter, InactiveWritesAreDropped) {
    log.WriteLogln("vor dem Start");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    log.SetActive(true);
    log.WriteLogln("eins");
    log.SetActive(false);
    log.WriteLogln("verworfen");
    EXPECT_EQ(vxtest::readFile(path), "eins\r\n");
}

TEST_F(LogWriter, TextIsUtf8AndPrivate) {
    log.SetActive(true);
    // Also what no 8-bit code page holds: a Cyrillic file name.
    log.WriteLogln(QString::fromUtf8("Größe 5 € – „x“ Файл.txt"));
    EXPECT_EQ(vxtest::readFile(path), "Größe 5 € – „x“ Файл.txt\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(LogWriter, ManyLinesArriveWhole) {
    log.SetSyncIntervalMs(1000);
    log.SetActive(true);
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        log.WriteLogln(QString::number(i));
        expected += std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(vxtest::readFile(path), expected);
    log.SyncNow();
}

TEST_F(LogWriter, FailuresRaiseInOutErrors) {
    TLogit missingFolder;
    missingFolder.SetLogName(QString::fromStdString(vxtest::Sandbox::current().tmpDir() +
                                                    "/fehlt/VXShredder.log"));
    EXPECT_THROW(missingFolder.SetActive(true), EInOutError);
    EXPECT_FALSE(missingFolder.Active());

    // A full disk: the write reports it instead of losing the line silently.
    TLogit full;
    full.SetLogName("/dev/full");
    full.SetActive(true);
    EXPECT_THROW(full.WriteLogln("x"), EInOutError);
}

TEST_F(LogWriter, OwnerDestroysIt) {
    auto* owner = new QObject;
    auto* writer = new TLogit(owner);
    writer->SetLogName(QString::fromStdString(path));
    writer->SetActive(true);
    writer->WriteLogln("bis zum Ende");
    delete owner;
    EXPECT_EQ(vxtest::readFile(path), "bis zum Ende\r\n");
}

// With an event loop, lines that come fast share one sync, which the loop runs soon after.
TEST_F(LogWriter, FastLinesShareADeferredSync) {
    int argc = 1;
    char name[] = "log_writer_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    log.SetSyncIntervalMs(500);
    log.SetActive(true);
    log.WriteLogln("eins");
    log.WriteLogln("zwei");
    EXPECT_TRUE(log.SyncPending());
    EXPECT_EQ(vxtest::readFile(path), "eins\r\nzwei\r\n");  // in the file before any sync
    QElapsedTimer waited;
    waited.start();
    while (log.SyncPending() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_FALSE(log.SyncPending());
}

// An elevated run of the main program starts the log afresh in the user's data folder: a file it
// creates there is the user's, or the next ordinary start could not open its own log.
TEST_F(LogWriter, AnElevatedRunLeavesTheNewLogToTheUser) {
    VX_SKIP_UNLESS_ROOT();
    vxtest::ScopedEnv invoking("VELLUMTREX_INVOKING_UID", "4321");
    log.SetActive(true);
    log.WriteLogln("elevated");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
