// Start of the main program: switches, portable marker, data folders and start flags, single
// instance with the hand-over to the running program, and the end that saves once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "regscan/registry_cleaner_page.h"
#include "app/pages/settings_page.h"
#include "app/start_switches.h"
#include "base/mail_slot.h"
#include "base/profile_ini_file.h"
#include "base/quillmark_global_vars.h"
#include "base/register_vellumtrex_app.h"
#include "base/registry.h"
#include "base/task_types.h"
#include "platform/ipc_mailslot.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_program.h"
#include "platform/ipc_queue.h"
#include "frame_fixture.h"
#include "tests/support/other_user.h"

using namespace vx::app;
using vx::base::TProfileIniFile;

TEST(StartSwitches, OnlyTheFirstArgumentDecides) {
    const struct {
        QStringList args;
        bool show, zones;
    } cases[] = {
        {{}, true, false},
        {{"-hide"}, false, false},
        {{" -HIDE "}, false, false},
        {{"-Hide", "-SEC"}, false, false},
        {{"-sec"}, true, true},
        {{"-SEC"}, true, true},
        {{" -SEC"}, true, false},
        {{"-x", "-SEC"}, true, false},
        {{"-hidden"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join('|').toStdString());
        const TStartSwitches s = ParseStartSwitches(c.args);
        EXPECT_EQ(s.ShowWindow, c.show);
        EXPECT_EQ(s.DoShowZones, c.zones);
    }
    const TStartSwitches elev = ParseStartSwitches({"-SEC", "/ELEV=drvs"});
    EXPECT_TRUE(elev.HasElevAction);
    EXPECT_EQ(elev.ElevAction, "drvs");
}

TEST(PortableMarker, OnlyAFileEndingWithTheMarkerIsPortable) {
    const auto& box = vxtest::Sandbox::current();
    const QString missing = QString::fromStdString(box.tmpDir() + "/missing");
    const QString tiny = QString::fromStdString(box.writeFile("tiny", "ab"));
    const QString plain = QString::fromStdString(box.writeFile("plain", "program file"));
    const QString marked = QString::fromStdString(box.writeFile("marked", "program file"));
    ASSERT_TRUE(AppendPortableMarker(marked));
    EXPECT_FALSE(IsPortableCopy(missing));
    EXPECT_FALSE(IsPortableCopy(tiny));
    EXPECT_FALSE(IsPortableCopy(plain));
    EXPECT_TRUE(IsPortableCopy(marked));
    const std::string bytes = vxtest::readFile(marked.toStdString());
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\xAC\xC2\x42\x00", 4));
}

using ProgramStart = FrameTest;

TEST_F(ProgramStart, InstalledCopyKeepsItsFilesInTheUserDataFolderAndMarksFirstStart) {
    const QString dataFolder =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/";
    {
        auto frame = start({"-HIDE"});
        ASSERT_TRUE(frame->FInitialized);
        EXPECT_FALSE(frame->isVisible()) << "-HIDE";
        EXPECT_EQ(frame->Folders().DataFolder, dataFolder);
        EXPECT_EQ(frame->Folders().UserDataFolder, dataFolder);
        EXPECT_EQ(frame->FIniName, dataFolder + "Rirozere.ini");
        EXPECT_TRUE(frame->FbFirstStart);
        EXPECT_FALSE(frame->FbVersionFirstStart) << "a first start shows the wizard, not the notice";
        TProfileIniFile ini(frame->FIniName);
        EXPECT_EQ(ini.ReadString("Access", "Crash", ""), "1") << "True while the session runs";
        EXPECT_TRUE(ini.ValueExists("ACCESS", "Lastaccess"));
        EXPECT_TRUE(ini.SectionExists("Custom Scan")) << "first-start scan defaults";
    }
    TProfileIniFile ini(dataFolder + "Rirozere.ini");
    EXPECT_EQ(ini.ReadString("Access", "First", ""), "0");
    EXPECT_EQ(ini.ReadString("Access", "Crash", ""), "0");
    EXPECT_TRUE(QFileInfo::exists(dataFolder + "RegBackup.xml"));

    vx::base::TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumtrex\\Quillmark", false));
    EXPECT_EQ(reg.ReadString("RootDir"), QFileInfo(programFile).absolutePath() + "/");

    vx::base::TVellumtrexRegisterer apps;
    EXPECT_EQ(apps.GetInfoForApplication("VXSHR8", vx::base::itAppname, vx::base::itMutex),
              "VXSH3001");
    EXPECT_EQ(apps.GetInfoForApplication("VXSHR8", vx::base::itAppname, vx::base::itLocation),
              programFile);

    auto again = start({"-HIDE"});
    EXPECT_FALSE(again->FbFirstStart);
    EXPECT_TRUE(again->FbVersionFirstStart) << "this version's notice is still ahead";
}

TEST_F(ProgramStart, PortableCopyKeepsItsSettingsBesideTheProgramAndSwitchesPagesOff) {
    ASSERT_TRUE(AppendPortableMarker(programFile));
    const QString programFolder = QFileInfo(programFile).absolutePath() + "/";
    {
        auto frame = start({"-HIDE"});
        ASSERT_TRUE(frame->FInitialized);
        EXPECT_TRUE(frame->IsPortable());
        EXPECT_EQ(frame->Folders().DataFolder, programFolder);
        EXPECT_EQ(frame->Folders().UserDataFolder,
                  QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXRoamkit8/");
        EXPECT_TRUE(frame->windowTitle().contains("USB-Version"));
        for (int page : {pgSecureZones, pgMobileUsage, pgTaskPlaner}) {
            EXPECT_FALSE(frame->PageEnabled(page)) << page;
            EXPECT_EQ(frame->Page(page)->Tag(), 2) << page;
        }
    }
    TProfileIniFile ini(programFolder + "Rirozere.ini");
    EXPECT_EQ(ini.ReadString("Access", "First", ""), "0");
    EXPECT_FALSE(ini.SectionExists("Layout"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(vxtest::Sandbox::current().dataHome()) +
                                   "/VXQuillmark/Rirozere.ini"));
    vx::base::TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.OpenKey("\\Software\\Vellumtrex\\Quillmark", false) &&
                 reg.ValueExists("RootDir"))
        << "installed companions must not start the main program from a removable drive";
    vx::base::TVellumtrexRegisterer apps;
    EXPECT_TRUE(apps.GetInfoForApplication("VXSHR8", vx::base::itAppname, vx::base::itMutex).isEmpty())
        << "the portable copy is not in the application list";
}

TEST_F(ProgramStart, ZonesSwitchOpensTheZonesPageAfterTheFirstShowOnly) {
    auto frame = start({"-sec"});
    ASSERT_TRUE(frame->isVisible());
    EXPECT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
    EXPECT_EQ(frame->ActivePageIndex(), pgSecureZones);

    frame->hide();
    frame->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->FCheckElevationCount, 1) << "a second show posts nothing";
}

TEST_F(ProgramStart, ElevationActionWinsOverTheZonesSwitch) {
    auto frame = start({"-SEC", "-elev=drvs"});
    EXPECT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
    EXPECT_EQ(frame->ActivePageIndex(), pgDiskAndPartition);
}

TEST_F(ProgramStart, DeInitializeTwiceSavesOnce) {
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    frame->DeInitialize();
    frame->DeInitialize();
    frame->WMQueryEndSession();
    EXPECT_EQ(frame->FSaveCount, 1);
    EXPECT_TRUE(frame->FDeInitErrors.isEmpty()) << frame->FDeInitErrors.join('\n').toStdString();
    EXPECT_EQ(frame->SettingsFile(), nullptr);
    frame.reset();  // the destruction finds the work done
}

TEST_F(ProgramStart, AnEndBeforeTheSettingsWereReadKeepsTheStoredSettings) {
    const QString dataFolder =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/";
    vxtest::Sandbox::current().writeFile(
        dataFolder.toStdString() + "Rirozere.ini",
        "[Settings]\r\nStyle=Coral\r\n[General]\r\nRoundsFile=4\r\n[Access]\r\nFirst=0\r\n");
    ASSERT_TRUE(QFileInfo::exists(dataFolder + "Rirozere.ini"));

    TfmMain frame;
    frame.SetProgramFile(programFile);
    ASSERT_TRUE(frame.InitInstanceAndFiles());  // the start stops here, before the settings
    frame.DeInitialize();
    EXPECT_EQ(frame.FSaveCount, 0);

    TProfileIniFile ini(dataFolder + "Rirozere.ini");
    EXPECT_EQ(ini.ReadString("Settings", "Style", ""), "Coral");
    EXPECT_EQ(ini.ReadInteger("General", "RoundsFile", 0), 4);
    EXPECT_FALSE(ini.SectionExists("Layout")) << "no window defaults written over the file";
    EXPECT_EQ(ini.ReadString("Access", "Crash", ""), "0");
}

TEST_F(ProgramStart, AStartThatNeverReadItsStartFlagsDoesNotOverwriteThem) {
    // Another program holds the file's lock while we start: the first start-flag write gives up
    // and the start ends before [Boot] PreBoot was read. The end must not write the unread
    // default over the stored value.
    const QString ini =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/Rirozere.ini";
    vxtest::Sandbox::current().writeFile(ini.toStdString(),
                                         "[Boot]\r\nPreBoot=1\r\n[Access]\r\nFirst=0\r\n");
    QLockFile other(ini + ".lock");
    ASSERT_TRUE(other.tryLock(0));
    TProfileIniFile::SetLockTimeout(200);
    {
        TfmMain frame;
        frame.SetProgramFile(programFile);
        EXPECT_THROW(frame.InitInstanceAndFiles(), vx::base::EIniFileException);
        other.unlock();
        TProfileIniFile::SetLockTimeout(15000);
        frame.DeInitialize();
    }
    EXPECT_EQ(TProfileIniFile(ini).ReadString("Boot", "PreBoot", ""), "1");
}

TEST_F(ProgramStart, ASecondStartHandsOverAndEnds) {
    auto first = start({"-HIDE"});
    ASSERT_TRUE(first->FInitialized);
    auto second = start({"-HIDE"});
    EXPECT_TRUE(second->Terminating());
    EXPECT_FALSE(second->FInitialized);
    EXPECT_EQ(second->SettingsFile(), nullptr) << "the second start opens no file";
    EXPECT_TRUE(waitFor([&] { return first->FToFrontCount == 1; }));
    EXPECT_TRUE(first->isVisible()) << "the hidden window comes back";
    second.reset();
    EXPECT_EQ(first->FSaveCount, 0);
}

TEST_F(ProgramStart, OnlyTofrontFromThisUserAndComputerCounts) {
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    vx::base::TALMailSlot me;
    const QString computer = me.Computer(), user = me.UserName();
    frame->receiverNewMessage(nullptr, computer, "someoneelse", "tofront\r\n");
    frame->receiverNewMessage(nullptr, "OTHERPC", user, "tofront\r\n");
    frame->receiverNewMessage(nullptr, computer, user, "TOFRONT\r\n");
    frame->receiverNewMessage(nullptr, computer, user, "close\r\n");
    EXPECT_EQ(frame->FToFrontCount, 0);
    frame->receiverNewMessage(nullptr, computer, user, "tofront please\r\n");
    EXPECT_EQ(frame->FToFrontCount, 1);
}

TEST_F(ProgramStart, TwoRealProgramsTheSecondBringsTheFirstToTheFront) {
    QProcess first;
    first.setProcessChannelMode(QProcess::SeparateChannels);
    first.start(VX_INSTANCE_HELPER, {programFile});
    ASSERT_TRUE(first.waitForReadyRead(20000)) << first.readAllStandardError().toStdString();
    ASSERT_EQ(first.readLine().trimmed(), "READY");

    QProcess second;
    startOffscreen(second, VX_QUILLMARK, {"-HIDE"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(first.waitForFinished(25000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_TRUE(first.readAll().contains("TOFRONT"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(VX_QUILLMARK).absolutePath() + "/Rirozere.ini"));
}

TEST_F(ProgramStart, TaskQueueAcceptsRecordsUntilTheEnd) {
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FTaskQueueChanelInitialized);
    vx::base::TShredderTask task{};
    task.SetKommando("Freispeicher | /");
    char answer = 0;
    ASSERT_TRUE(vx::platform::sendIpcMessage(TaskQueueName.toStdString(), &task, sizeof task,
                                             &answer, 0, 5000));
    EXPECT_EQ(frame->WaitingTaskCount(), 1u);
    EXPECT_FALSE(vx::platform::sendIpcMessage(TaskQueueName.toStdString(), &task, 10, &answer, 0,
                                              5000))
        << "a record of another size is refused";

    frame->DeInitialize();
    EXPECT_EQ(frame->WaitingTaskCount(), 0u) << "waiting records are dropped unexecuted";
    EXPECT_FALSE(vx::platform::sendIpcMessage(TaskQueueName.toStdString(), &task, sizeof task,
                                              &answer, 0, 1000));
}

TEST_F(ProgramStart, TheEndOfTheSessionSavesBeforeTheProgramEnds) {
    const QString ini =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/Rirozere.ini";
    QProcess program;
    startOffscreen(program, VX_QUILLMARK, {"-HIDE"});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] {
        return TProfileIniFile(ini).ReadString("Access", "Crash", "") == "1" &&
               vx::platform::namedMutexExists(MutexName.toStdString());
    }, 20000));
    program.terminate();  // SIGTERM, as a logout sends it
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    TProfileIniFile file(ini);
    EXPECT_EQ(file.ReadString("Access", "Crash", ""), "0");
    EXPECT_EQ(file.ReadString("Access", "First", ""), "0");
    EXPECT_TRUE(file.ValueExists("General", "RoundsFile")) << "the settings were saved";
    EXPECT_FALSE(vx::platform::namedMutexExists(MutexName.toStdString()));
}

TEST_F(ProgramStart, TheZoneMonitorsEditMessageOpensTheZonesPageOfAHiddenWindow) {
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    ASSERT_FALSE(frame->isVisible());
    // As the zone monitor broadcasts it to every program of the suite.
    ASSERT_GE(vx::platform::broadcastRegisteredMessage("WM_SECURE_ZONES_EDIT"), 1);
    EXPECT_TRUE(waitFor([&] { return frame->ActivePageIndex() == pgSecureZones; }));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->AppMessageHook("WM_SCHEDULER_CHANGED")) << "other messages are not ours";
}

TEST_F(ProgramStart, OtherProgramsFindTheWindowByItsTitle) {
    auto frame = start({"-HIDE"});
    vx::platform::ProgramInfo info;
    ASSERT_TRUE(vx::platform::queryProgram(getpid(), info));
    bool found = false;
    for (const auto& window : info.windows)
        if (QString::fromStdString(window.title) == frame->windowTitle()) found = true;
    EXPECT_TRUE(found);
}

TEST_F(ProgramStart, ASettingsFileThatCannotBeWrittenEndsTheStartWithTheWriteError) {
    const QString dataFolder =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/";
    ASSERT_TRUE(QDir().mkpath(dataFolder + "Rirozere.ini"));  // a folder where the file belongs
    auto frame = start();
    EXPECT_FALSE(frame->FInitialized);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].endsWith("kann nicht geschrieben werden")) << messages[0].toStdString();
    frame.reset();  // the end writes nothing and does not fail
}

TEST_F(ProgramStart, OneFailingSaveStepDoesNotSkipTheOthers) {
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    // The registry backup cannot be written: a folder stands where the file goes.
    QFile::remove(frame->Folders().UserDataFolder + "RegBackup.xml");
    ASSERT_TRUE(QDir().mkpath(frame->Folders().UserDataFolder + "RegBackup.xml/x"));
    const QString ini = frame->FIniName;
    frame->DeInitialize();
    EXPECT_EQ(frame->FDeInitErrors.size(), 1) << frame->FDeInitErrors.join('\n').toStdString();
    EXPECT_EQ(frame->FSaveCount, 1);
    TProfileIniFile file(ini);
    EXPECT_EQ(file.ReadString("Access", "First", ""), "0");
    EXPECT_TRUE(file.ValueExists("General", "RoundsFile"));
}

TEST_F(ProgramStart, WindowPlacementFromTheSettings) {
    const QString ini =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/Rirozere.ini";
    const struct {
        const char* layout;
        int width, height;
        bool centred;
    } cases[] = {
        {"", 800, 640, true},
        {"MainW=1000\r\nMainH=700\r\n", 800, 640, true},  // size without position
        {"MainW=900\r\nMainH=700\r\nLeft=30000\r\nTop=30000\r\n", 900, 700, true},  // gone monitor
        {"MainW=900\r\nMainH=700\r\nLeft=5\r\nTop=7\r\n", 900, 700, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        vxtest::Sandbox::current().writeFile(ini.toStdString(),
                                             std::string("[Layout]\r\n") + c.layout);
        auto frame = start({"-HIDE"});
        ASSERT_TRUE(frame->FInitialized);
        EXPECT_EQ(frame->width(), c.width);
        EXPECT_EQ(frame->height(), c.height);
        if (!c.centred) {
            EXPECT_EQ(frame->x(), 5);
            EXPECT_EQ(frame->y(), 7);
        } else {
            EXPECT_LT(frame->x(), 30000);
        }
        frame.reset();
        if (!c.centred) {
            EXPECT_EQ(TProfileIniFile(ini).ReadInteger("Layout", "Left", -1), 5);
        }
    }
}

TEST_F(ProgramStart, LevelMasksOfTheScanCategories) {
    auto frame = start({"-HIDE"});
    const TRegistryCleanerPage& page = *frame->aopRegistryCleaner;
    // The beginner rows that can find something here: not the start menu's sort orders (row 7)
    // nor the event sounds (row 13), which the advanced level keeps.
    EXPECT_EQ(page.FRookieBitField, 0x8160);
    EXPECT_EQ(page.FExperiencedBitField, 0x1EBF6);
    EXPECT_EQ(page.FExpertBitField, -1);
    EXPECT_FALSE(page.FRookieBitField & (1 << 1));
    EXPECT_TRUE(page.FExperiencedBitField & (1 << 1));
    EXPECT_TRUE(page.FRookieBitField & (1 << 5) && page.FExperiencedBitField & (1 << 5));
}

TEST_F(ProgramStart, FirstStartDefaultsKeepWhatIsAlreadyThere) {
    const QString ini =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/Rirozere.ini";
    vxtest::Sandbox::current().writeFile(ini.toStdString(),
                                         "[Custom Scan]\r\nstrDrivers=0\r\n");
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FbFirstStart);
    TProfileIniFile file(ini);
    EXPECT_EQ(file.ReadString("Custom Scan", "strDrivers", ""), "0");
    EXPECT_FALSE(file.ValueExists("Custom Scan", "strUninstall")) << "the section existed";
    vx::base::TRegistry reg;
    reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumtrex\\Quillmark\\General", false));
    EXPECT_EQ(reg.ReadInteger("Create RP"), 1);
}

TEST_F(ProgramStart, AQuarantineAgeStartsTheQuarantineViewerToClearOldSessions) {
    const auto& box = vxtest::Sandbox::current();
    const std::string marker = box.tmpDir() + "/quarantine-args";
    writeArgsRecorder("install/Quarantine", marker);
    box.writeFile(box.dataHome() + "/VXQuillmark/Rirozere.ini",
                  "[DuplicateFinder]\r\nCleanQuarantine=30\r\n");
    auto frame = start({"-HIDE"});
    EXPECT_TRUE(waitFor([&] { return vxtest::readFile(marker) == "/s\n"; }));
}

TEST_F(ProgramStart, NoQuarantineAgeStartsNothing) {
    const auto& box = vxtest::Sandbox::current();
    const std::string marker = box.tmpDir() + "/quarantine-args";
    writeArgsRecorder("install/Quarantine", marker);
    auto frame = start({"-HIDE"});
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(marker)));
}

TEST_F(ProgramStart, BrandingFileReplacesTheWebEndpoints) {
    vxtest::Sandbox::current().writeFile(
        "install/company.ini",
        "[Home]\r\nhomepage=https://haendler.example/\r\n[Versions]\r\nUpdate=https://haendler.example/c.inf\r\n");
    auto frame = start({"-HIDE"});
    EXPECT_EQ(frame->FHomePageUrl, "https://haendler.example/");
    EXPECT_EQ(frame->FUpdateUrl, "https://haendler.example/c.inf");
    EXPECT_EQ(frame->FFeedbackUrl, vx::base::WebFeedbackMail) << "absent keys keep the built-in value";
}

TEST_F(ProgramStart, ARealPortableCopyKeepsItsSettingsBesideItself) {
    // The portable-copy function copies the program file and appends the marker.
    const QString folder = QString::fromStdString(vxtest::Sandbox::current().makeDir("stick"));
    const QString copy = folder + "/Quillmark";
    ASSERT_TRUE(QFile::copy(VX_QUILLMARK, copy));
    ASSERT_TRUE(AppendPortableMarker(copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess program;
    startOffscreen(program, copy, {"-HIDE"});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString ini = folder + "/Rirozere.ini";
    ASSERT_TRUE(waitFor([&] { return TProfileIniFile(ini).ReadString("Access", "Crash", "") == "1"; },
                        20000));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    TProfileIniFile file(ini);
    EXPECT_EQ(file.ReadString("Access", "First", ""), "0");
    EXPECT_FALSE(file.SectionExists("Layout"));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(vxtest::Sandbox::current().dataHome()) +
                                   "/VXQuillmark/Rirozere.ini"));
}

TEST(ShredderStyle, StyleNamesMapToTheWindowsColourScheme) {
    const struct {
        const char* name;
        bool known;
        TfmMain::TShredderStyle style;
    } cases[] = {
        {"Windows10 Dark", true, TfmMain::sstyleW10Dark},
        {"Aqua Graphite", true, TfmMain::sstyleW10Dark},
        {"Windows10 Blue Whale", true, TfmMain::sstyleW10Dark},
        {"Auric", true, TfmMain::sstyleAuric},
        {"Windows10 Blue", true, TfmMain::sstyleW10Blue},
        {"Coral", true, TfmMain::sstyleW10ClearDay},
        {"Windows10 Clear Day", true, TfmMain::sstyleW10ClearDay},
        {"windows10 dark", false, TfmMain::sstyleAuric},
        {"", false, TfmMain::sstyleAuric},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfmMain::TShredderStyle style = TfmMain::sstyleAuric;
        EXPECT_EQ(TfmMain::StyleNameToShredderStyle(c.name, style), c.known);
        EXPECT_EQ(style, c.style) << "an unknown name leaves the scheme unchanged";
    }
}

TEST_F(ProgramStart, TheZoneMonitorsLogonStartFollowsItsOption) {
    const auto& box = vxtest::Sandbox::current();
    const QString entry = QString::fromStdString(box.configHome()) + "/autostart/VXWipezone.desktop";
    const std::string ini = box.dataHome() + "/VXQuillmark/Rirozere.ini";
    box.writeFile(ini, "[General]\r\nAutoSecureZone=1\r\n");
    start({"-HIDE"}).reset();
    ASSERT_TRUE(QFileInfo::exists(entry));
    const std::string text = vxtest::readFile(entry.toStdString());
    EXPECT_NE(text.find("Exec=\"" + QFileInfo(programFile).absolutePath().toStdString() +
                        "/VXWipezone\""),
              std::string::npos)
        << text;

    TProfileIniFile(QString::fromStdString(ini)).WriteBool("General", "AutoSecureZone", false);
    start({"-HIDE"}).reset();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(ProgramStart, TheLogonStartAnElevatedRunWritesStaysTheUsers) {
    // The autostart folder an elevated run makes must stay the user's: the user's own runs
    // remove the entry again, and other programs put theirs beside it.
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    const QString folder = QString::fromStdString(box.configHome()) + "/autostart";
    ASSERT_FALSE(QFileInfo::exists(folder));
    ASSERT_EQ(::chown(box.configHome().c_str(), 65534, gid_t(-1)), 0);  // the user's own folder
    box.writeFile(box.dataHome() + "/VXQuillmark/Rirozere.ini", "[General]\r\nAutoSecureZone=1\r\n");
    auto frame = start({"-HIDE"});
    qputenv("VELLUMTREX_INVOKING_UID", "65534");
    frame.reset();
    qunsetenv("VELLUMTREX_INVOKING_UID");
    ASSERT_TRUE(QFileInfo::exists(folder + "/VXWipezone.desktop"));
    EXPECT_EQ(QFileInfo(folder).ownerId(), 65534u);
    EXPECT_EQ(QFileInfo(folder + "/VXWipezone.desktop").ownerId(), 65534u);
}

TEST_F(ProgramStart, AnElevatedEndWritesThroughNoLinkInTheUsersFolders) {
    // Links that any program of the user can put where the registry backup and the logon entry
    // belong: the end of an elevated run must not replace the files they name.
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    box.writeFile(box.dataHome() + "/VXQuillmark/Rirozere.ini", "[General]\r\nAutoSecureZone=1\r\n");
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    const QString backupTarget = QString::fromStdString(box.tmpDir()) + "/backup-target";
    const QString entryTarget = QString::fromStdString(box.tmpDir()) + "/entry-target";
    const QString autostart = QString::fromStdString(box.configHome()) + "/autostart";
    ASSERT_TRUE(QDir().mkpath(autostart));
    QFile::remove(frame->Folders().UserDataFolder + "RegBackup.xml");
    ASSERT_TRUE(QFile::link(backupTarget, frame->Folders().UserDataFolder + "RegBackup.xml"));
    ASSERT_TRUE(QFile::link(entryTarget, autostart + "/VXWipezone.desktop"));
    qputenv("VELLUMTREX_INVOKING_UID", "65534");
    frame.reset();
    qunsetenv("VELLUMTREX_INVOKING_UID");
    EXPECT_FALSE(QFileInfo::exists(backupTarget));
    EXPECT_FALSE(QFileInfo::exists(entryTarget));
}

TEST_F(ProgramStart, ElevatedRestartSavesReleasesTheMutexAndStartsTheAction) {
    const auto& box = vxtest::Sandbox::current();
    const std::string marker = box.tmpDir() + "/elevated-args";
    const std::string pidFile = box.tmpDir() + "/elevated-pid";
    // The launcher records what it was asked to start, then plays the new process: a main
    // program that takes the single-instance mutex.
    const std::string launcher = box.writeFile(
        "bin/elevate", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + marker +
                           "'\necho $$ > '" + pidFile + "'\nexec '" VX_INSTANCE_HELPER "' '" +
                           programFile.toStdString() + "'\n");
    QFile::setPermissions(QString::fromStdString(launcher),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("VELLUMTREX_ELEVATE", QByteArray::fromStdString(launcher));
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    frame->FElevationCommand = "tsq";
    EXPECT_TRUE(frame->RestartElevated());
    qunsetenv("VELLUMTREX_ELEVATE");

    EXPECT_EQ(frame->FSaveCount, 1);
    EXPECT_EQ(frame->SettingsFile(), nullptr);
    EXPECT_TRUE(vx::platform::namedMutexExists(MutexName.toStdString())) << "held by the new one";
    EXPECT_FALSE(frame->isVisible());
    const std::string args = vxtest::readFile(marker);
    EXPECT_NE(args.find(programFile.toStdString() + "\n-elev=tsq\n"), std::string::npos) << args;
    const pid_t helper = pid_t(std::stol(vxtest::readFile(pidFile)));
    ASSERT_GT(helper, 0);
    ::kill(helper, SIGTERM);
    frame.reset();
    EXPECT_EQ(TProfileIniFile(QString::fromStdString(box.dataHome()) + "/VXQuillmark/Rirozere.ini")
                  .ReadString("Access", "First", ""),
              "0");
}

TEST_F(ProgramStart, ShortcutFoldersLoadUntilTheFirstMissingNumber) {
    const auto& box = vxtest::Sandbox::current();
    const std::string a = box.makeDir("a"), b = box.makeDir("b"), c = box.makeDir("c");
    box.writeFile(box.dataHome() + "/VXQuillmark/Rirozere.ini",
                  "[Access]\r\nFirst=0\r\n"
                  "[SCE0]\r\nname=" + a + "\r\na=1\r\n"
                  "[SCE1]\r\nname=/nicht/da\r\na=1\r\n"
                  "[SCE2]\r\nname=" + b + "\r\n"
                  "[SCE4]\r\nname=" + c + "\r\na=1\r\n");
    auto frame = start({"-HIDE"});
    QListWidget* list = frame->aopRegistryCleaner->lvShortcuts;
    ASSERT_EQ(list->count(), 3) << "a missing folder stays, marked; a missing number ends the list";
    EXPECT_EQ(list->item(0)->text().toStdString(), a);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("/nicht/da (Ordner nicht vorhanden)"));
    EXPECT_FALSE(list->item(1)->toolTip().isEmpty());
    EXPECT_EQ(list->item(2)->text().toStdString(), b);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked) << "a defaults to False";

    frame->aopRegistryCleaner->FShortCutChanged = true;
    frame.reset();  // the end saves the changed list, the missing folder by its own name
    TProfileIniFile ini(QString::fromStdString(box.dataHome()) + "/VXQuillmark/Rirozere.ini");
    EXPECT_EQ(ini.ReadString("SCE1", "name", ""), QStringLiteral("/nicht/da"));
    EXPECT_EQ(ini.ReadString("SCE2", "name", "").toStdString(), b);
    EXPECT_FALSE(ini.SectionExists("SCE3"));
    EXPECT_FALSE(ini.SectionExists("SCE4"));
}

TEST_F(ProgramStart, ATofrontOfAnotherUserIsIgnored) {
    VX_SKIP_UNLESS_ROOT();
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    vx::base::TALMailSlot me;
    // The sender claims to be this user; the kernel knows better.
    const QByteArray message =
        vx::base::TALMailSlot::BuildMessage(me.UserName(), me.Computer(), "tofront");
    // The program's own sender finds no slot in another user's folder, so the stranger writes to
    // the socket itself, as a hostile program would; without that nothing would arrive to ignore.
    const std::string socketPath = vx::platform::ipcObjectPath(
        vx::platform::IpcScope::User, "mailslot", MailSlotName.toLower().toStdString());
    const std::string folder = socketPath.substr(0, socketPath.rfind('/'));
    ASSERT_TRUE(vxtest::letOthersReach(folder));
    ASSERT_EQ(::chmod(socketPath.c_str(), 0666), 0);
    const vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&] {
        const int s = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
        const ssize_t n = sendto(s, message.constData(), size_t(message.size()), 0,
                                 reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        return std::string(n == message.size() ? "" : "not sent");
    });
    ::chmod(socketPath.c_str(), 0600);
    ::chmod(folder.c_str(), 0700);  // the user's folder is trusted only while it is private
    ASSERT_TRUE(run.ran);
    ASSERT_EQ(run.output, "");
    // Messages are handed over in the order they came: once a later one of this user has been
    // handled, the stranger's has been too.
    vx::base::TALMailSlot* slot = nullptr;
    for (auto* candidate : frame->findChildren<vx::base::TALMailSlot*>())
        if (candidate->Active() && candidate->MailBox() == MailSlotName) slot = candidate;
    ASSERT_NE(slot, nullptr);
    auto handled = std::make_shared<QStringList>();
    slot->OnNewMessage = [handled, handle = slot->OnNewMessage](vx::base::TALMailSlot* sender,
                                                                const QString& computer,
                                                                const QString& user,
                                                                const QString& text) {
        *handled << text;
        handle(sender, computer, user, text);
    };
    const QByteArray marker =
        vx::base::TALMailSlot::BuildMessage(me.UserName(), me.Computer(), "ende");
    ASSERT_TRUE(vx::platform::sendMailslot(".", MailSlotName.toStdString(), marker.constData(),
                                           size_t(marker.size())));
    ASSERT_TRUE(waitFor([&] { return handled->join('|').contains("ende"); }));
    EXPECT_EQ(frame->FToFrontCount, 0);
    EXPECT_FALSE(frame->isVisible());

    // The same message from this user does bring it back.
    ASSERT_TRUE(vx::platform::sendMailslot(".", MailSlotName.toStdString(), message.constData(),
                                           size_t(message.size())));
    EXPECT_TRUE(waitFor([&] { return frame->FToFrontCount == 1; }));
}

TEST_F(ProgramStart, ARegistryBackupThatCouldNotBeReadIsNotReplacedByAnEmptyOne) {
    // The backup holds what the scanner removed from the registry; a copy that this run could
    // not read (here: made unreadable for the user by an elevated run) must survive the end.
    VX_SKIP_UNLESS_ROOT();
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    const QString backup = frame->Folders().UserDataFolder + "RegBackup.xml";
    const std::string kept = "<?xml version=\"1.0\"?>\r\n<Direruri7><Key Name=\"HKCU\\\\x\"/></Direruri7>\r\n";
    vxtest::Sandbox::current().writeFile(backup.toStdString(), kept);
    ASSERT_TRUE(QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner));
    {
        // In this process: what the frame keeps of the failed read decides what its end writes.
        vxtest::ActingAsUser user(vxtest::kNobody);
        ASSERT_TRUE(user.active());
        frame->aopRegistryCleaner->LoadRegistryBackup(frame->Folders().UserDataFolder);
        ASSERT_TRUE(user.restore());
    }
    frame->DeInitialize();
    EXPECT_EQ(vxtest::readFile(backup.toStdString()), kept);
}

TEST_F(ProgramStart, ARegistryBackupAnElevatedRunWritesBelongsToTheUser) {
    VX_SKIP_UNLESS_ROOT();
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FInitialized);
    const QString backup = frame->Folders().UserDataFolder + "RegBackup.xml";
    QFile::remove(backup);
    qputenv("VELLUMTREX_INVOKING_UID", "65534");
    frame->DeInitialize();
    qunsetenv("VELLUMTREX_INVOKING_UID");
    ASSERT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(QFileInfo(backup).ownerId(), 65534u) << "the user's own runs must keep writing it";
}
