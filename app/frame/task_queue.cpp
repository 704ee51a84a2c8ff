#include "app/frame/task_queue.h"

#include <QString>
#include <QtGlobal>
#include <cstring>

#include "app/fm_main.h"
#include "platform/ipc_queue.h"

namespace vx::app {

using vx::base::TShredderTask;

TTaskQueue::TTaskQueue(std::size_t Capacity) : capacity_(Capacity) {}

TTaskQueue::~TTaskQueue() {
    DestroyChanel();
}

bool TTaskQueue::CreateChanel(const std::string& Name) {
    if (ChanelInitialized() || Name.empty()) return false;
    vx::platform::IpcQueueOptions options;
    options.maxThreads = TaskQueueThreads;
    options.maxQueueLength = static_cast<unsigned>(capacity_);
    options.requestSize = sizeof(TShredderTask);
    if (!vx::platform::createIpcQueue(Name, &TTaskQueue::OnTaskQueueMessage, this, options))
        return false;
    chanel_ = Name;
    return true;
}

void TTaskQueue::DestroyChanel() {
    if (!ChanelInitialized()) return;
    vx::platform::destroyIpcQueue(chanel_);
    chanel_.clear();
}

bool TTaskQueue::Push(const TShredderTask& Task) {
    std::lock_guard lock(lock_);
    if (queue_.size() >= capacity_) return false;
    queue_.push_back(Task);
    return true;
}

std::optional<TShredderTask> TTaskQueue::TakeFirst() {
    std::lock_guard lock(lock_);
    if (queue_.empty()) return std::nullopt;
    TShredderTask task = queue_.front();
    queue_.pop_front();
    return task;
}

std::size_t TTaskQueue::Count() const {
    std::lock_guard lock(lock_);
    return queue_.size();
}

void TTaskQueue::Clear() {
    std::lock_guard lock(lock_);
    queue_.clear();
}

void TTaskQueue::OnTaskQueueMessage(const char*, const void* Message, uint32_t MessageLength, void*,
                                    uint32_t, const vx::platform::IpcPeer& Sender, void* Context) {
    auto* self = static_cast<TTaskQueue*>(Context);
    // The channel admits records of their size only; anything else is no task.
    if (MessageLength != sizeof(TShredderTask)) {
        vx::platform::refuseIpcRequest();
        return;
    }
    // Copied out of the message: the record is read in place later, aligned for every field.
    TShredderTask task;
    std::memcpy(&task, Message, sizeof task);
    bool taken = false;
    bool firstRefusal = false;
    {
        std::lock_guard lock(self->lock_);
        taken = self->queue_.size() < self->capacity_;
        if (taken) {
            self->queue_.push_back(task);
            self->refusing_ = false;
        } else {
            firstRefusal = !self->refusing_;
            self->refusing_ = true;
        }
    }
    if (!taken) {
        vx::platform::refuseIpcRequest();
        if (firstRefusal)
            qWarning("Aufgaben werden abgewiesen (Prozess %d): %zu Aufgaben warten bereits",
                     int(Sender.pid), self->capacity_);
        return;
    }
    // The command stays out of the error output and the journal: it names what is to be wiped.
    qInfo("Aufgabe empfangen (Prozess %d)", int(Sender.pid));
}

// ---------------------------------------------------------------------------------------------
// The frame's part: the channel lives from the start's single-instance check to the end.

void TfmMain::createTaskQueue() {
    FTaskQueueChanelInitialized = FTaskQueue.CreateChanel(TaskQueueName.toStdString());
    if (!FTaskQueueChanelInitialized)
        qWarning("Die Aufgabenwarteschlange %s konnte nicht angelegt werden",
                 qPrintable(TaskQueueName));
}

void TfmMain::destroyTaskQueue() {
    if (FTaskQueueChanelInitialized) {
        FTaskQueue.DestroyChanel();
        FTaskQueueChanelInitialized = false;
    }
}

void TfmMain::ProcessTaskQueue() {
    // The records wait until the task execution takes them.
}

std::size_t TfmMain::WaitingTaskCount() {
    return FTaskQueue.Count();
}

}  // namespace vx::app
