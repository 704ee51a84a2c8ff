#pragma once
// The task queue of the main program: the task records that the task programs hand over on the
// IPC queue "VXS_TASK_QUEUE_8", waiting in their order of arrival until the task tick executes
// them one at a time on the main thread.
#include <QString>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/task_types.h"
#include "platform/ipc.h"

namespace vx::app {

// Records that may wait at most: as many as the IPC queue lets wait for a worker. A record beyond
// them is refused, and its sender's send fails, rather than kept without limit (each one holds
// 6264 bytes, and any program of the session may send).
constexpr std::size_t TaskQueueLength = 4096;
// Worker threads of the IPC queue that receive at once.
constexpr unsigned TaskQueueThreads = 16;

// A waiting record and whether it may run with this process's rights without asking: records
// received from a process of the same user. A record that an unprivileged process sends to an
// elevated main program is not, nor one that root working for a user reads back from the restart
// file in that user's folder.
struct TQueuedTask {
    vx::base::TShredderTask Task;
    bool Confirmed = true;
};

// The file that carries the waiting records over an elevated restart, in the session's runtime
// folder: records back to back, nothing else.
inline const char* const TaskQueueFileName = "VXTaskQueue.atq";

// What reading the restart file found.
struct TTaskQueueFileRead {
    bool Found = false;   // a file (or something else) stood there
    int Queued = 0;       // complete records taken into the queue
    int Refused = 0;      // complete records beyond the queue's bound
    QString Error;        // why the file or its tail was not read; empty when all went well
};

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
    bool Push(const vx::base::TShredderTask& Task, bool Confirmed = true);
    // Takes the first record out; none when the queue is empty.
    std::optional<vx::base::TShredderTask> TakeFirst();
    std::optional<TQueuedTask> TakeNext();

    // The restart file's path in the session's runtime folder; empty when that folder is unusable.
    static std::string FilePath();
    // Writes every waiting record, in order, and then Last (when given) to the restart file (a
    // fresh file renamed onto the name, never through a link) and empties the queue. On failure
    // the records stay queued and EInOutError says why.
    void SaveToFile(const vx::base::TShredderTask* Last = nullptr);
    // Reads the complete records of the restart file and deletes it in every case. Only a regular
    // file of the user this process works for is read; a link at its place is not followed. A
    // tail shorter than a record is reported; the records before it are kept.
    static TTaskQueueFileRead ReadFile(std::vector<vx::base::TShredderTask>& Records);
    // ReadFile, and the records at the end of the queue as far as its bound lets them; run as
    // root for another user, unconfirmed.
    TTaskQueueFileRead RestoreFromFile();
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
    std::deque<TQueuedTask> queue_;
    bool refusing_ = false;  // the last record was refused (one warning per flood)
    std::string chanel_;
};

}  // namespace vx::app
