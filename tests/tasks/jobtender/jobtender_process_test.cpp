// Jobtender8 as a real process: one per session, the planner's broadcast reloads its list and a
// task armed from it reaches a stand-in main program, the end of the session closes its settings
// in order, and a notification area that comes up late takes the window, which then minimises
// into it without leaving a frame on the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/date_time.h"
#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "base/registry.h"
#include "platform/ipc.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_program.h"
#include "platform/process.h"
#include "tasks/jobtender/planner_start.h"
#include "tasks/task_files.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/support/virtual_display.h"

using namespace vx::base;
using vx::platform::ProcessObject;

namespace {

class JobtenderProcess : public ::testing::Test {
protected:
    void TearDown() override {
        for (pid_t pid : started) ::kill(pid, SIGKILL);
    }
    ProcessObject start(const std::string& program) {
        ProcessObject process = vx::platform::startProgram(program, {});
        if (process.isValid()) started.push_back(process.pid());
        return process;
    }
    static QString dataFolder() { return GetUserDataFolder(QString(), "VXQuillmark"); }

    std::vector<pid_t> started;
};

}  // namespace

TEST_F(JobtenderProcess, ASecondStartBringsTheFirstToTheFrontAndEnds) {
    if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.why();
    vxtest::ScopedEnv onDisplay("DISPLAY", display.display());
    vxtest::ScopedEnv xcb("QT_QPA_PLATFORM", "xcb");
    const auto visible = [&] {
        const auto found =
            display.run({"xdotool", "search", "--onlyvisible", "--name", "^Aufgabenstarter"});
        return found.exitCode == 0 ? found.output.substr(0, found.output.find('\n'))
                                   : std::string();
    };

    const ProcessObject first = start(VX_JOBTENDER);
    ASSERT_TRUE(first.WaitForInputIdle(15000));
    // No tray on this display: the window stays shown. The user puts it away.
    std::string window;
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return !(window = visible()).empty(); }));
    display.run({"xdotool", "windowminimize", window});
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return visible().empty(); }));

    const ProcessObject second = start(VX_JOBTENDER);
    ASSERT_TRUE(second.WaitFor(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return !visible().empty(); }));
    EXPECT_TRUE(first.IsStillValid());
    // Ended before its display goes.
    ::kill(first.pid(), SIGTERM);
    first.WaitFor(10000);
}

TEST_F(JobtenderProcess, ALateTrayTakesTheWindowAndMinimisingLeavesNoFrame) {
    if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.why();
    vxtest::ScopedEnv onDisplay("DISPLAY", display.display());
    vxtest::ScopedEnv xcb("QT_QPA_PLATFORM", "xcb");
    // The X tray of this display, not a desktop's tray over D-Bus.
    vxtest::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", static_cast<const char*>(nullptr));
    std::string window;
    const auto onScreen = [&] {
        return display.run({"xwininfo", "-id", window}).output.find("IsViewable") !=
               std::string::npos;
    };
    const auto managed = [&] {
        return display.run({"xprop", "-id", window, "WM_STATE"}).output.find("window state") !=
               std::string::npos;
    };

    // No notification area at the start: the window is shown, so that the starter can be found.
    const ProcessObject first = start(VX_JOBTENDER);
    ASSERT_TRUE(first.WaitForInputIdle(15000));
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil([&] {
        const auto found = display.run({"xdotool", "search", "--name", "^Aufgabenstarter"});
        window = found.exitCode == 0 ? found.output.substr(0, found.output.find('\n')) : "";
        return !window.empty() && onScreen();
    }));

    // The panel comes up: the icon goes into it and the window with it, as at a start with a tray.
    ASSERT_TRUE(display.startTray()) << display.why();
    EXPECT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return display.trayIcons("Jobtender8") == 1; }));
    EXPECT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return !onScreen() && !managed(); }));

    // A second start shows it; minimised, it goes into the tray and nothing stays on the screen.
    const ProcessObject second = start(VX_JOBTENDER);
    ASSERT_TRUE(second.WaitFor(15000));
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil(onScreen));
    display.run({"xdotool", "windowminimize", window});
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return !onScreen(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(onScreen()) << "an empty frame came back";
    EXPECT_FALSE(managed());
    EXPECT_EQ(display.trayIcons("Jobtender8"), 1);

    // The panel goes: nothing else could show the window, so it comes back.
    display.stopTray();
    EXPECT_TRUE(vxtest::VirtualDisplay::waitUntil(onScreen));
    ::kill(first.pid(), SIGTERM);
    first.WaitFor(10000);
}

TEST_F(JobtenderProcess, ThePlannersBroadcastReloadsAndTheNewTaskReachesTheMainProgram) {
    // A stand-in main program where RootDir says, serving the task queue.
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("install");
    const std::string mainProgram = folder + "/Quillmark";
    const std::string received = box.tmpDir() + "/received";
    vxtest::ScopedEnv out("VX_STANDIN_OUT", received);
    std::filesystem::copy_file(VX_MAIN_STANDIN, mainProgram);
    ::chmod(mainProgram.c_str(), 0755);
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(RootDirKeyOf(taShredder), true));
        reg.WriteString("RootDir", QString::fromStdString(folder + "/"));
    }
    ASSERT_TRUE(start(mainProgram).WaitForInputIdle(10000));

    vx::tasks::SaveTaskList(dataFolder() + "Schedule8.dat", {});
    const ProcessObject starter = start(VX_JOBTENDER);
    ASSERT_TRUE(starter.WaitForInputIdle(15000));

    TShredderTask t{};
    t.Aktiv = 1;
    t.Zeitplan = tfOneShot;
    t.Ausfuehrungszeit = IncSecond(Now(), 3);
    t.SetUID("{B0B0B0B0-0000-0000-0000-000000000001}");
    t.SetKommando("Online");
    vx::tasks::SaveTaskList(dataFolder() + "Schedule8.dat", {t});
    ASSERT_GE(vx::platform::broadcastRegisteredMessage("WM_SCHEDULER_CHANGED"), 1);

    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil(
        [&] { return vxtest::readFile(received).size() >= sizeof t; }, 30000));
    const std::string record = vxtest::readFile(received);
    EXPECT_EQ(record.size(), sizeof t);
    TShredderTask got{};
    std::memcpy(&got, record.data(), sizeof got);
    EXPECT_EQ(got.UIDText(), t.UIDText());
}

TEST_F(JobtenderProcess, TheEndOfTheSessionClosesTheSettingsInOrder) {
    const ProcessObject starter = start(VX_JOBTENDER);
    ASSERT_TRUE(starter.WaitForInputIdle(15000));
    EXPECT_TRUE(vx::platform::namedMutexExists("VXMJT301"));
    TProfileIniFile ini(dataFolder() + "Jobtender8.ini");
    EXPECT_TRUE(ini.ReadBool("Access", "Crash", false));
    ::kill(starter.pid(), SIGTERM);
    ASSERT_TRUE(starter.WaitFor(15000));
    EXPECT_EQ(starter.exitCode(), 0);
    EXPECT_FALSE(ini.ReadBool("Access", "Crash", true));
    EXPECT_EQ(GetRootDir(taJobtender),
              GetFileFolder(QFileInfo(VX_JOBTENDER).canonicalFilePath()));
}

TEST_F(JobtenderProcess, ThePlannerIsStartedOnceFromTheMainProgramsFolder) {
    const std::string folder = vxtest::Sandbox::current().makeDir("install");
    const std::string planner = folder + "/Ridaduzad8";
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(RootDirKeyOf(taShredder), true));
        reg.WriteString("RootDir", QString::fromStdString(folder));
    }
    EXPECT_FALSE(vx::tasks::StartOrShowPlanner());

    vxtest::ScopedEnv out("VX_STANDIN_OUT", vxtest::Sandbox::current().tmpDir() + "/planner");
    std::filesystem::copy_file(VX_MAIN_STANDIN, planner);
    ::chmod(planner.c_str(), 0755);
    EXPECT_TRUE(vx::tasks::StartOrShowPlanner());
    const ProcessObject running = ProcessObject::findByPath(planner);
    ASSERT_TRUE(running.isValid());
    started.push_back(running.pid());
    ASSERT_TRUE(running.WaitForInputIdle(10000));
    EXPECT_TRUE(vx::tasks::StartOrShowPlanner());
    EXPECT_EQ(vxtest::readFile(vxtest::Sandbox::current().tmpDir() + "/planner.args"), "");
    EXPECT_EQ(ProcessObject::findByPath(planner).pid(), running.pid());
}
