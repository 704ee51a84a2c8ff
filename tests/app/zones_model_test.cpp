// The zone list and its three files, as the zone monitor finds them.
#include "app/zones_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "base/profile_ini_file.h"
#include "tests/support/sandbox.h"

using vx::app::TExceptionList;
using vx::app::TZoneList;

namespace {

class ZoneFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            QString::fromStdString(vxtest::Sandbox::current().makeDir("data")) + QLatin1Char('/');
        zoneFile = folder + QStringLiteral("VXWipezone.ini");
        fileList = folder + QStringLiteral("SecureFileWL.lst");
        appList = folder + QStringLiteral("SecureAppWL.lst");
        zones.SetFiles(zoneFile, fileList, appList);
    }

    TZoneList reloaded() const {
        TZoneList fresh;
        fresh.SetFiles(zoneFile, fileList, appList);
        fresh.Load();
        return fresh;
    }

    static QByteArray bytes(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QString folder, zoneFile, fileList, appList;
    TZoneList zones;
};

TEST_F(ZoneFilesTest, SectionsFollowTheListAndCloseUpAfterADelete) {
    ASSERT_TRUE(zones.AddZone("A", "/a", "*", 27));
    ASSERT_TRUE(zones.AddZone("B", "/b/", "*.doc", 26));
    ASSERT_TRUE(zones.AddZone("C", "/c", "*", 27));
    ASSERT_TRUE(zones.Save(zoneFile));
    EXPECT_EQ(vx::base::TProfileIniFile(zoneFile).ReadSections(), QStringList({"0", "1", "2"}));
    EXPECT_TRUE(bytes(zoneFile).contains("[1]\r\nDescription=B\r\nZone=/b/*.doc\r\nIdx=26\r\n"));

    ASSERT_TRUE(zones.DeleteZone(1));
    ASSERT_TRUE(zones.Save(zoneFile));
    QStringList descriptions, paths;
    QList<int> indexes;
    ASSERT_TRUE(TZoneList::ReadZoneFile(zoneFile, descriptions, paths, indexes));
    EXPECT_EQ(vx::base::TProfileIniFile(zoneFile).ReadSections(), QStringList({"0", "1"}));
    EXPECT_EQ(descriptions, QStringList({"A", "C"}));
    EXPECT_EQ(paths, QStringList({"/a/*", "/c/*"}));

    // No zones: no file, and reading one that is missing says so.
    ASSERT_TRUE(zones.DeleteZone(0) && zones.DeleteZone(0));
    ASSERT_TRUE(zones.Save(zoneFile));
    EXPECT_FALSE(QFileInfo::exists(zoneFile));
    EXPECT_FALSE(TZoneList::ReadZoneFile(zoneFile, descriptions, paths, indexes));
}

TEST_F(ZoneFilesTest, MissingIndexReadsAs27AndAnEmptyMaskEndsInASlash) {
    QFile out(zoneFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[zwei]\r\nDescription=Alt\r\nZone=/alt/*\r\n");
    out.close();
    ASSERT_TRUE(zones.Load());
    ASSERT_EQ(zones.Count(), 1);
    EXPECT_EQ(zones.Zones()[0].Idx, 27);

    ASSERT_TRUE(zones.AddZone("Alles", "/daten", "", 27));
    ASSERT_TRUE(zones.Save(zoneFile));
    const TZoneList back = reloaded();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Zones()[1].Zone, "/daten/");
    EXPECT_EQ(back.Zones()[1].Folder(), "/daten/");
    EXPECT_EQ(back.Zones()[1].Mask(), "");
}

TEST_F(ZoneFilesTest, MarkupInADescriptionNeitherChangesThePathNorTheFile) {
    const QString tricky = QStringLiteral("a</b>b \"middle\"> %2 <IMG src=\"idx:5\">");
    ASSERT_TRUE(zones.AddZone(tricky, "/safe", "*.tmp", 27));
    ASSERT_TRUE(zones.AddZone("Zwei\nZeilen", "/zwei", "*", 27));
    EXPECT_FALSE(zones.AddZone("Pfad", "/mit\nbruch", "*", 27));
    ASSERT_TRUE(zones.Save(zoneFile));

    const TZoneList back = reloaded();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Zones()[0].Description, tricky);
    EXPECT_EQ(back.Zones()[0].Zone, "/safe/*.tmp");
    EXPECT_EQ(back.Zones()[1].Description, "Zwei Zeilen");
    const QString line = TZoneList::DisplayLine(back.Zones()[0]);
    EXPECT_TRUE(line.startsWith("<b>a&lt;/b&gt;b &quot;middle&quot;&gt; %2"));
    EXPECT_TRUE(line.endsWith("<IMG src=\"idx:27\" align=\"middle\">/safe/*.tmp"));
}

TEST_F(ZoneFilesTest, TheSameZoneInAnyCaseIsAddedOnce) {
    EXPECT_TRUE(zones.AddZone("Akten", "/home/a/Akten", "*.doc", 27));
    EXPECT_FALSE(zones.AddZone("AKTEN", "/HOME/A/AKTEN/", "*.DOC", 27));
    EXPECT_TRUE(zones.AddZone("Andere", "/home/a/Akten", "*.doc", 27));
    EXPECT_TRUE(zones.AddZone("Akten", "/home/a/Akten", "*.doc", 26));
    EXPECT_EQ(zones.Count(), 3);
}

TEST_F(ZoneFilesTest, ExceptionEntriesAreCheckedBeforeTheyAreTaken) {
    const QString existing =
        QString::fromStdString(vxtest::Sandbox::current().writeFile("data/prog/Tool [x", "x"));
    struct Case {
        QString text;
        bool taken;
    } const cases[] = {
        {"*.tmp", true},  {"  *.bak  ", true}, {"[ab", false},   {"[ab]*.doc", true},
        {"[!a]x?", true}, {"[]", false},       {existing, true}, {"*.TMP", false},
        {"", false},      {"   ", false},      {"a\nb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zones.AddFileException(c.text), c.taken) << c.text.toStdString();
    EXPECT_EQ(zones.FileExceptions().Items,
              QStringList({"*.tmp", "*.bak", "[ab]*.doc", "[!a]x?", existing}));

    EXPECT_TRUE(zones.AddAppException(existing, "ignored"));  // the chosen file's name
    EXPECT_TRUE(zones.AddAppException(folder + "gone/app", "/usr/x/Teil"));  // missing: the text's
    EXPECT_FALSE(zones.AddAppException(QString(), "TEIL"));
    EXPECT_FALSE(zones.AddAppException(QString(), "/usr/bin/"));
    EXPECT_EQ(zones.AppExceptions().Items, QStringList({"Tool [x", "Teil"}));
}

TEST_F(ZoneFilesTest, ListsUseCrLfAndAnEmptiedListLosesItsFile) {
    ASSERT_TRUE(zones.AddFileException("*.tmp"));
    ASSERT_TRUE(zones.AddFileException("*.bak"));
    ASSERT_TRUE(zones.Save(zoneFile));
    EXPECT_EQ(bytes(fileList), QByteArray("*.tmp\r\n*.bak\r\n"));
    EXPECT_FALSE(QFileInfo::exists(appList));

    ASSERT_TRUE(TZoneList::DeleteException(zones.FileExceptions(), 0));
    ASSERT_TRUE(TZoneList::DeleteException(zones.FileExceptions(), 0));
    EXPECT_FALSE(TZoneList::DeleteException(zones.FileExceptions(), 0));
    ASSERT_TRUE(zones.Save(zoneFile));
    EXPECT_FALSE(QFileInfo::exists(fileList));
}

TEST_F(ZoneFilesTest, EncodingsAreKeptOrChosenSoThatTextReadsBack) {
    // Windows-1252 where it holds the text, UTF-8 with a mark where it does not.
    ASSERT_TRUE(zones.AddFileException(QStringLiteral("Müll*.tmp")));
    ASSERT_TRUE(zones.AddAppException(QString(), QStringLiteral("Prüfer€")));
    ASSERT_TRUE(zones.AddZone(QStringLiteral("Übersicht"), QStringLiteral("/Bücher"), "*", 27));
    ASSERT_TRUE(zones.Save(zoneFile));
    EXPECT_EQ(bytes(fileList), QByteArray("M\xFCll*.tmp\r\n"));
    EXPECT_EQ(bytes(appList), QByteArray("Pr\xFC"
                                         "fer\x80\r\n"));
    ASSERT_TRUE(zones.AddFileException(QStringLiteral("Ωmega*")));
    ASSERT_TRUE(zones.Save(zoneFile));
    EXPECT_TRUE(
        bytes(fileList).startsWith("\xEF\xBB\xBF"
                                   "M\xC3\xBCll"));

    TZoneList back = reloaded();
    EXPECT_EQ(back.FileExceptions().Items,
              QStringList({QStringLiteral("Müll*.tmp"), QStringLiteral("Ωmega*")}));
    EXPECT_EQ(back.AppExceptions().Items, QStringList({QStringLiteral("Prüfer€")}));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Zones()[0].Description, QStringLiteral("Übersicht"));
    EXPECT_EQ(back.Zones()[0].Zone, QStringLiteral("/Bücher/*"));

    // A list read with a byte-order mark keeps it, whatever it holds.
    const QByteArray utf16(
        "\xFF\xFE"
        "a\0*\0\r\0\n\0",
        10);
    QFile out(appList);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(utf16);
    out.close();
    back = reloaded();
    ASSERT_EQ(back.AppExceptions().Items, QStringList({"a*"}));
    ASSERT_TRUE(back.AddAppException(QString(), "b"));
    ASSERT_TRUE(back.Save(zoneFile));
    EXPECT_EQ(bytes(appList), QByteArray("\xFF\xFE"
                                         "a\0*\0\r\0\n\0b\0\r\0\n\0",
                                         16));
}

TEST_F(ZoneFilesTest, AFileIsReplacedWholeNeverRewrittenWhereItStands) {
    ASSERT_TRUE(zones.AddZone("Erst", "/erst", "*", 27));
    ASSERT_TRUE(zones.Save(zoneFile));
    // A second name of the old file shows what a reader that opened it before the save still has.
    const QString oldCopy = folder + QStringLiteral("old.ini");
    ASSERT_EQ(
        ::link(QFile::encodeName(zoneFile).constData(), QFile::encodeName(oldCopy).constData()), 0);
    ASSERT_TRUE(zones.AddZone("Dann", "/dann", "*", 27));
    ASSERT_TRUE(zones.Save(zoneFile));
    EXPECT_FALSE(bytes(oldCopy).contains("Dann"));
    EXPECT_TRUE(bytes(zoneFile).contains("Dann"));
}

TEST_F(ZoneFilesTest, AFileThatCannotBeWrittenIsReportedAndTheOthersAreStillWritten) {
    ASSERT_TRUE(zones.AddZone("Z", "/z", "*", 27));
    ASSERT_TRUE(zones.AddFileException("*.tmp"));
    const QString blocked =
        QString::fromStdString(vxtest::Sandbox::current().writeFile("data/plain", "x"));
    QString error;
    EXPECT_FALSE(zones.Save(blocked + QStringLiteral("/VXWipezone.ini"), &error));
    EXPECT_TRUE(error.contains("VXWipezone.ini"));
    EXPECT_TRUE(QFileInfo::exists(fileList));
}

}  // namespace
