// Minimising the real program under a real window manager: without a notification area it stays
// the ordinary minimise; a notification area (trayer) that comes up after the start takes the icon
// and the minimised window; with it minimising leaves nothing on the screen, no empty frame; and
// when the area goes, the window hidden in it comes back.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/sandbox.h"
#include "tests/support/virtual_display.h"

namespace {

using vxtest::VirtualDisplay;

// The main window's X id (its caption names the copy); empty while there is none.
std::string mainWindow(const VirtualDisplay& display) {
    const auto found =
        display.run({"xdotool", "search", "--name", "^Vellumtrex Rirozere PC-Version"});
    return found.exitCode == 0 ? found.output.substr(0, found.output.find('\n')) : std::string();
}

// What the window manager holds the window as: "Normal", "Iconic", or "" once it was given up
// (withdrawn, as a window hidden into the tray is).
std::string wmState(const VirtualDisplay& display, const std::string& window) {
    const std::string out = display.run({"xprop", "-id", window, "WM_STATE"}).output;
    const std::string key = "window state: ";
    const size_t at = out.find(key);
    if (at == std::string::npos) return std::string();
    return out.substr(at + key.size(), out.find('\n', at) - at - key.size());
}

// Something of the window is on the screen (mapped, with its frame).
bool onScreen(const VirtualDisplay& display, const std::string& window) {
    return display.run({"xwininfo", "-id", window}).output.find("IsViewable") != std::string::npos;
}

class TrayWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        if (!display.ok()) GTEST_SKIP() << "no display with a window manager: " << display.why();
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display.display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        // A desktop's tray over D-Bus would be asked first; this test's tray is the X one.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(20000)) program.kill();
        }
    }
    void startProgram() {
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(VX_QUILLMARK, {});
        ASSERT_TRUE(program.waitForStarted());
        ASSERT_TRUE(VirtualDisplay::waitUntil([&] {
            window = mainWindow(display);
            return !window.empty() && onScreen(display, window);
        }, 20000)) << "the main window did not appear";
    }
    // A second start hands over to the running program, which shows its window.
    void secondStart() {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(VX_QUILLMARK, {});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitCode(), 0);
    }
    void minimise() { display.run({"xdotool", "windowminimize", window}); }
    // A user minimises a window once it has come up: the hand-over of a second start raises and
    // activates it after showing it, so it is given that moment under any load.
    void settled() {
        stays([&] { return onScreen(display, window) && wmState(display, window) == "Normal"; }, 1000);
    }
    bool stays(const std::function<bool()>& holds, int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            if (!holds()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return holds();
    }

    VirtualDisplay display;
    QProcessEnvironment env;
    QProcess program;
    std::string window;
};

}  // namespace

TEST_F(TrayWindow, ALateTrayTakesTheWindowAndMinimisingLeavesNoFrame) {
    startProgram();

    // No notification area yet: the ordinary minimise, the window manager keeps the window.
    minimise();
    ASSERT_TRUE(VirtualDisplay::waitUntil([&] { return wmState(display, window) == "Iconic"; }));
    EXPECT_TRUE(stays([&] { return wmState(display, window) == "Iconic"; }, 3000));

    // The panel comes up: it holds the program's icon, and the minimised window goes into it.
    ASSERT_TRUE(display.startTray()) << display.why();
    EXPECT_TRUE(VirtualDisplay::waitUntil([&] { return display.trayIcons("Quillmark") == 1; }))
        << "the icon did not reach the late tray";
    EXPECT_TRUE(VirtualDisplay::waitUntil(
        [&] { return wmState(display, window).empty() && !onScreen(display, window); }))
        << "state " << wmState(display, window);

    // Back on the screen, then minimised with the tray there: nothing of it stays on the screen.
    secondStart();
    ASSERT_TRUE(VirtualDisplay::waitUntil(
        [&] { return onScreen(display, window) && wmState(display, window) == "Normal"; }));
    settled();
    minimise();
    ASSERT_TRUE(VirtualDisplay::waitUntil([&] { return !onScreen(display, window); }));
    EXPECT_TRUE(stays([&] { return !onScreen(display, window); }, 1500))
        << "an empty frame came back";
    // Minimised first, then taken into the tray: under load the program's hide may come after
    // the window manager's iconify, so the withdrawn state is waited for, not read at once.
    EXPECT_TRUE(VirtualDisplay::waitUntil([&] { return wmState(display, window).empty(); }))
        << "state " << wmState(display, window);
    EXPECT_EQ(display.trayIcons("Quillmark"), 1);

    // Twice, the same.
    secondStart();
    ASSERT_TRUE(VirtualDisplay::waitUntil(
        [&] { return onScreen(display, window) && wmState(display, window) == "Normal"; }));
    settled();
    minimise();
    EXPECT_TRUE(VirtualDisplay::waitUntil([&] { return !onScreen(display, window); }));
    EXPECT_TRUE(stays([&] { return !onScreen(display, window); }, 1500));

    // The panel goes: no icon could bring the window back, so it comes back by itself.
    display.stopTray();
    EXPECT_TRUE(VirtualDisplay::waitUntil(
        [&] { return onScreen(display, window) && wmState(display, window) == "Normal"; }));
}

// A maximised window that went into the tray comes back maximised.
TEST_F(TrayWindow, AMaximisedWindowComesBackFromTheTrayMaximised) {
    vxtest::Sandbox::current().writeFile(
        vxtest::Sandbox::current().dataHome() + "/VXQuillmark/Rirozere.ini",
        "[Layout]\r\nLeft=10\r\nTop=10\r\nMainW=900\r\nMainH=650\r\nState=2\r\n");
    const auto maximised = [&] {
        const std::string state = display.run({"xprop", "-id", window, "_NET_WM_STATE"}).output;
        return state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos &&
               state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
    };
    ASSERT_TRUE(display.startTray()) << display.why();
    startProgram();
    ASSERT_TRUE(VirtualDisplay::waitUntil(maximised)) << "the stored state is not in force";
    ASSERT_TRUE(VirtualDisplay::waitUntil([&] { return display.trayIcons("Quillmark") == 1; }));
    settled();
    minimise();
    ASSERT_TRUE(VirtualDisplay::waitUntil([&] { return !onScreen(display, window); }));
    secondStart();
    ASSERT_TRUE(VirtualDisplay::waitUntil([&] { return onScreen(display, window); }));
    EXPECT_TRUE(VirtualDisplay::waitUntil(maximised))
        << display.run({"xprop", "-id", window, "_NET_WM_STATE"}).output;
}
