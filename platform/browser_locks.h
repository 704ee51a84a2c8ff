#pragma once
// Whether a running browser holds a profile folder, read from the lock it leaves there:
//  - Chrome and Opera: "SingletonLock", a link whose target is "<host>-<pid>" and points nowhere
//    (it dangles by design, so it is read with lstat/readlink, never followed);
//  - Firefox: "lock", a link to "<ip address>:+<pid>", and ".parentlock", a file the running
//    Firefox keeps a POSIX record lock on.
// A lock counts as held only when it names a live process of this computer: a lock left behind by
// a crash (dead pid) or one written by another computer sharing the folder (another host or
// address) does not. Nothing here writes or follows a link.
#include <sys/types.h>

#include <string>

namespace vx::platform {

struct BrowserLockHolder {
    pid_t pid = 0;
    std::string lockFile;  // the lock that named it
    std::string program;   // the kernel's name of the process (/proc/<pid>/comm), may be empty
};

// The holder of one lock file, judged by its name ("SingletonLock", "lock", ".parentlock").
bool browserLockHeld(const std::string& lockFile, BrowserLockHolder* holder = nullptr);

// Whether any of the three locks in the folder is held.
bool browserProfileLocked(const std::string& profileFolder, BrowserLockHolder* holder = nullptr);

// Whether the address is one of this computer's own (loopback or an interface's address).
bool isLocalAddress(const std::string& address);

}  // namespace vx::platform
