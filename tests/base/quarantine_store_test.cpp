// The quarantine store as the duplicate finder writes it and the viewer reads it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <vector>

#include "base/quarantine_store.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

QString put(const std::string& rel, const std::string& content) {
    return QString::fromStdString(vxtest::Sandbox::current().writeFile(rel, content));
}

struct Recorder {
    std::vector<std::tuple<QString, int, bool>> log;
    QDateTime clock = QDateTime(QDate(2024, 3, 9), QTime(7, 5, 42, 345));
    QuarantineHooks hooks() {
        QuarantineHooks h;
        h.AddLogEntryEx = [this](const QString& t, int image, bool stamp) { log.emplace_back(t, image, stamp); };
        h.Now = [this] { return clock; };
        h.WaitUntil = [this](const QDateTime& until) { clock = until; };
        return h;
    }
};

class Quarantine : public ::testing::Test {
  protected:
    QString root = QString::fromStdString(vxtest::Sandbox::current().makeDir("DFQuarantine"));
    std::atomic<bool> cancel{true};  // the writer clears it
    Recorder rec;
};

TEST_F(Quarantine, CopiesFromTheLastFileAndIndexesThemInThatOrder) {
    QStringList files = {put("src/a", "AAA"), put("src/b", "BB"), put("src/Müll/Ä ö.txt", "umlaut")};
    const QStringList given = files;
    const QString session = WriteQuarantineSession(files, root, cancel, rec.hooks());
    EXPECT_EQ(session, root + "/09-03-2024  07_05_42/");
    EXPECT_EQ(files, given);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(session).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::vector<QuarantineEntry> entries;
    ASSERT_TRUE(ReadQuarantineIndex(session, entries));
    ASSERT_EQ(entries.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(entries[k].NewName, QString::number(2 - k));
        EXPECT_EQ(entries[k].OriginalName, given[2 - k]);  // the umlaut path too
        EXPECT_EQ(vxtest::readFile(QFile::encodeName(entries[k].CopyPath).toStdString()),
                  vxtest::readFile(QFile::encodeName(given[2 - k]).toStdString()));
    }
    ASSERT_EQ(rec.log.size(), 3u);
    EXPECT_EQ(rec.log[0], std::make_tuple("Quarantäne: Sichere " + given[2], 13, false));
    EXPECT_FALSE(cancel);
}

TEST(QuarantineNames, Base64LinesBreakAfter76Characters) {
    const QString p57 = "/" + QString(56, 'a');
    const QString p58 = "/" + QString(57, 'a');
    const QByteArray e57 = EncodeQuarantineName(p57), e58 = EncodeQuarantineName(p58);
    EXPECT_EQ(e57.size(), 78);
    EXPECT_TRUE(e57.endsWith("\r\n"));
    EXPECT_EQ(e58.indexOf("\r\n"), 76);
    EXPECT_EQ(e58.size(), 76 + 2 + 4);
    EXPECT_EQ(DecodeQuarantineName(QString::fromLatin1(e58)), p58);
    // Readers skip everything outside the alphabet.
    EXPECT_EQ(DecodeQuarantineName(" L2Fi\r\nL8O8!"), "/ab/ü");
    EXPECT_EQ(QuarantineSessionName(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 1))).size(), 20);
}

TEST_F(Quarantine, AFailedCopyIsLoggedAndLeftOffTheList) {
    QStringList files = {put("src/a", "A"), root + "/../src/missing", put("src/c", "C")};
    const QString session = WriteQuarantineSession(files, root, cancel, rec.hooks());
    EXPECT_EQ(files.size(), 2);
    EXPECT_FALSE(files.contains(root + "/../src/missing"));
    std::vector<QuarantineEntry> entries;
    ASSERT_TRUE(ReadQuarantineIndex(session, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].NewName, "0");
    EXPECT_FALSE(QFile::exists(session + "1.bin"));
    EXPECT_EQ(rec.log[1], std::make_tuple("Duplikat Finder: Fehler - Kann Sicherung nicht anlegen " +
                                              root + "/../src/missing",
                                          12, true));
}

TEST_F(Quarantine, ASecondSessionInTheSameSecondTakesTheNext) {
    QStringList first = {put("src/a", "first")};
    const QString one = WriteQuarantineSession(first, root, cancel, rec.hooks());
    rec.clock = rec.clock.addMSecs(300);  // still 07:05:42
    QStringList second = {put("src/b", "second")};
    const QString two = WriteQuarantineSession(second, root, cancel, rec.hooks());
    EXPECT_EQ(two, root + "/09-03-2024  07_05_43/");
    EXPECT_EQ(vxtest::readFile(QFile::encodeName(one + "0.bin").toStdString()), "first");
    EXPECT_EQ(vxtest::readFile(QFile::encodeName(two + "0.bin").toStdString()), "second");
}

TEST_F(Quarantine, AMissingRootRaisesBeforeAnyCopy) {
    QStringList files = {put("src/a", "A")};
    const QString missing = root + "/not-there";
    EXPECT_THROW(WriteQuarantineSession(files, missing, cancel, rec.hooks()), EQuarantineError);
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_TRUE(rec.log.empty());
    // A link standing for the root is not followed.
    ASSERT_EQ(symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + "-link").constData()), 0);
    EXPECT_THROW(WriteQuarantineSession(files, root + "-link", cancel, rec.hooks()), EQuarantineError);
    EXPECT_TRUE(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(Quarantine, CancelKeepsTheFilesNotReachedAndIndexesTheCopies) {
    QStringList files = {put("src/a", "A"), put("src/b", "B"), put("src/c", "C")};
    QuarantineHooks hooks = rec.hooks();
    hooks.AddLogEntryEx = [&](const QString&, int, bool) { cancel = true; };
    const QString session = WriteQuarantineSession(files, root, cancel, hooks);
    EXPECT_EQ(files.size(), 3);
    std::vector<QuarantineEntry> entries;
    ASSERT_TRUE(ReadQuarantineIndex(session, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].NewName, "2");
}

}  // namespace

// The copy fits on the quarantine's volume but the index does not: the copy is taken back, its
// bytes are nowhere on the medium, the session folder is gone and the original stays.
TEST_F(Quarantine, ACopyWithoutItsIndexIsTakenBackFromTheMedium) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 8 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = "VXQUARANTAENE-KOPIE-7319-";
    std::string content;
    while (content.size() < 64 * 1024) content += marker;
    content.resize(64 * 1024);
    const QString original = put("daten/bild.jpg", content);

    // Full but for one block for the session folder; the copy's room is made just before it.
    struct statvfs fs {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &fs), 0);
    const std::string fillerPath = image.mountPoint() + "/filler";
    const int filler = open(fillerPath.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(filler, 0);
    const std::string block(fs.f_bsize, 'f');
    while (write(filler, block.data(), block.size()) == ssize_t(block.size())) {}
    fsync(filler);
    off_t size = lseek(filler, 0, SEEK_END) / off_t(fs.f_bsize) * off_t(fs.f_bsize);
    size -= off_t(fs.f_bsize);
    ASSERT_EQ(ftruncate(filler, size), 0);
    fsync(filler);

    QuarantineHooks hooks = rec.hooks();
    hooks.SetCurrentActionInfo = [&](const QString&) {
        size -= off_t(content.size());
        ftruncate(filler, size);
        fsync(filler);
    };
    // Once the copy is in, the volume is filled to the last byte again, however the file system
    // counts what the truncation gave back: the index finds no room.
    const auto logged = hooks.AddLogEntryEx;
    hooks.AddLogEntryEx = [&](const QString& text, int image, bool error) {
        if (logged) logged(text, image, error);
        for (size_t chunk : {size_t(fs.f_bsize), size_t(1)})
            while (write(filler, block.data(), chunk) == ssize_t(chunk)) {}
        fsync(filler);
    };
    QStringList files{original};
    const QString root = QString::fromStdString(image.mountPoint());
    try {
        WriteQuarantineSession(files, root, cancel, hooks);
        ADD_FAILURE() << "the index fit after all";
    } catch (const EQuarantineError& error) {
        EXPECT_TRUE(error.text().contains(QStringLiteral("Overview.xml"))) << error.text().toStdString();
    }
    close(filler);
    EXPECT_TRUE(files.isEmpty()) << "nothing may be removed";
    EXPECT_EQ(vxtest::readFile(original.toStdString()), content);
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"lost+found"});
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}
