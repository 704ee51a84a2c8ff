// Ridaduzad8 as a real process: a second start brings the first planner's window to the front
// and ends; a logout ends it also while its first message box waits.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/support/virtual_display.h"

using vx::platform::ProcessObject;

TEST(PlannerProcess, ASecondStartBringsTheFirstToTheFrontAndEnds) {
    if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.why();
    vxtest::ScopedEnv onDisplay("DISPLAY", display.display());
    vxtest::ScopedEnv xcb("QT_QPA_PLATFORM", "xcb");
    const auto visible = [&] {
        const auto found = display.run(
            {"xdotool", "search", "--onlyvisible", "--name", "^Vellumtrex Rirozere - Aufgabenplaner"});
        return found.exitCode == 0 ? found.output.substr(0, found.output.find('\n'))
                                   : std::string();
    };

    const ProcessObject first = vx::platform::startProgram(VX_PLANNER, {});
    ASSERT_TRUE(first.WaitForInputIdle(15000));
    std::string window;
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return !(window = visible()).empty(); }));
    display.run({"xdotool", "windowminimize", window});
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return visible().empty(); }));

    const ProcessObject second = vx::platform::startProgram(VX_PLANNER, {});
    ASSERT_TRUE(second.WaitFor(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return !visible().empty(); }));
    EXPECT_TRUE(first.IsStillValid());
    ::kill(first.pid(), SIGTERM);
    first.WaitFor(10000);
}

// The box about a damaged task list opens with the window, before the planner's event loop runs: a
// TERM then (a logout) still ends the program, and the list stays as it was.
TEST(PlannerProcess, ATermEndsThePlannerWhileTheDamagedListBoxIsOpen) {
    if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.why();
    vxtest::ScopedEnv onDisplay("DISPLAY", display.display());
    vxtest::ScopedEnv xcb("QT_QPA_PLATFORM", "xcb");
    const std::string data = vxtest::Sandbox::current().dataHome() + "/VXQuillmark";
    std::filesystem::create_directories(data);
    const std::string damaged(100, 'x');  // no whole task record
    std::ofstream(data + "/Schedule8.dat", std::ios::binary) << damaged;

    const ProcessObject planner = vx::platform::startProgram(VX_PLANNER, {});
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil(
        [&] {
            return display.run({"xdotool", "search", "--onlyvisible", "--name", "^Task-Planer$"})
                       .exitCode == 0;
        },
        15000))
        << "the box about the damaged list did not appear";
    ::kill(planner.pid(), SIGTERM);
    const bool ended = planner.WaitFor(10000);
    if (!ended) ::kill(planner.pid(), SIGKILL), planner.WaitFor(5000);
    ASSERT_TRUE(ended) << "the planner went on after the TERM";
    EXPECT_EQ(planner.exitCode(), 0);
    std::ifstream list(data + "/Schedule8.dat", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), {}), damaged);
}
