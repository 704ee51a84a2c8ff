#include "platform/ipc_event.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace vx::platform;

TEST(NamedEvent, ManualResetEventStopsAServiceWaitingInAnotherProcess) {
    const std::string name = "Vellumtrex Sichere Loeschzonen 8ShutdownEvent";
    EXPECT_EQ(NamedEvent::open(name), nullptr);
    auto ev = NamedEvent::create(name, true, false);
    ASSERT_NE(ev, nullptr);
    EXPECT_FALSE(ev->wait(50));

    pid_t pid = fork();
    if (pid == 0) {
        usleep(100000);
        auto other = NamedEvent::open(name);
        _exit(other && other->set() ? 0 : 1);
    }
    EXPECT_TRUE(ev->wait(kIpcInfinite));
    EXPECT_TRUE(ev->wait(0)) << "a manual-reset event stays set";
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ev->reset());
    EXPECT_FALSE(ev->wait(0));

    auto again = NamedEvent::create(name, true, true);  // opens the existing one, state kept
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->wait(0));
    ev.reset();
    EXPECT_NE(NamedEvent::open(name), nullptr) << "a handle is still open";
    again.reset();
    EXPECT_EQ(NamedEvent::open(name), nullptr) << "gone with its last handle";
}

TEST(NamedEvent, AnEventLeftByAKilledProcessStartsAfresh) {
    pid_t pid = fork();
    if (pid == 0) {
        auto ev = NamedEvent::create("stale", true, false);
        if (ev) ev->set();
        _exit(ev ? 0 : 1);  // no destructor runs, as in a crash
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(NamedEvent::open("stale"), nullptr);
    auto fresh = NamedEvent::create("stale", true, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->wait(0)) << "not the signalled state of the dead one";
}

TEST(NamedEvent, AutoResetEventReleasesOneWaitPerSet) {
    auto ev = NamedEvent::create("auto", false, true);
    ASSERT_NE(ev, nullptr);
    auto opened = NamedEvent::open("auto");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->wait(0));
    EXPECT_FALSE(ev->wait(0));
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        opened->set();
    });
    EXPECT_TRUE(ev->wait(5000));
    setter.join();
    EXPECT_FALSE(ev->wait(0));
}
