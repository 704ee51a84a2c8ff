#include "app/frame/task_queue.h"

#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/in_out_error.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/ipc_queue.h"
#include "platform/user_rights.h"
#include "platform/files.h"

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

bool TTaskQueue::Push(const TShredderTask& Task, bool Confirmed) {
    std::lock_guard lock(lock_);
    if (queue_.size() >= capacity_) return false;
    queue_.push_back({Task, Confirmed});
    return true;
}

std::optional<TQueuedTask> TTaskQueue::TakeNext() {
    std::lock_guard lock(lock_);
    if (queue_.empty()) return std::nullopt;
    TQueuedTask task = queue_.front();
    queue_.pop_front();
    return task;
}

std::optional<TShredderTask> TTaskQueue::TakeFirst() {
    auto next = TakeNext();
    if (!next) return std::nullopt;
    return next->Task;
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
            // An elevated program asks before it runs what an unprivileged process sent.
            self->queue_.push_back({task, Sender.uid == ::geteuid()});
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
// The restart file

std::string TTaskQueue::FilePath() {
    const std::string folder = vx::platform::ipcDirectory(vx::platform::IpcScope::User);
    return folder.empty() ? std::string() : folder + "/" + TaskQueueFileName;
}

void TTaskQueue::SaveToFile(const TShredderTask* Last) {
    std::lock_guard lock(lock_);
    const std::string path = FilePath();
    if (path.empty())
        throw vx::base::EInOutError("VXTaskQueue.atq: Der Laufzeitordner der Sitzung ist nicht verwendbar");
    std::vector<char> bytes;
    bytes.reserve(queue_.size() * sizeof(TShredderTask));
    for (const TQueuedTask& queued : queue_) {
        const char* raw = reinterpret_cast<const char*>(&queued.Task);
        bytes.insert(bytes.end(), raw, raw + sizeof(TShredderTask));
    }
    if (Last) {
        const char* raw = reinterpret_cast<const char*>(Last);
        bytes.insert(bytes.end(), raw, raw + sizeof(TShredderTask));
    }
    vx::platform::SaveOptions options;
    options.newFileMode = 0600;
    options.newFileToInvokingUser = true;
    const int error = vx::platform::saveFile(path, bytes.data(), bytes.size(), options);
    if (error != 0) throw vx::base::EInOutError(path + ": " + vx::platform::errorText(error));
    queue_.clear();
}

TTaskQueueFileRead TTaskQueue::RestoreFromFile() {
    std::vector<TShredderTask> records;
    TTaskQueueFileRead result = ReadFile(records);
    // The file lies in the user's folder, where any program of that user may have rewritten it:
    // run as root for the user, each record is asked about again.
    const bool confirmed = !vx::platform::actsForAnotherUser();
    std::lock_guard lock(lock_);
    for (const TShredderTask& record : records) {
        if (queue_.size() >= capacity_) {
            ++result.Refused;
            continue;
        }
        queue_.push_back({record, confirmed});
        ++result.Queued;
    }
    return result;
}

TTaskQueueFileRead TTaskQueue::ReadFile(std::vector<TShredderTask>& Records) {
    TTaskQueueFileRead result;
    vx::platform::UniqueFd dir(vx::platform::openIpcDirectory(vx::platform::IpcScope::User));
    if (!dir.ok()) {
        result.Error = QStringLiteral("Der Laufzeitordner der Sitzung ist nicht verwendbar.");
        return result;
    }
    struct stat st {};
    if (::fstatat(dir.get(), TaskQueueFileName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) result.Error = QString::fromStdString(vx::platform::errorText(errno));
        return result;
    }
    result.Found = true;
    // Whatever stands there goes, read or not: it serves one restart.
    struct RemoveAtEnd {
        int dir;
        dev_t dev;
        ino_t ino;
        ~RemoveAtEnd() { vx::platform::removeEntryIf(dir, TaskQueueFileName, dev, ino); }
    } removeAtEnd{dir.get(), st.st_dev, st.st_ino};

    if (!S_ISREG(st.st_mode) || st.st_uid != vx::platform::invokingUserId()) {
        result.Error = QStringLiteral(
            "VXTaskQueue.atq ist keine Datei des Benutzers und wird nicht gelesen.");
        return result;
    }
    vx::platform::UniqueFd file(
        vx::platform::openEntry(dir.get(), TaskQueueFileName, O_RDONLY | O_NONBLOCK));
    struct stat opened {};
    if (!file.ok() || ::fstat(file.get(), &opened) != 0 || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino || !S_ISREG(opened.st_mode)) {
        result.Error = QStringLiteral("VXTaskQueue.atq kann nicht geöffnet werden.");
        return result;
    }
    // More than a full queue is never taken in, whatever the file's length.
    const size_t limit = TaskQueueLength;
    TShredderTask record;
    for (;;) {
        size_t got = 0;
        char* into = reinterpret_cast<char*>(&record);
        while (got < sizeof record) {
            const ssize_t n = ::read(file.get(), into + got, sizeof record - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.Error = QString::fromStdString(vx::platform::errorText(errno));
                return result;
            }
            if (n == 0) break;
            got += size_t(n);
        }
        if (got == 0) break;
        if (got < sizeof record) {
            result.Error =
                QStringLiteral("VXTaskQueue.atq endet mit einem unvollständigen Datensatz "
                               "(%1 Bytes).")
                    .arg(got);
            break;
        }
        if (Records.size() >= limit) {
            ++result.Refused;
            continue;
        }
        Records.push_back(record);
    }
    return result;
}

}  // namespace vx::app
