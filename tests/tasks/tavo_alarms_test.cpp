// The alarm component on a clock the test turns by hand: which alarms fire, in which order, how
// often, where they move on to, and when its timer runs.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>

#include <stdexcept>

#include "tasks/tavo_alarms.h"
#include "tests/support/sandbox.h"

using namespace vx::tasks;
using vx::base::EncodeDateTime;
using vx::base::TDateTime;

namespace {

class Alarms : public ::testing::Test {
protected:
    // The component's timer needs an event dispatcher; the passes themselves are run by hand.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "tasks_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    TTavoClock clock() {
        return {[this] { return ticks; }, [this] { return now; }};
    }
    // One pass a second later.
    void pass() {
        ticks += 1000;
        alarms.CheckAlarms();
    }
    static TDateTime at(int y, int m, int d, int h, int n = 0, int s = 0) {
        return EncodeDateTime(y, m, d, h, n, s, 0);
    }
    void record() {
        alarms.OnAlarm = [this](TTavoAlarms*, TTavoAlarmItem* alarm, TDateTime) {
            fired.push_back(alarm->Name);
        };
    }

    uint32_t ticks = 5000;
    TDateTime now = at(2025, 1, 31, 10, 0, 1);
    TTavoAlarms alarms{nullptr, clock()};
    std::vector<QString> fired;
};

}  // namespace

TEST_F(Alarms, AMonthlyAlarmOnThe31stMovesToTheMonthsLastDayAndKeepsIt) {
    record();
    alarms.Add("m", at(2025, 1, 31, 10), tkEachMonth, true);
    alarms.SetActive(true);
    pass();
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(alarms.Alarms().Items(0)->Time, at(2025, 2, 28, 10));
    now = at(2025, 2, 28, 10, 0, 1);
    pass();
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(alarms.Alarms().Items(0)->Time, at(2025, 3, 28, 10));
}

TEST_F(Alarms, DueAlarmsFireLastAddedFirstOncePerPassAndOneShotsAreGone) {
    record();
    alarms.Add("A", now - 1, tkOneShot, true);
    alarms.Add("B", now - 2, tkOneShot, true);
    alarms.Add("inactive", now - 3, tkEachSecond, false);
    alarms.SetActive(true);
    pass();
    pass();
    EXPECT_EQ(fired, (std::vector<QString>{"B", "A"}));
    EXPECT_EQ(alarms.GetAlarmID(QStringLiteral("a")), -1);
    EXPECT_EQ(alarms.Alarms().Count(), 1);
}

TEST_F(Alarms, PassesKeepTheirRateAcrossTheTickWrap) {
    ticks = 0xFFFFFE00u;
    TTavoAlarms wrapped(nullptr, clock());
    wrapped.OnAlarm = [this](TTavoAlarms*, TTavoAlarmItem* alarm, TDateTime) {
        fired.push_back(alarm->Name);
    };
    wrapped.Add("w", now - 1, tkOneShot, true);
    wrapped.SetActive(true);
    ticks += 500;  // too soon after the last pass
    wrapped.CheckAlarms();
    EXPECT_TRUE(fired.empty());
    ticks += 500;  // past 2^32: 1000 ms after the last pass
    ASSERT_LT(ticks, 0x1000u);
    wrapped.CheckAlarms();
    EXPECT_EQ(fired, (std::vector<QString>{"w"}));
}

TEST_F(Alarms, AnAlarmPeriodsBehindFiresOnceAndMovesToItsFirstTimeAfterNow) {
    record();
    const TDateTime behind = vx::base::IncMinute(now, -150);
    alarms.Add("h", behind, tkEachHour, true);
    alarms.SetActive(true);
    for (int i = 0; i < 5; ++i) pass();
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(alarms.Alarms().Items(0)->Time, vx::base::IncMinute(behind, 180));
}

TEST_F(Alarms, AHandlerThatRebuildsTheListEndsThePass) {
    // Each of the old alarms would fire in this pass; the handler replaces them all at the first.
    alarms.Add("old1", now - 1, tkEachMinute, true);
    alarms.Add("old2", now - 1, tkEachMinute, true);
    alarms.SetActive(true);
    int nested = 0;
    alarms.OnAlarm = [&](TTavoAlarms* sender, TTavoAlarmItem* alarm, TDateTime) {
        fired.push_back(alarm->Name);
        if (alarm->Name != "old2") return;
        sender->CheckAlarms();  // a timer event while the handler pumps: no second pass
        ++nested;
        sender->Alarms().Clear();
        sender->Add("new-due", now - 1, tkOneShot, true);
        sender->Add("new-later", now + 1, tkEachDay, true);
    };
    pass();
    EXPECT_EQ(fired, (std::vector<QString>{"old2"}));
    pass();
    pass();
    EXPECT_EQ(fired, (std::vector<QString>{"old2", "new-due"}));
    ASSERT_EQ(alarms.Alarms().Count(), 1);
    EXPECT_EQ(alarms.Alarms().Items(0)->Name, "new-later");
    EXPECT_EQ(alarms.Alarms().Items(0)->Time, now + 1);  // never re-timed by the old alarm's step
    EXPECT_EQ(nested, 1);
}

TEST_F(Alarms, AHandlerExceptionLeavesThePassAndTheAlarmFiresAgainNextPass) {
    alarms.Add("x", now - 1, tkOneShot, true);
    alarms.SetActive(true);
    int calls = 0;
    alarms.OnAlarm = [&](TTavoAlarms*, TTavoAlarmItem*, TDateTime) {
        if (++calls == 1) throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(pass(), std::runtime_error);
    pass();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(alarms.Alarms().Count(), 0);
}

TEST_F(Alarms, TheTimerRunsOnlyWhileActiveWithAlarms) {
    alarms.SetActive(true);
    EXPECT_FALSE(alarms.Running());
    EXPECT_FALSE(alarms.TimerEnabled());
    alarms.Add("a", now + 1, tkOneShot, true);
    EXPECT_TRUE(alarms.Running());
    EXPECT_TRUE(alarms.TimerEnabled());
    EXPECT_EQ(alarms.GetAlarmID(1), -1);
    EXPECT_THROW(alarms.Delete(1), EListError);
    EXPECT_TRUE(alarms.TimerEnabled());
    alarms.Delete(0);
    EXPECT_FALSE(alarms.TimerEnabled());

    alarms.SetActive(false);
    const int32_t id = alarms.Add("b", now + 1, tkOneShot, true);
    EXPECT_FALSE(alarms.TimerEnabled());
    alarms.SetActive(true);
    EXPECT_TRUE(alarms.DeleteByID(id));
    EXPECT_FALSE(alarms.DeleteByID(id));
    EXPECT_FALSE(alarms.TimerEnabled());
    // Identifiers are never used again.
    EXPECT_EQ(alarms.Add("c", now, tkOneShot, true), id + 1);
}

TEST_F(Alarms, TheListRoundTripsThroughAFileAndAWrongStreamChangesNothing) {
    alarms.Add(QStringLiteral("Übung"), at(2025, 3, 1, 8), tkEachWeek, true);
    alarms.Add("zwei", at(2026, 7, 4, 23, 59, 59), tkEachYear, false);
    alarms.Alarms().Items(1)->Indicator = -7;
    const QString file =
        QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/alarms.bin";
    alarms.SaveCollectionToFile(file);

    TTavoAlarms loaded(nullptr, clock());
    loaded.Add("stays", now, tkOneShot, true);
    QByteArray junk("TAVX\x01\0\0\0\0", 9);
    QBuffer wrongMarker(&junk);
    wrongMarker.open(QIODevice::ReadOnly);
    EXPECT_THROW(loaded.LoadCollectionFromStream(wrongMarker), EReadError);
    QByteArray whole;
    {
        QBuffer out(&whole);
        out.open(QIODevice::WriteOnly);
        alarms.SaveCollectionToStream(out);
    }
    QByteArray cut = whole.left(whole.size() - 3);
    QBuffer truncated(&cut);
    truncated.open(QIODevice::ReadOnly);
    EXPECT_THROW(loaded.LoadCollectionFromStream(truncated), EReadError);
    ASSERT_EQ(loaded.Alarms().Count(), 1);
    EXPECT_EQ(loaded.Alarms().Items(0)->Name, "stays");

    loaded.LoadCollectionFromFile(file);
    ASSERT_EQ(loaded.Alarms().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TTavoAlarmItem* a = alarms.Alarms().Items(i);
        const TTavoAlarmItem* b = loaded.Alarms().Items(i);
        EXPECT_EQ(a->Name, b->Name);
        EXPECT_EQ(a->Time, b->Time);
        EXPECT_EQ(a->Kind, b->Kind);
        EXPECT_EQ(a->Active, b->Active);
        EXPECT_EQ(a->Indicator, b->Indicator);
    }
}
