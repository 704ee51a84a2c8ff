#pragma once
// Named mutexes (single instance, presence of a program): a lock file in the scope's folder held
// with an open-file-description lock. The kernel releases it when the holder ends in any way, so a
// crashed program never leaves its mutex behind. "Exists" means: someone holds it.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ipc.h"

namespace vx::platform {

class IpcFolder;

class NamedMutex {
public:
    // Takes the mutex at once; null when another holder (in any process, this one included) has it
    // or the lock file cannot be made.
    static std::unique_ptr<NamedMutex> tryAcquire(const std::string& name,
                                                  IpcScope scope = IpcScope::User);
    // Waits up to timeoutMs (kIpcInfinite: without limit) for the mutex, running the message pump
    // meanwhile when asked.
    static std::unique_ptr<NamedMutex> acquire(const std::string& name, uint32_t timeoutMs,
                                               bool handleMessages = false,
                                               IpcScope scope = IpcScope::User);
    // The same on the lock file of an object of another kind (the queues and mailslots guard their
    // names so).
    static std::unique_ptr<NamedMutex> tryAcquireObject(const IpcFolder& folder,
                                                        std::string_view kind,
                                                        std::string_view name);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    const std::string& path() const { return path_; }

private:
    NamedMutex(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

// Whether someone holds the mutex, without taking it.
bool namedMutexExists(const std::string& name, IpcScope scope = IpcScope::User);
bool objectLockHeld(IpcScope scope, std::string_view kind, std::string_view name);

}  // namespace vx::platform
