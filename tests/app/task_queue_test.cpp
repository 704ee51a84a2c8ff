// The reception of task records on the main program's task queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/frame/task_queue.h"
#include "base/task_types.h"
#include "frame_fixture.h"
#include "platform/ipc_queue.h"

using namespace vx::app;
using vx::base::TShredderTask;

namespace {

bool sendTask(const QString& kommando) {
    TShredderTask task{};
    task.SetKommando(kommando);
    char answer = 0;
    return vx::platform::sendIpcMessage(TaskQueueName.toStdString(), &task, sizeof task, &answer,
                                        0, 10000);
}

}  // namespace

class TaskQueueReception : public FrameTest {};

TEST_F(TaskQueueReception, RecordsBeyondTheBoundAreRefusedAndTheQueueKeepsTheBound) {
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FTaskQueueChanelInitialized);
    ASSERT_EQ(frame->TaskQueue().Capacity(), 4096u);

    // Four programs send at once, more than the queue may hold.
    constexpr int senders = 4, each = 1025;
    std::atomic<int> taken{0}, refused{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < each; ++i)
                ++(sendTask(QStringLiteral("Verzeichnis | /tmp/%1-%2").arg(s).arg(i)) ? taken
                                                                                      : refused);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(taken.load(), 4096);
    EXPECT_EQ(refused.load(), senders * each - 4096);
    EXPECT_EQ(frame->WaitingTaskCount(), 4096u);

    // A record taken out makes room for exactly one more, which queues at the end.
    ASSERT_TRUE(frame->TaskQueue().TakeFirst().has_value());
    EXPECT_TRUE(sendTask("Plugins | last"));
    EXPECT_FALSE(sendTask("Plugins | one too many"));
    EXPECT_EQ(frame->WaitingTaskCount(), 4096u);
    std::optional<TShredderTask> last;
    while (auto task = frame->TaskQueue().TakeFirst()) last = task;
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->KommandoText(), "Plugins | last");
    EXPECT_TRUE(sendTask("Plugins | after the queue ran empty"));
    EXPECT_EQ(frame->WaitingTaskCount(), 1u);
}
