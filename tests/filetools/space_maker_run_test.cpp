// A space-maker run on its worker threads: its log lines, switching off mid-pass and at once on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>

#include "filetools/space_maker_run.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

struct Frame {
    std::atomic<bool> cancel{false}, busy{false}, collected{true}, cleaned{true};
    std::recursive_mutex main;  // stands for the main thread: one call at a time
    QStringList log;
    int64_t ended = -1;
    std::function<void(const QString&)> onLog = [](const QString&) {};

    TRoomMakerRunEvents events() {
        TRoomMakerRunEvents e;
        e.OnMain = [this](const std::function<void()>& call) {
            std::lock_guard<std::recursive_mutex> lock(main);
            call();
        };
        e.Log = [this](const QString& line) {
            log << line;
            onLog(line);
        };
        e.Ended = [this](int64_t freed) { ended = freed; };
        return e;
    }
    TRoomMakerRunFlags flags() { return {&cancel, &busy, &collected, &cleaned}; }
};

TRoomMakerSnapshot rowsOf(const std::string& folder) {
    TRoomMakerSnapshot snapshot;
    snapshot.DaysTillDelete = 0;
    snapshot.Rows = {{QString::fromStdString(folder), "moderat"}};
    return snapshot;
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(SpaceMakerRun, ARunLogsItsPassesAndEndsIdle) {
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("run");
    const std::string file = box.writeFile("run/a", "1234");
    Frame frame;
    TRoomMakerRunner runner(frame.flags(), frame.events());
    {
        std::lock_guard<std::recursive_mutex> lock(frame.main);
        ASSERT_TRUE(runner.Start(rowsOf(folder), {}));
        EXPECT_FALSE(runner.Start(rowsOf(folder), {}));  // the first still works
    }
    runner.Reap(true);
    EXPECT_EQ(frame.log, (QStringList{"Platzschaffer Analyse: Ende", "Platzschaffer Aktionen: Start",
                                      QString::fromStdString("Datei: " + file),
                                      "Platzschaffer Aktionen: Ende"}));
    EXPECT_EQ(frame.ended, 4);
    EXPECT_FALSE(frame.busy || exists(file));
    EXPECT_TRUE(frame.collected && frame.cleaned);
}

TEST(SpaceMakerRun, OffDuringCleaningLeavesTheRestAndOnAgainWaitsForBothPasses) {
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("off");
    for (const char* name : {"a", "b", "c"}) box.writeFile(std::string("off/") + name, "x");
    Frame frame;
    TRoomMakerRunner runner(frame.flags(), frame.events());
    bool refused = false;
    frame.onLog = [&](const QString& line) {
        if (!line.startsWith("Datei: ")) return;
        frame.cancel = true;  // switched off while the first file is reported
        frame.cancel = false;  // and on again at once, which clears the run's flags
        frame.busy = false;
        refused = !runner.Start(rowsOf(folder), {});
        frame.cancel = true;
    };
    {
        std::lock_guard<std::recursive_mutex> lock(frame.main);
        ASSERT_TRUE(runner.Start(rowsOf(folder), {}));
    }
    runner.Reap(true);
    EXPECT_TRUE(refused);
    EXPECT_EQ(frame.log.size(), 3);  // no end line after the cut
    EXPECT_EQ(frame.ended, -1);
    int left = 0;
    for (const char* name : {"a", "b", "c"}) left += exists(folder + "/" + name);
    EXPECT_EQ(left, 2);
    EXPECT_TRUE(frame.collected && frame.cleaned);
    // Once both passes ended, switching on lets the next run start.
    frame.cancel = false;
    frame.onLog = [](const QString&) {};
    {
        std::lock_guard<std::recursive_mutex> lock(frame.main);
        EXPECT_TRUE(runner.Start(rowsOf(folder), {}));
    }
    runner.Reap(true);
    EXPECT_EQ(frame.ended, 2);
}
