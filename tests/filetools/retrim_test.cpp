// RETRIM through fstrim (a stand-in launcher, a missing tool, the real tool on an image) and the
// tool runner that keeps the window's events running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <sys/stat.h>

#include "filetools/retrim.h"
#include "platform/console_capture.h"
#include "scan_support.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::filetools;

namespace {

struct Logged {
    QString text;
    int kind;
};

std::string executable(const std::string& rel, const std::string& script) {
    const std::string path = vxtest::Sandbox::current().writeFile(rel, script);
    chmod(path.c_str(), 0755);
    return path;
}

QStringList texts(const std::vector<Logged>& lines) {
    QStringList out;
    for (const Logged& l : lines) out << l.text;
    return out;
}

}  // namespace

TEST(Retrim, ThroughTheLauncherSuccessLinesOnlyAfterExitZero) {
    vxtest::EnsureQtApp();
    const auto& box = vxtest::Sandbox::current();
    const std::string fstrim = executable("bin/fstrim", "#!/bin/sh\nexit 99\n");
    for (int status : {0, 1}) {
        const std::string argsFile = box.tmpDir() + "/args" + std::to_string(status);
        const std::string launcher = executable(
            "bin/launcher" + std::to_string(status),
            "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + argsFile +
                "'\necho 'fstrim: /mnt/daten: FITRIM ioctl failed: Operation not supported'\nexit " +
                std::to_string(status) + "\n");
        vxtest::ScopedEnv env("VELLUMTREX_ELEVATE", launcher);
        std::vector<Logged> lines;
        TRetrimRun run({"/mnt/daten/"}, {QString::fromStdString(fstrim), true},
                       [&](const QString& t, int k) { lines.push_back({t, k}); });
        int pumps = 0;
        run.RunCaptured([&] { ++pumps; });
        EXPECT_TRUE(run.Done());

        const QString args = QString::fromStdString(vxtest::readFile(argsFile));
        EXPECT_TRUE(args.endsWith(QString::fromStdString(fstrim) + "\n-v\n/mnt/daten\n")) << args.toStdString();
        EXPECT_TRUE(args.startsWith("/usr/bin/env\n"));
        EXPECT_TRUE(args.contains("VELLUMTREX_INVOKING_UID="));

        const QStringList t = texts(lines);
        EXPECT_EQ(t.first(), RetrimStartText);
        EXPECT_EQ(t.last(), RetrimEndText);
        EXPECT_EQ(t.contains(RetrimDoneText), status == 0);
        EXPECT_EQ(t.contains(RetrimRunsText), status == 0);
        if (status != 0) {
            bool errorLine = false;
            for (const Logged& l : lines)
                if (l.kind == 2 && l.text.contains("Exitstatus 1") && l.text.contains("FITRIM ioctl failed"))
                    errorLine = true;
            EXPECT_TRUE(errorLine) << t.join('|').toStdString();
        }
    }
}

TEST(Retrim, WithoutFstrimNothingStarts) {
    std::vector<Logged> lines;
    TRetrimRun run({"/"}, {QString(), false}, [&](const QString& t, int k) { lines.push_back({t, k}); });
    run.Start();
    EXPECT_TRUE(run.Done());
    EXPECT_EQ(texts(lines), QStringList({RetrimStartText, RetrimUnavailableText, RetrimEndText}));
}

TEST(Retrim, ARunWithoutCaptureLogsItsEndWhenItComes) {
    vxtest::EnsureQtApp();
    const std::string fstrim = executable("bin/fstrim", "#!/bin/sh\nsleep 0.3\necho \"$2: 1 MiB (1048576 bytes) trimmed\"\n");
    std::vector<Logged> lines;
    TRetrimRun run({"/a/", "/b/"}, {QString::fromStdString(fstrim), false},
                   [&](const QString& t, int k) { lines.push_back({t, k}); });
    run.Start();
    EXPECT_FALSE(run.Done());
    EXPECT_EQ(texts(lines), QStringList({RetrimStartText}));
    while (!run.Step(50)) {
    }
    EXPECT_EQ(texts(lines), QStringList({RetrimStartText, "/a: 1 MiB (1048576 bytes) trimmed",
                                         "/b: 1 MiB (1048576 bytes) trimmed", RetrimDoneText,
                                         RetrimRunsText, RetrimEndText}));
}

TEST(Retrim, RealFstrimOnAnExt4Image) {
    VX_SKIP_UNLESS_ROOT();
    VX_SKIP_UNLESS_MOUNT();
    vxtest::EnsureQtApp();
    const TRetrimSetup setup = DefaultRetrimSetup();
    if (setup.FstrimPath.isEmpty()) GTEST_SKIP() << "fstrim is not installed";
    EXPECT_FALSE(setup.Elevate);
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 32ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    std::vector<Logged> lines;
    TRetrimRun run({QString::fromStdString(image.mountPoint() + "/")}, setup,
                   [&](const QString& t, int k) { lines.push_back({t, k}); });
    run.RunCaptured([] { QCoreApplication::processEvents(); });
    const QStringList t = texts(lines);
    ASSERT_GE(t.size(), 4) << t.join('|').toStdString();
    EXPECT_TRUE(t[1].contains("trimmed")) << t.join('|').toStdString();
    EXPECT_TRUE(t.contains(RetrimDoneText));
    EXPECT_EQ(t.last(), RetrimEndText);
}

TEST(RunConsoleCaptured, ACharacterAcrossTwoReadsArrivesWholeWhileTimersFire) {
    vxtest::EnsureQtApp();
    // 2399 bytes, then "ä" (two bytes): the first read of 2400 bytes ends inside it.
    const auto& box = vxtest::Sandbox::current();
    const std::string data = box.writeFile("bin/print.txt", std::string(2399, 'a') + "\xC3\xA4" "ende");
    // One write of the whole text, then the tool runs on for a while.
    const std::string script =
        box.writeFile("bin/print.sh", "cat '" + data + "'\nsleep 0.5\nexit 3\n");
    bool fired = false;
    QTimer::singleShot(100, [&] { fired = true; });
    QStringList chunks;
    const int status = RunConsoleCaptured({"/bin/sh", QString::fromStdString(script)},
                                          [&](const QString& c) { chunks << c; });
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(fired);
    for (const QString& c : chunks) EXPECT_FALSE(c.contains(QChar::ReplacementCharacter));
    const QString all = chunks.join(QString());
    EXPECT_EQ(all, QString(2399, 'a') + QStringLiteral("äende"));
    EXPECT_EQ(RunConsoleCaptured({"/gibt/es/nicht"}, {}), -1);
}

TEST(RunConsoleCaptured, TheJoinerHoldsBackOnlyAnUnfinishedSequence) {
    vx::platform::Utf8ChunkJoiner j;
    EXPECT_EQ(j.take("ab\xE2\x82"), "ab");
    EXPECT_EQ(j.take("\xAC!"), "\xE2\x82\xAC!");
    EXPECT_EQ(j.take("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(j.take("x\xC3"), "x");
    EXPECT_EQ(j.flush(), "\xC3");
    EXPECT_EQ(j.take("\x80z"), "\x80z");  // a stray continuation byte is passed on as it is
}
