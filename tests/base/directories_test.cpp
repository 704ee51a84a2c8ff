#include "base/directories.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/shell_folders.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

TEST(UDirectories, CmdLineSwitchIsADashOrSlashAndExactlyTheSwitch) {
    struct {
        QString arg;
        bool ignoreCase;
        bool expected;
    } cases[] = {{"/s", true, true},   {"-S", true, true},    {"/S", true, true},
                 {"s", true, false},   {"/sx", true, false},  {"--s", true, false},
                 {"-", true, false},   {"-S", false, false},  {"-s", false, true},
                 {"/home/anna/s", true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(HasCmdLineSwitch(QStringList{"erstes", c.arg}, "s", c.ignoreCase), c.expected)
            << c.arg.toStdString() << " ignoreCase=" << c.ignoreCase;
    EXPECT_FALSE(HasCmdLineSwitch(QStringList{}, "s", true));
    EXPECT_FALSE(HasCmdLineSwitch("vx-never-given", true)) << "the test program's own arguments";
}

TEST(UDirectories, DataFolderBelowApplicationDataIsCreated) {
    const auto& box = vxtest::Sandbox::current();
    QString appData = QString::fromStdString(box.dataHome());
    EXPECT_EQ(GetAppDataPath(), appData);
    EXPECT_EQ(GetSpecialFolderPath(0x99), "") << "unknown id";
    EXPECT_EQ(GetSpecialFolderPath(vx::platform::CSIDL_DRIVES), "") << "no file-system path";

    QString program = QString::fromStdString(box.makeDir("prog")) + "/Quarantine";
    EXPECT_EQ(GetAppDataSubFolder(program, "VXQuillmark"), appData + "/VXQuillmark/");
    EXPECT_TRUE(QFileInfo(appData + "/VXQuillmark").isDir());
    EXPECT_EQ(GetAppDataSubFolder(program, ""), appData + "/") << "empty sub folder: the base";
    EXPECT_EQ(GetExeFolder(program), QString::fromStdString(box.tmpDir()) + "/prog/");
}

TEST(UDirectories, DataFolderIsTheMainProgramsAlsoOnAFreshAccount) {
    const auto& box = vxtest::Sandbox::current();
    // The data folder not made yet: made now, as the main program makes it, so that the small
    // programs find its settings where it keeps them.
    setenv("XDG_DATA_HOME", (box.tmpDir() + "/neu").c_str(), 1);  // restored by the sandbox
    QString progDir = QString::fromStdString(box.makeDir("prog"));
    QString folder = GetAppDataSubFolder(progDir + "/Clickwarden", "VXQuillmark");
    EXPECT_EQ(folder, GetUserDataFolder(progDir + "/Quillmark", "VXQuillmark"));
    EXPECT_EQ(folder, QString::fromStdString(box.tmpDir()) + "/neu/VXQuillmark/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(UDirectories, ApplicationDataThatCannotBeMadeIsReportedNotReplacedByTheProgramFolder) {
    const auto& box = vxtest::Sandbox::current();
    QString blocker = QString::fromStdString(box.writeFile("datei", "x"));
    setenv("XDG_DATA_HOME", (blocker + "/daten").toUtf8().constData(), 1);
    QString progDir = QString::fromStdString(box.makeDir("prog"));
    EXPECT_THROW(GetAppDataSubFolder(progDir + "/Clickwarden", "VXQuillmark"), EUserDataFolderError);
    EXPECT_FALSE(QFileInfo::exists(progDir + "/VXQuillmark"));
}

TEST(UDirectories, AFolderThatCannotBeMadeRaisesTheGermanMessageWithTheFullPath) {
    const auto& box = vxtest::Sandbox::current();
    // a file where a folder would have to be: no rights help here, not even root's
    QString blocker = QString::fromStdString(box.writeFile("datei", "x"));
    setenv("XDG_DATA_HOME", (blocker + "/daten").toUtf8().constData(), 1);
    try {
        GetAppDataSubFolder(blocker + "/Quarantine", "VXQuillmark");
        FAIL() << "no error raised";
    } catch (const EUserDataFolderError& e) {
        EXPECT_EQ(e.text(), QString::fromUtf8("Beenden Sie bitte die Anwendung. Sie benötigen "
                                              "Schreibrechte im Verzeichnis: ") +
                                blocker + "/daten/VXQuillmark/");
    }
}
