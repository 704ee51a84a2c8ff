// A logout sends SIGTERM to every desktop program. Each ends with its own exit, also while a
// message box of its start waits: here the box that says the data folder cannot be made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <fstream>
#include <initializer_list>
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

// Starts each program, waits until it listens (or long enough to have shown its box) and sends
// the logout's SIGTERM: each must end by its own exit.
void expectEachEndsOnALogout(std::initializer_list<const char*> programs) {
    for (const char* program : programs) {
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

}  // namespace

TEST(SessionEnd, EveryDesktopProgramEndsOnALogoutAlsoWhileAStartBoxWaits) {
    const auto& box = vxtest::Sandbox::current();
    // A file where the data folder would have to be made: every program says so in a box.
    const std::string blocker = box.writeFile("blocker", "no folder");
    setenv("XDG_DATA_HOME", (blocker + "/share").c_str(), 1);
    expectEachEndsOnALogout({VX_QUILLMARK, VX_JOBTENDER, VX_PLANNER, VX_WIPEZONE, VX_QUARANTINE});
}

// The settings cannot be written at the start: the data folder lies on a full volume.
TEST(SessionEnd, TheMainProgramAndTheStarterEndOnALogoutWhileTheirSettingsBoxWaits) {
    const auto& box = vxtest::Sandbox::current();
    const std::string data = box.dataHome() + "/VXQuillmark";
    if (::mkdir(data.c_str(), 0700) != 0 && errno != EEXIST) FAIL() << "no data folder";
    if (::mount("vxtest", data.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    {
        std::ofstream filler(data + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {}
    }
    expectEachEndsOnALogout({VX_QUILLMARK, VX_JOBTENDER});
    ::umount2(data.c_str(), MNT_DETACH);
}
