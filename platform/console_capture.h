#pragma once
// Running a command-line tool while the caller's window stays responsive: the tool starts from an
// argument vector (never through a shell) with standard output and error on one pipe, and what it
// prints arrives in whole UTF-8 characters, never a character cut between two reads.
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace vx::platform {

// Hands on text in whole UTF-8 characters: a sequence cut at the end of a chunk waits for the
// rest, which the next chunk brings.
class Utf8ChunkJoiner {
public:
    std::string take(std::string_view chunk);
    // What is still held back (a sequence that never got its end), at the end of the output.
    std::string flush();

private:
    std::string pending_;
};

// One started tool whose output the caller collects piece by piece.
class CapturedProcess {
public:
    // Bytes one read takes at most; a full read is followed by another at once.
    static constexpr size_t ReadChunk = 2400;

    CapturedProcess() = default;
    // A tool still running is left to end on its own (and reaped then), never killed.
    ~CapturedProcess();
    CapturedProcess(const CapturedProcess&) = delete;
    CapturedProcess& operator=(const CapturedProcess&) = delete;

    // argv[0] is looked up on PATH unless it holds a "/"; stdin is /dev/null. False with the
    // reason when the tool cannot start.
    bool start(const std::vector<std::string>& argv, std::string* error = nullptr);
    // Waits at most timeoutMs for output or the end, hands what was read to onOutput and tells
    // whether the tool has ended (its output read to the end).
    bool poll(int timeoutMs, const std::function<void(const std::string&)>& onOutput);
    bool started() const { return pid_ > 0; }
    bool ended() const { return ended_; }
    // The exit code; 128 + the signal for a tool that was killed; -1 before the end.
    int exitStatus() const { return status_; }

private:
    void readAvailable(const std::function<void(const std::string&)>& onOutput);

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int out_ = -1;
    bool exited_ = false;
    bool ended_ = false;
    int status_ = -1;
    Utf8ChunkJoiner joiner_;
};

// Runs the tool to its end: polls every pollMs, hands the output on and calls pump between the
// polls (the window's events run, timers fire). The exit status, -1 when it could not start.
int runConsoleCaptured(const std::vector<std::string>& argv,
                       const std::function<void(const std::string&)>& onOutput,
                       const std::function<void()>& pump, int pollMs = 100,
                       std::string* error = nullptr);

// Starts the tool and returns at once: 0 started, -1 not. The tool is reaped when it ends.
int runProcess(const std::vector<std::string>& argv, ShowState show = ShowState::Hidden);

// The full path of a tool: on PATH, then in /usr/sbin and /sbin (system tools live there and an
// ordinary user's PATH may leave them out). Empty when there is none.
std::string findTool(const std::string& name);

}  // namespace vx::platform
