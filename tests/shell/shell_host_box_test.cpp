// The host program on a real display: a command whose helper cannot be started shows its message
// box; a key press closes it and the host ends cleanly with the command's result.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QString>

#include "shell/ext/shell_ext_com.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_display.h"

namespace {

using namespace vx::shell;

TEST(ShellHostOnADisplay, ClosingTheMessageBoxEndsTheHostWithExitCodeZero) {
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no display with a window manager: " << display.why();
    if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";

    void* library = dlopen(VX_SHELL_EXT_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registerServer =
        reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
    auto unregisterServer =
        reinterpret_cast<DllUnregisterServerFn>(dlsym(library, "DllUnregisterServer"));
    ASSERT_TRUE(registerServer && unregisterServer);
    ASSERT_EQ(registerServer(), S_OK);
    // A "Clickwarden" that is a folder cannot be started: the extension says so in a box and
    // the command itself counts as done.
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("install");
    box.makeDir("install/Clickwarden");
    vxshelltest::setMachineRootDir(folder);
    const std::string file = box.writeFile("Ordner/a.txt", "x");

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    host.setProcessEnvironment(env);
    host.start(VX_SHELL_HOST, {"--verb", "0", "--", QString::fromStdString(file)});
    ASSERT_TRUE(host.waitForStarted());

    std::string window;
    const bool shown = vxtest::VirtualDisplay::waitUntil([&] {
        const auto found = display.run({"xdotool", "search", "--onlyvisible", "--name", "^Fehler"});
        if (found.exitCode != 0 || found.output.empty()) return false;
        window = found.output.substr(0, found.output.find('\n'));
        return true;
    });
    ASSERT_TRUE(shown) << "no message box appeared";
    // The user presses Enter in the box: the key goes through the server to the focused box.
    const auto pressed = display.run(
        {"xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "Return"});
    ASSERT_EQ(pressed.exitCode, 0) << pressed.output;

    ASSERT_TRUE(host.waitForFinished(20000)) << "the box did not close";
    const QString output = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Fehler beim Ausführen des Shredders")) << output.toStdString();
    EXPECT_EQ(unregisterServer(), S_OK);
}

}  // namespace
