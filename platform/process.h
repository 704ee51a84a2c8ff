#pragma once
// Processes and their windows: find a running program by its program file, wait for it, see its
// published windows, bring them to the front or close them gently, start programs with an argument
// vector (never a shell), start them elevated, and run tools capturing what they print.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc.h"

namespace vx::platform {

// How a started program should show itself. It reaches the program as VELLUMTREX_SHOW_STATE
// ("normal", "hidden", "minimized", "maximized"); a hidden start of a suite program is asked for by
// its own switch ("-HIDE"), which the caller passes.
enum class ShowState { Normal, Hidden, Minimized, Maximized };

class WindowObject {
public:
    WindowObject() = default;
    WindowObject(pid_t pid, uint64_t handle, std::string title)
        : pid_(pid), handle_(handle), title_(std::move(title)) {}
    pid_t pid() const { return pid_; }
    uint64_t GetHandle() const { return handle_; }
    // The title as the program publishes it now (the last known one when it cannot be asked).
    std::string GetText() const;
    // Asks the program to show the window in front; true when the program took the request.
    bool BringToForeground() const;
    // Asks the program to close the window as if the user closed it.
    bool Close() const;

private:
    pid_t pid_ = 0;
    uint64_t handle_ = 0;
    std::string title_;
};

class ProcessObject {
public:
    ProcessObject() = default;  // invalid: no process

    // The running process (of this session's user) whose program file is that path; invalid when
    // none runs. Paths compare after resolving links.
    static ProcessObject findByPath(const std::string& programFile);
    // A process by id (invalid when it does not exist).
    static ProcessObject fromPid(pid_t pid);

    bool isValid() const { return static_cast<bool>(h_); }
    pid_t pid() const;
    // The process still exists.
    bool IsStillValid() const;
    // Waits until the process ends (true) or the time-out passes (false), running the message
    // pump meanwhile when asked. A process this one started is reaped on the way.
    bool WaitFor(uint32_t timeoutMs, bool handleMessages = false) const;
    // Waits until the program has published its window and handles input (true); false on
    // time-out, when it ends first, or at once for an invalid object.
    bool WaitForInputIdle(uint32_t timeoutMs, bool handleMessages = false) const;
    // Its top-level windows, in the order the program publishes them; empty for programs without
    // a program socket.
    std::vector<WindowObject> GetWindows() const;
    // Exit code of a process this one started, once it has ended; none otherwise.
    std::optional<int> exitCode() const;

    struct Handle;

private:
    explicit ProcessObject(std::shared_ptr<Handle> h) : h_(std::move(h)) {}
    std::shared_ptr<Handle> h_;
    friend ProcessObject adoptChild(pid_t);
};

// Starts a program file with arguments (argv[0] is the program file); an invalid object and the
// reason in *error when it cannot start.
ProcessObject startProgram(const std::string& programFile, const std::vector<std::string>& args,
                           ShowState show = ShowState::Normal, const std::string& workDir = {},
                           std::string* error = nullptr);

// Starts a program with administrator rights ("runas") through the elevation launcher: pkexec, or
// the program VELLUMTREX_ELEVATE names. The elevated program gets the invoking user's display,
// session and folders (DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR, HOME, XDG_*_HOME, ...) and identity
// (VELLUMTREX_INVOKING_UID), so it works on that user's files. The object is the launcher process.
// A program path holding "=" is refused (the launcher would read it as a variable).
ProcessObject startElevated(const std::string& programFile, const std::vector<std::string>& args,
                            ShowState show = ShowState::Normal, std::string* error = nullptr);
// The launcher's argument vector for the above (shown for tests and logs).
std::vector<std::string> elevationCommand(const std::string& programFile,
                                          const std::vector<std::string>& args, ShowState show);

// A value of the invoking user's session (PATH, XDG_DATA_DIRS) for checks that judge the user's
// own entries, such as whether a program an autostart entry names is there. The elevated restart
// carries these under names of their own (VELLUMTREX_INVOKER_PATH, ...), never as the variables
// themselves: the user's PATH must never choose what root runs. In an elevated run for another
// user the carried value (empty when the user had none), else this process's own.
std::string invokerSessionValue(const std::string& name);

// Windows of all programs of the session whose title contains the text (without regard to case
// when asked), skipping this process when asked.
std::vector<WindowObject> findWindowsByTitle(const std::string& text, bool ignoreCase = true,
                                             bool skipOwnProcess = false);

struct RunResult {
    int exitCode = -1;   // -1: could not start, killed, or timed out
    std::string output;  // what it wrote to stdout
    std::string errors;  // what it wrote to stderr
    bool started = false;
    bool timedOut = false;
};
// Starts a tool found on PATH (or by path) with this process's environment, a clean signal state,
// stdin from /dev/null, and stdout / stderr on outFd / errFd where they are given (>= 0). The
// process id, or -1 with the reason in *error. The caller reaps it. With inheritNoFiles the tool
// gets none of this process's descriptors beyond the three standard ones, also those not marked
// close-on-exec.
pid_t spawnTool(const std::vector<std::string>& argv, int outFd, int errFd, std::string* error,
                bool inheritNoFiles = false);

// Runs a tool found on PATH (or by path) with an argument vector, stdin from /dev/null, and
// waits up to timeoutMs for it to end (then kills it).
RunResult runProgram(const std::vector<std::string>& argv, uint32_t timeoutMs = 60000);

// The logon session of a process: the kernel's audit session, which logind's sessions are (pam
// opens one at every login). 0 when the process has none (started outside a login). The kernel's
// session id is no stand-in: it is a recycled process number that any process can take.
uint32_t processSessionId(pid_t pid);
// The user the audit session was opened for (its login uid); (uid_t)-1 when there is none.
uid_t processSessionOwner(pid_t pid);
// Whether this process runs under the system account (root).
bool isSystemProcess();

}  // namespace vx::platform
