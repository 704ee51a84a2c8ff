#pragma once
// The program socket of a suite program: it publishes the titles of the program's top-level
// windows and whether the program is ready for input, obeys "to front" and "close" requests, and
// receives registered-message broadcasts ("WM_SCHEDULER_CHANGED", "WM_SECURE_ZONES_EDIT") for the
// names it listens to. Other programs of the session find windows by process or by title through
// it. Only the session's user (and root) may talk to it.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ipc.h"

namespace vx::platform {

struct ProgramWindow {
    uint64_t handle = 0;  // chosen by the program; never 0
    std::string title;
};

struct ProgramRequest {
    enum Kind { ToFront, Close, RegisteredMessage };
    Kind kind = ToFront;
    uint64_t handle = 0;  // ToFront, Close: the window asked for
    std::string message;  // RegisteredMessage: its name
    int64_t wParam = 0;
    int64_t lParam = 0;
    IpcPeer sender;
};

// Runs on the endpoint's own thread; a Qt program forwards it into its main thread
// (base/ipc_qt.h).
using ProgramRequestHandler = std::function<void(const ProgramRequest&)>;

// The endpoint of this process. Thread-safe.
class ProgramEndpoint {
public:
    static ProgramEndpoint& instance();

    // Starts serving (once); false when the socket cannot be made.
    bool open();
    // Stops serving and removes the socket.
    void close();
    bool isOpen() const;

    void setHandler(ProgramRequestHandler handler);
    void setWindows(std::vector<ProgramWindow> windows);
    // "Input idle": the program has shown its window and handles input.
    void setInputIdle(bool idle);
    // Registered messages this program listens to (names compare exactly).
    void listen(const std::string& message);
    void unlisten(const std::string& message);

private:
    ProgramEndpoint() = default;
    struct State;
    State* state();
};

// What a program publishes, asked through its socket.
struct ProgramInfo {
    bool inputIdle = false;
    std::vector<ProgramWindow> windows;
};
// False when the process has no program socket of this session (not a suite program, not of this
// user, or already gone).
bool queryProgram(pid_t pid, ProgramInfo& info, uint32_t timeoutMs = 2000);
// Asks the program to bring the window to the front or to close it gently; true when it took the
// request.
bool requestToFront(pid_t pid, uint64_t handle, uint32_t timeoutMs = 2000);
bool requestClose(pid_t pid, uint64_t handle, uint32_t timeoutMs = 2000);

// Processes of this session that serve a program socket.
std::vector<pid_t> programEndpoints();

// Delivers a registered message to every program of the session that listens to its name;
// returns how many took it. Does not wait for them to handle it.
int broadcastRegisteredMessage(const std::string& message, int64_t wParam = 0, int64_t lParam = 0);

}  // namespace vx::platform
