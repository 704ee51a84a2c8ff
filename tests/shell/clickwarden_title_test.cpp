// The helper's window on a real display with a window manager: its title names the suite once.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include "tests/support/command.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_display.h"

namespace {

TEST(ClickwardenOnADisplay, TheWindowTitleNamesTheSuiteOnce) {
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no display with a window manager: " << display.why();
    if (!vxtest::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    const auto& box = vxtest::Sandbox::current();
    const std::string list = box.writeFile("liste.txt", "del\n" + box.tmpDir() + "/fehlt.txt\n");

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    helper.setProcessEnvironment(env);
    helper.start(VX_CLICKWARDEN, {QString::fromStdString(list)});
    ASSERT_TRUE(helper.waitForStarted());
    std::string titles;
    ASSERT_TRUE(vxtest::VirtualDisplay::waitUntil([&] {
        titles.clear();
        const auto found = display.run({"xdotool", "search", "--onlyvisible", "--pid",
                                        std::to_string(helper.processId())});
        for (const QString& id : QString::fromStdString(found.output).split('\n', Qt::SkipEmptyParts))
            titles += display.run({"xdotool", "getwindowname", id.toStdString()}).output;
        return !titles.empty();
    }));
    EXPECT_EQ(QString::fromStdString(titles).count(QStringLiteral("Vellumtrex Rirozere")),
              QString::fromStdString(titles).count('\n'))
        << titles;
    helper.kill();
    helper.waitForFinished();
}

}  // namespace
