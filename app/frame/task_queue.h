#pragma once
// The task queue of the main program: the task records that the task programs hand over on the
// IPC queue "VXS_TASK_QUEUE_8", waiting in their order of arrival until the task tick executes
// them one at a time on the main thread.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "base/task_types.h"
#include "platform/ipc.h"

namespace vx::app {

// Records that may wait at most: as many as the IPC queue lets wait for a worker. A record beyond
// them is refused, and its sender's send fails, rather than kept without limit (each one holds
// 6264 bytes, and any program of the session may send).
constexpr std::size_t TaskQueueLength = 4096;
// Worker threads of the IPC queue that receive at once.
constexpr unsigned TaskQueueThreads = 16;

class TTaskQueue {
  public:
    explicit TTaskQueue(std::size_t Capacity = TaskQueueLength);
    // Closes the channel first: no callback runs into a queue that is gone.
    ~TTaskQueue();
    TTaskQueue(const TTaskQueue&) = delete;
    TTaskQueue& operator=(const TTaskQueue&) = delete;

    // Opens the IPC queue of that name (the queue and its lock exist before its first message);
    // false when it cannot be made, and then no task arrives.
    bool CreateChanel(const std::string& Name);
    // Closes it: senders fail from now on; the records that arrived stay.
    void DestroyChanel();
    bool ChanelInitialized() const { return !chanel_.empty(); }

    // Puts a record at the end; false when Capacity records wait already.
    bool Push(const vx::base::TShredderTask& Task);
    // Takes the first record out; none when the queue is empty.
    std::optional<vx::base::TShredderTask> TakeFirst();
    std::size_t Count() const;
    std::size_t Capacity() const { return capacity_; }
    // Drops every waiting record unexecuted.
    void Clear();
    // The task-queue lock, re-entrant for the thread that holds it: a tick holds it while it
    // executes a task, and the receiving workers wait for it meanwhile.
    std::recursive_mutex& Lock() const { return lock_; }

  private:
    static void OnTaskQueueMessage(const char* Name, const void* Message, uint32_t MessageLength,
                                   void* Answer, uint32_t AnswerLength,
                                   const vx::platform::IpcPeer& Sender, void* Context);

    const std::size_t capacity_;
    mutable std::recursive_mutex lock_;
    std::deque<vx::base::TShredderTask> queue_;
    bool refusing_ = false;  // the last record was refused (one warning per flood)
    std::string chanel_;
};

}  // namespace vx::app
