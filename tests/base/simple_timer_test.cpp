#include "base/simple_timer.h"

#include <gtest/gtest.h>

#include "tests/base/qt_event_loop.h"

using vx::base::TTavoSimpleTimer;
using vx::base::TTavoSimpleTimerHandler;

class SimpleTimer : public ::testing::Test {
protected:
    void SetUp() override { vxtest::EnsureQtApp(); }
};

TEST_F(SimpleTimer, IntervalZeroNeverStarts) {
    int ticks = 0;
    auto t = TTavoSimpleTimer::CreateEx(0, [&](TTavoSimpleTimer*) { ++ticks; });
    t->SetEnabled(true);
    EXPECT_FALSE(t->Enabled());
    vxtest::SpinEvents(50);
    EXPECT_EQ(ticks, 0);
    TTavoSimpleTimer plain;
    EXPECT_EQ(plain.Interval(), 1000u);
    EXPECT_FALSE(plain.Enabled());
    EXPECT_FALSE(plain.AutoDisable());
}

TEST_F(SimpleTimer, AutoDisableTicksOncePerStart) {
    int ticks = 0;
    TTavoSimpleTimer t(10, [&](TTavoSimpleTimer* sender) {
        EXPECT_FALSE(sender->Enabled()) << "stopped before its event runs";
        ++ticks;
    });
    t.SetAutoDisable(true);
    t.SetEnabled(true);
    vxtest::SpinEvents(150);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(t.Enabled());
    t.SetEnabled(true);
    vxtest::SpinEvents(150);
    EXPECT_EQ(ticks, 2);
}

TEST_F(SimpleTimer, IntervalZeroOrNoEventPausesAndTheRightChangeResumes) {
    int ticks = 0;
    auto count = [&](TTavoSimpleTimer*) { ++ticks; };
    TTavoSimpleTimer t(10, count);
    t.SetEnabled(true);
    ASSERT_TRUE(vxtest::SpinEvents(1000, [&] { return ticks > 0; }));

    t.SetInterval(0);
    EXPECT_TRUE(t.Enabled());
    ticks = 0;
    vxtest::SpinEvents(60);
    EXPECT_EQ(ticks, 0) << "paused";
    t.SetInterval(20);
    EXPECT_TRUE(vxtest::SpinEvents(1000, [&] { return ticks > 0; })) << "resumed";

    t.SetOnTimer(nullptr);
    EXPECT_TRUE(t.Enabled());
    t.SetOnTimer(count);
    ticks = 0;
    vxtest::SpinEvents(80);
    EXPECT_EQ(ticks, 0) << "assigning an event again does not resume";
    t.SetEnabled(true);
    EXPECT_TRUE(vxtest::SpinEvents(1000, [&] { return ticks > 0; }));
    t.SetEnabled(false);
    ticks = 0;
    vxtest::SpinEvents(50);
    EXPECT_EQ(ticks, 0);
}

TEST_F(SimpleTimer, TwoTimersTickIndependentlyWithThemselvesAsSender) {
    std::vector<TTavoSimpleTimer*> seen;
    auto record = [&](TTavoSimpleTimer* s) { seen.push_back(s); };
    TTavoSimpleTimer fast(10, record), slow(200, record);
    fast.SetEnabled(true);
    slow.SetEnabled(true);
    ASSERT_TRUE(vxtest::SpinEvents(3000, [&] {
        return std::count(seen.begin(), seen.end(), &slow) >= 1;
    }));
    EXPECT_GT(std::count(seen.begin(), seen.end(), &fast), 3);
}

TEST_F(SimpleTimer, TheLastTimerTakesTheHandlerAlongEvenInsideItsOwnTick) {
    ASSERT_EQ(TTavoSimpleTimerHandler::Current(), nullptr);
    {
        TTavoSimpleTimer a, b;
        ASSERT_NE(TTavoSimpleTimerHandler::Current(), nullptr);
        EXPECT_EQ(TTavoSimpleTimerHandler::Current()->RefCount(), 2u);
    }
    EXPECT_EQ(TTavoSimpleTimerHandler::Current(), nullptr);

    TTavoSimpleTimer* self = nullptr;
    bool fired = false;
    self = new TTavoSimpleTimer(10, [&](TTavoSimpleTimer* s) {
        fired = true;
        delete s;
    });
    self->SetEnabled(true);
    ASSERT_TRUE(vxtest::SpinEvents(1000, [&] { return fired; }));
    EXPECT_EQ(TTavoSimpleTimerHandler::Current(), nullptr);
    TTavoSimpleTimer again;  // a new handler
    EXPECT_NE(TTavoSimpleTimerHandler::Current(), nullptr);
}
