#pragma once
// Mailslots: short datagrams to a named slot of this session. The receiver learns each sender's
// user and process from the kernel (SCM_CREDENTIALS), never from what the sender wrote. One owner
// per name; a second one cannot open it while the first lives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ipc.h"
#include "platform/ipc_files.h"

namespace vx::platform {

struct MailslotMessage {
    std::vector<uint8_t> data;
    IpcPeer sender;  // uid and pid as the kernel reports them
};

class MailslotReceiver {
public:
    // Opens the slot; null when another owner has it or it cannot be made. Names compare without
    // regard to ASCII case, as slot names always did.
    static std::unique_ptr<MailslotReceiver> open(const std::string& name);
    ~MailslotReceiver();
    MailslotReceiver(const MailslotReceiver&) = delete;
    MailslotReceiver& operator=(const MailslotReceiver&) = delete;

    // Takes the next waiting message without waiting; false when none waits.
    bool read(MailslotMessage& out);
    // Waits up to timeoutMs for a message to arrive (true) or the time-out (false).
    bool wait(int timeoutMs);
    int fd() const { return fd_; }

private:
    MailslotReceiver() = default;
    int fd_ = -1;
    std::unique_ptr<IpcFolder> folder_;
    IpcSocketFile socketFile_;
    std::unique_ptr<class NamedMutex> owner_;
};

// Sends one datagram to the slot of that name. The recipient "." or this computer's name, and "*"
// (every slot of the name this machine can reach), deliver here; other computers cannot be reached.
// False when nothing took the message; the sender is meant to ignore that.
bool sendMailslot(const std::string& recipient, const std::string& name, const void* data,
                  size_t size);

// This computer's name as the mailslots use it.
std::string computerName();

}  // namespace vx::platform
