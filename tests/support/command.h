#pragma once
// Runs a program with an argument vector (never a shell) and captures what it prints.
#include <string>
#include <vector>

namespace vxtest {

struct CommandResult {
    int exitCode = -1;   // -1: could not start or killed by a signal
    std::string output;  // stdout and stderr together
};

CommandResult runCommand(const std::vector<std::string>& argv);

// True when the program is found on PATH (or is an executable path).
bool haveProgram(const std::string& name);

}  // namespace vxtest
