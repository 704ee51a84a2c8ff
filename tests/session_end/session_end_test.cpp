// A logout sends SIGTERM to every desktop program. Each ends with its own exit, also while a
// message box of its start waits: here the box that says the data folder cannot be made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/sandbox.h"

namespace {

// Whether the process has its own handler for SIGTERM (it listens for the session's end).
bool catchesTerm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

pid_t start(const char* program) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The status of the ended process, or -1 when it still runs after `seconds`.
int waitEnded(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

}  // namespace

TEST(SessionEnd, EveryDesktopProgramEndsOnALogoutAlsoWhileAStartBoxWaits) {
    const auto& box = vxtest::Sandbox::current();
    // A file where the data folder would have to be made: every program says so in a box.
    const std::string blocker = box.writeFile("blocker", "no folder");
    setenv("XDG_DATA_HOME", (blocker + "/share").c_str(), 1);
    for (const char* program : {VX_QUILLMARK, VX_JOBTENDER, VX_PLANNER, VX_WIPEZONE, VX_QUARANTINE}) {
        SCOPED_TRACE(program);
        const pid_t pid = start(program);
        ASSERT_GT(pid, 0);
        // Give the start its time to reach the box; a program that hears no logout never will.
        for (int i = 0; i < 300 && !catchesTerm(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        const int status = waitEnded(pid, 30);
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "still running after the logout";
            continue;
        }
        // Its own end, not the signal's: what it holds is given back, what it keeps is saved.
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    }
}
