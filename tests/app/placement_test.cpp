// Where the main window opens: the real program under a real window manager saves its place at
// the end and opens there again at the next start, however often, with the frame around it.
#include <gtest/gtest.h>

#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <ostream>

#include "base/profile_ini_file.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_display.h"

// Readable failures.
void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace {

struct Seen {
    QPoint client;  // where the screen shows the window's client area
    QPoint frame;   // and where the frame the window manager drew around it starts
};

// The main window's ids on the display (its title names the copy).
std::optional<Seen> mainWindowOnScreen(const vxtest::VirtualDisplay& display) {
    const auto tree = display.run({"xwininfo", "-root", "-tree"});
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"[^\"]*PC-Version[^\"]*\""),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromStdString(tree.output));
    if (!match.hasMatch()) return std::nullopt;
    const auto info = display.run({"xwininfo", "-id", match.captured(1).toStdString()});
    const QString text = QString::fromStdString(info.output);
    if (!text.contains(QStringLiteral("IsViewable"))) return std::nullopt;
    auto number = [&](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(text).captured(1).toInt();
    };
    Seen seen;
    seen.client = {number("Absolute upper-left X"), number("Absolute upper-left Y")};
    seen.frame =
        seen.client - QPoint(number("Relative upper-left X"), number("Relative upper-left Y"));
    return seen;
}

QPoint savedPosition(const QString& ini) {
    vx::base::TProfileIniFile file(ini);
    return {file.ReadInteger("Layout", "Left", -1), file.ReadInteger("Layout", "Top", -1)};
}

}  // namespace

TEST(WindowPlacement, SavedAndRestoredThreeTimesUnderAWindowManagerTheWindowStaysPut) {
    vxtest::VirtualDisplay display;
    if (!display.ok()) GTEST_SKIP() << "no display with a window manager: " << display.why();
    const QString ini =
        QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/VXQuillmark/Rirozere.ini";

    // One session of the program: it opens, the window manager frames it, the session ends.
    auto session = [&]() -> std::optional<Seen> {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display.display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(VX_QUILLMARK, {});
        if (!program.waitForStarted()) return std::nullopt;
        std::optional<Seen> seen, previous;
        // Settled: the window is shown and stands where it stood a moment before.
        vxtest::VirtualDisplay::waitUntil([&] {
            previous = seen;
            seen = mainWindowOnScreen(display);
            return seen && previous && seen->client == previous->client;
        });
        program.terminate();  // the end of the session saves the settings
        EXPECT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return seen;
    };

    const std::optional<Seen> first = session();
    ASSERT_TRUE(first) << "the main window did not appear";
    ASSERT_NE(first->client, first->frame) << "the window manager drew no frame";
    const QPoint saved = savedPosition(ini);
    EXPECT_EQ(saved, first->client) << "the place saved is the place the screen showed";

    for (int start = 2; start <= 4; ++start) {
        SCOPED_TRACE(start);
        const std::optional<Seen> again = session();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->client, first->client);
        EXPECT_EQ(again->frame, first->frame);
        EXPECT_EQ(savedPosition(ini), saved);
    }
}
