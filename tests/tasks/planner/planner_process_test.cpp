// Ridaduzad8 as a real process: a second start brings the first planner's window to the front
// and ends.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/process.h"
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
