// Each companion program that reads the suite's settings meets a damaged Rirozere.ini at its
// start: it keeps the file aside as Rirozere.ini.defekt, goes on with the defaults and tells the
// user (its message box; the same words reach its error output, where the test reads them).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/sandbox.h"

namespace {

pid_t start(const char* program, const std::string& errorFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int fd = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(DamagedSettings, EveryCompanionKeepsTheDamagedFileAsideAndSaysSo) {
    const auto& box = vxtest::Sandbox::current();
    const std::string damaged("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20);
    for (const char* program : {VX_PLANNER, VX_JOBTENDER, VX_WIPEZONE, VX_QUARANTINE, VX_CLICKWARDEN}) {
        SCOPED_TRACE(program);
        const std::string folder = box.dataHome() + "/VXQuillmark";
        ::mkdir(folder.c_str(), 0700);
        const std::string ini = folder + "/Rirozere.ini";
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << damaged;
        ::unlink((ini + ".defekt").c_str());
        const std::string errors = box.tmpDir() + "/errors";
        const pid_t pid = start(program, errors);
        ASSERT_GT(pid, 0);
        bool told = false;
        for (int i = 0; i < 400 && !told; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            told = vxtest::readFile(errors).find("war beschädigt") != std::string::npos;
        }
        stop(pid);
        EXPECT_TRUE(told) << vxtest::readFile(errors);
        EXPECT_EQ(vxtest::readFile(ini + ".defekt"), damaged) << "kept byte for byte";
        EXPECT_NE(vxtest::readFile(ini), damaged) << "not read again as settings";
        const std::string said = vxtest::readFile(errors);
        EXPECT_EQ(said.find("war beschädigt"), said.rfind("war beschädigt")) << "told once: " << said;
    }
}
