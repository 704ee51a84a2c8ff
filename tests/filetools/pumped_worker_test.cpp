// Long page work on a worker while the caller pumps: what the work threw comes back to the
// caller, and a pump that throws never leaves the worker running on the caller's stack.
#include "filetools/pumped_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

using vx::filetools::RunWhilePumping;

TEST(PumpedWorker, TheWorksFailureIsReturnedAfterItsPartialResult) {
    std::thread worker;
    std::atomic<bool> release{false};
    int pumped = 0;
    std::string partial;
    const std::exception_ptr failure = RunWhilePumping(
        worker,
        [&] {
            partial = "erste Gruppe";
            while (!release) std::this_thread::yield();
            throw std::runtime_error("Lesefehler");
        },
        [&](int pass) {
            EXPECT_EQ(pass, ++pumped);
            release = true;
        });
    EXPECT_FALSE(worker.joinable());
    EXPECT_GE(pumped, 1);
    EXPECT_EQ(partial, "erste Gruppe");
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
}

TEST(PumpedWorker, APumpThatThrowsWaitsForTheWorkBeforeItLeaves) {
    std::thread worker;
    std::atomic<bool> stop{false};
    // Lives on this frame like the pages' collected lists: the work must be over when it goes.
    bool finished = false;
    EXPECT_THROW(RunWhilePumping(
                     worker,
                     [&] {
                         while (!stop) std::this_thread::yield();
                         finished = true;
                     },
                     [&](int) {
                         stop = true;
                         throw std::runtime_error("Fenster geschlossen");
                     }),
                 std::runtime_error);
    EXPECT_FALSE(worker.joinable());
    EXPECT_TRUE(finished);
}
