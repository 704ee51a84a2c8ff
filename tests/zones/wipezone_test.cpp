// The zone monitor: its log rules and settings without a window, and the real program (offscreen,
// its output echoed) for the single instance, the missing zone file and closing.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/profile_ini_file.h"
#include "tests/support/sandbox.h"
#include "tests/zones/injector_fixture.h"
#include "zones/monitor/wipezone_log.h"
#include "zones/monitor/wipezone_settings.h"

namespace vxtest::zones {
namespace {

using vx::zones::TWipezoneLog;
using vx::zones::ZoneQueryRecord;

ZoneQueryRecord record(int kind, int64_t size, const char* file, const char* program) {
    ZoneQueryRecord r{};
    r.RecordType = kind;
    r.FileSize = size;
    vx::zones::putZoneText(r.FileName, file, strlen(file), false);
    vx::zones::putZoneText(r.ProgramName, program, strlen(program), false);
    return r;
}

TEST(WipezoneLog, ABlockReadsFromTheTopAndTheLimitDropsTheOldest) {
    TWipezoneLog log;
    log.AddLogEntry({"L0", "", "L2"}, "Caption", vx::zones::zrkInZone);
    ASSERT_EQ(log.rowCount(), 5);
    EXPECT_EQ(log.ItemText(0), "");
    EXPECT_EQ(log.ItemText(1), "L2");
    EXPECT_EQ(log.ItemText(2), "L0") << "empty lines are left out";
    EXPECT_EQ(log.ItemPicture(3), -1) << "the date line has no picture";
    EXPECT_EQ(log.ItemText(4), "Caption");
    EXPECT_EQ(log.ItemPicture(4), 1);
    log.AddLogEntry({}, "No lines", 3);
    EXPECT_EQ(log.rowCount(), 7) << "no empty line without lines";
    EXPECT_EQ(log.ItemPicture(1), 0) << "other kinds get picture 0";

    log.Clear();
    for (int i = 0; i < 998; ++i) log.AddLogEntry({}, QString::number(i), 4);
    log.AddLogEntry({"a", "b"}, "odd", 4);
    ASSERT_EQ(log.rowCount(), 2001);
    const QString oldest = log.ItemText(2000 - 101);
    // Past 2000 items an entry first drops the 101 oldest.
    log.AddLogEntry({}, "next", 4);
    EXPECT_EQ(log.rowCount(), 2001 - 101 + 2);
    EXPECT_EQ(log.ItemText(1), "next");
    EXPECT_EQ(log.ItemText(log.rowCount() - 1), oldest);
    log.AddLogEntry({}, "again", 4);
    EXPECT_EQ(log.rowCount(), 1904) << "2000 items or fewer: nothing dropped";
}

TEST(WipezoneLog, SwitchesHideEntriesButNotTheirEffects) {
    TWipezoneLog log;
    log.tsDeletionInZone = false;
    EXPECT_TRUE(log.ShowLog(record(vx::zones::zrkInZone, 300, "/z/a.txt", "/usr/bin/rm")));
    EXPECT_EQ(log.rowCount(), 0);
    EXPECT_EQ(log.FDeletedFilesTotal, 1);
    EXPECT_EQ(log.FDeletedBytes, 300);
    EXPECT_EQ(log.WipingStatus, "Datei wurde gelöscht: /z/a.txt von rm");
    EXPECT_TRUE(log.TotalsText().contains(">1 Datei(en) - "));

    struct Case {
        int kind;
        bool* sw;
        const char* caption;
        int picture;
    } cases[] = {
        {vx::zones::zrkOutOfZone, &log.tsDeletionOutOfZone, "Löschanforderung außerhalb Sicherer Löschzonen", 2},
        {vx::zones::zrkFileWhitelisted, &log.tsDeletionOutOfZone, "Löschanforderung nicht angetastet-Datei ist Ausnahme", 5},
        {vx::zones::zrkAppWhitelisted, &log.tsDeletionOutOfZone, "Löschanforderung nicht angetastet-Anwendung ist Ausnahme", 6},
        {vx::zones::zrkMonitoringApp, &log.tsMonitoringApp, "Programm Überwachung aktiviert", 4},
        {vx::zones::zrkPhysicalDeletion, &log.tsPhysicalDeletion, "Physikalisches Löschen mittels Rirozere", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        *c.sw = false;
        log.ShowLog(record(c.kind, 1, "/z/b.txt", "/bin/x"));
        EXPECT_EQ(log.rowCount(), 0);
        *c.sw = true;
        log.ShowLog(record(c.kind, 1, "/z/b.txt", "/bin/x"));
        const int caption = log.rowCount() - 1;
        EXPECT_EQ(log.ItemText(caption), QString::fromUtf8(c.caption));
        EXPECT_EQ(log.ItemPicture(caption), c.picture);
        log.Clear();
    }
    EXPECT_EQ(log.FDeletedFilesTotal, 1) << "only kind 5 counts";

    // The gauge: the waiting records of kind 6.
    log.ShowLog(record(vx::zones::zrkPhysicalDeletion, 250, "/z/c", "/bin/x"));
    EXPECT_EQ(log.ProgressMaximum, 300);
    EXPECT_EQ(log.ProgressPosition, 250);
    log.ShowLog(record(vx::zones::zrkPhysicalDeletion, 1, "/z/c", "/bin/x"));
    EXPECT_EQ(log.ProgressPosition, 0);
    EXPECT_EQ(log.ProgressMaximum, 100);
}

TEST(WipezoneLog, ADoubleClickedLineNamesThePathFromItsFirstSlash) {
    EXPECT_EQ(TWipezoneLog::PathOfLine("Datei: /home/a/b c.txt"), "/home/a/b c.txt");
    EXPECT_EQ(TWipezoneLog::PathOfLine(TWipezoneLog::Separator), "");
    EXPECT_EQ(TWipezoneLog::PathOfLine("18.12.2024 10:00:00"), "");
}

TEST(WipezoneSettings, StartDelayFromDelayTxt) {
    const std::string dir = Sandbox::current().makeDir("prog");
    const QString folder = QString::fromStdString(dir);
    EXPECT_EQ(vx::zones::ReadStartDelay(folder), 1) << "no file";
    for (const auto& [text, delay] : std::vector<std::pair<std::string, int>>{
             {"", 3}, {"[Delay]\n", 3}, {"[Delay]\nSecond=7\n", 7}, {"[Other]\nSecond=9\n", 3}}) {
        std::ofstream(dir + "/Delay.txt", std::ios::trunc) << text;
        EXPECT_EQ(vx::zones::ReadStartDelay(folder), delay) << text;
    }
}

TEST(WipezoneSettings, SwitchesAreWrittenBesideOthersKeys) {
    const std::string ini = Sandbox::current().writeFile(
        "data/Rirozere.ini", "[Settings]\nStyle=Aqua\n[SecureDeletionZone]\nShowBalloon=0\nMinimize=0\n");
    const QString file = QString::fromStdString(ini);
    vx::zones::TWipezoneSettings s = vx::zones::TWipezoneSettings::Read(file);
    EXPECT_FALSE(s.ShowBalloon);
    EXPECT_FALSE(s.Minimize);
    EXPECT_TRUE(s.LogDeletionInZone);
    s.LogMonitoringApp = false;
    ASSERT_TRUE(s.WriteSwitches(file));
    vx::base::TProfileIniFile read(file);
    EXPECT_EQ(read.ReadString("Settings", "Style", ""), "Aqua");
    EXPECT_EQ(read.ReadString("SecureDeletionZone", "ShowBalloon", ""), "0");
    EXPECT_EQ(read.ReadString("SecureDeletionZone", "LogMonitoringApp", ""), "0");
    EXPECT_EQ(read.ReadString("SecureDeletionZone", "LogPhysicalDeletion", ""), "1");
}

TEST(WipezoneSettings, PortableMarkerAndAWritableFolder) {
    const std::string dir = Sandbox::current().makeDir("portable");
    const std::string program = dir + "/VXWipezone";
    for (const auto& [tail, u3, usb] : std::vector<std::tuple<std::string, bool, bool>>{
             {std::string("\x9B\x39\x14\x00", 4), true, false},
             {std::string("\xAC\xC2\x42\x00", 4), false, true},
             {"ELF\x01", false, false}}) {
        std::ofstream(program, std::ios::binary | std::ios::trunc) << "program" << tail;
        EXPECT_EQ(vx::zones::IsU3Build(QString::fromStdString(program)), u3);
        EXPECT_EQ(vx::zones::IsUsbBuild(QString::fromStdString(program)), usb);
    }
    std::ofstream(dir + "/CheckAccess.tst") << "old";
    EXPECT_TRUE(vx::zones::CanWriteAppFolder(QString::fromStdString(dir)));
    EXPECT_FALSE(std::filesystem::exists(dir + "/CheckAccess.tst")) << "the old probe goes";
    EXPECT_EQ(std::filesystem::directory_iterator(dir) == std::filesystem::directory_iterator(), false);
}

// ---- the real program

class WipezoneProgram : public ::testing::Test {
protected:
    void SetUp() override {
        run_ = Sandbox::current().makeDir("sysrun");
        env_ = std::make_unique<ScopedEnv>("VELLUMTREX_SYSTEM_RUN_DIR", run_);
        data_ = Sandbox::current().dataHome() + "/VXQuillmark";
        std::filesystem::create_directories(data_);
    }
    void writeZones() {
        std::ofstream(data_ + "/VXWipezone.ini") << "[0]\nDescription=Z\nZone=/tmp/zone/*.*\nIdx=27\n";
    }
    std::unique_ptr<ChildProcess> start() {
        auto child = std::make_unique<ChildProcess>();
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("VELLUMTREX_WIPEZONE_ECHO=1");
        EXPECT_TRUE(child->start({VX_WIPEZONE}, env));
        return child;
    }
    std::string run_, data_;
    std::unique_ptr<ScopedEnv> env_;
};

// Both ways the monitor cannot start end with the reason shown to the user, as in the other
// programs: no data folder (a file stands where it is to be made) and no zone file.
TEST_F(WipezoneProgram, WithoutADataFolderOrZonesItSaysWhyAndEnds) {
    const std::string blocker = Sandbox::current().writeFile("blocker", "a file, not a folder");
    struct Case {
        const char* why;
        std::optional<std::string> dataHome;
        std::string message;
    };
    const Case cases[] = {
        {"no data folder", blocker + "/share",
         "message\tBeenden Sie bitte die Anwendung. Sie benötigen Schreibrechte im Verzeichnis: " +
             blocker + "/share/VXQuillmark/"},
        {"no zone file", std::nullopt,
         "message\tEs sind keine Sicheren Löschzonen festgelegt. Die Löschzonenüberwachung wird "
         "beendet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::optional<ScopedEnv> data;
        if (c.dataHome) data.emplace("XDG_DATA_HOME", *c.dataHome);
        auto monitor = start();
        EXPECT_EQ(monitor->wait(), 0);
        EXPECT_NE(monitor->output().find(c.message), std::string::npos) << monitor->output();
    }
}

TEST_F(WipezoneProgram, ASecondStartRaisesTheFirstAndClosingKeepsOtherKeys) {
    writeZones();
    std::ofstream(data_ + "/Rirozere.ini") << "[Settings]\nStyle=Aqua\n[SecureDeletionZone]\nLogMonitoringApp=0\n";
    auto first = start();
    // Without the service the start fails: the window stays, the log says why.
    ASSERT_TRUE(first->waitFor("status\tFehler bei Initialisierung")) << first->output();
    ASSERT_TRUE(first->waitFor("log\t10\tFehler beim Initialisieren\t")) << first->output();
    // The window names the reason, not only the bare failure: the sandbox has no service manager.
    EXPECT_TRUE(first->waitFor("reason\tDer Dienst \"Vellumtrex Sichere Loeschzonen 8\" läuft "
                               "nicht: die Dienstverwaltung (systemd) ist nicht erreichbar."))
        << first->output();

    auto second = start();
    EXPECT_EQ(second->wait(), 0);
    EXPECT_EQ(second->output().find("status\t"), std::string::npos) << "the second one ends at once";
    EXPECT_TRUE(first->waitFor("tofront")) << first->output();

    EXPECT_EQ(first->stop(SIGTERM), 0);
    vx::base::TProfileIniFile ini(QString::fromStdString(data_ + "/Rirozere.ini"));
    EXPECT_EQ(ini.ReadString("Settings", "Style", ""), "Aqua");
    EXPECT_EQ(ini.ReadString("SecureDeletionZone", "LogMonitoringApp", ""), "0");
    EXPECT_EQ(ini.ReadString("SecureDeletionZone", "LogDeletionInZone", ""), "1");
}

}  // namespace
}  // namespace vxtest::zones
