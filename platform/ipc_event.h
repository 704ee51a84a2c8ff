#pragma once
// Named events (the service waits on one to stop): a small state file in the scope's folder,
// changed under a lock and watched with inotify. The event exists while a handle to it is open in
// any process; one created again after the last handle went starts afresh.
#include <memory>
#include <string>

#include "platform/ipc.h"

namespace vx::platform {

class NamedEvent {
public:
    // Creates the event, or opens it when it already exists (its state then stays). Null when the
    // file cannot be made.
    static std::unique_ptr<NamedEvent> create(const std::string& name, bool manualReset,
                                              bool initialState, IpcScope scope = IpcScope::User);
    // Opens an existing event; null when there is none.
    static std::unique_ptr<NamedEvent> open(const std::string& name,
                                            IpcScope scope = IpcScope::User);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool set();
    bool reset();
    // True when the event was (or became) signalled within timeoutMs (kIpcInfinite: no limit);
    // an auto-reset event is reset by the wait that takes it.
    bool wait(uint32_t timeoutMs);

private:
    NamedEvent() = default;
    bool writeState(char state);
    int fd_ = -1;
    std::string path_;
    bool manualReset_ = true;
};

}  // namespace vx::platform
