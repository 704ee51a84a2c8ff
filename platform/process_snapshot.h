#pragma once
// The running programs of the user this process works for, as a list to pick from by program
// file, and the two things done with such a pick: ending it for good and starting a command
// line's program beside it. Another user's process is never listed nor signalled: any user can
// give a program the name somebody looks for, and an elevated program must not end it.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"

namespace vx::platform {

struct ProcessEntry {
    pid_t pid = 0;
    // The program file (/proc/<pid>/exe, a " (deleted)" mark dropped); where that cannot be read,
    // the name the kernel keeps for the process (/proc/<pid>/comm), which holds no "/".
    std::string path;
};

// The processes whose real and effective user are invokingUserId(), this process left out, by
// ascending id. False when /proc cannot be listed.
bool userProcessSnapshot(std::vector<ProcessEntry>& out);

// Ends the process with SIGKILL through a pidfd and waits up to waitMs for its end. Refused
// (EPERM) for a process that is not the invoking user's when it is asked, and the signal goes only
// to the process that was checked (the pidfd pins it; a recycled id is never hit). False with the
// reason: the system's message, or "Wait TimeOut" when it did not end in time.
bool killUserProcess(pid_t pid, uint32_t waitMs, std::string& reason);

// Starts argv (argv[0] looked up on PATH unless it holds "/") with no shell, stdin from
// /dev/null, a clean signal state and no descriptor beyond stdout and stderr inherited. The
// object reaps the child; an invalid one and the reason in *error when it cannot start.
ProcessObject startCommand(const std::vector<std::string>& argv, std::string* error = nullptr);

// A command line cut into arguments by the rules Windows programs read their command line with:
// blanks and tabs separate; double quotes group and are dropped; 2n backslashes before a quote
// give n backslashes and the quote acts, 2n+1 give n and a literal quote; other backslashes are
// literal; "" inside a quoted part is a literal quote. The program name (first argument) ends at
// its first blank or its closing quote, and backslashes in it are always literal.
std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine);

}  // namespace vx::platform
