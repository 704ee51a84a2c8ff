// Each program that keeps a store in the suite's data folder clears, at its start, what saves that
// were killed on the way left there, whichever store they belong to: rarely saved ones (the task
// list, the zone file, the plug-in list) would otherwise keep theirs for good.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sandbox.h"

namespace {

pid_t start(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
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

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(SaveLeftovers, EveryProgramClearsThemAtItsStart) {
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.dataHome() + "/VXQuillmark";
    const std::vector<std::string> leftovers = {
        ".Schedule8.dat.vxsave-4711", ".VXWipezone.ini.vxsave-815", ".ActivePlugins.lst.vxsave-1",
        ".Jobtender8.ini.vxsave-99999999"};
    const std::vector<std::vector<std::string>> programs = {
        {VX_QUILLMARK, "-HIDE"}, {VX_PLANNER}, {VX_JOBTENDER}, {VX_WIPEZONE}};
    for (const auto& program : programs) {
        SCOPED_TRACE(program[0]);
        ::mkdir(folder.c_str(), 0700);
        for (const std::string& name : leftovers)
            std::ofstream(folder + "/" + name, std::ios::binary) << std::string(6264, 'A');
        std::ofstream(folder + "/Notizen.vxsave-1") << "not a leftover";
        const pid_t pid = start(program);
        ASSERT_GT(pid, 0);
        const auto left = [&] {
            std::string names;
            for (const std::string& name : leftovers)
                if (exists(folder + "/" + name)) names += name + " ";
            return names;
        };
        for (int i = 0; i < 400 && !left().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop(pid);
        EXPECT_EQ(left(), "");
        EXPECT_TRUE(exists(folder + "/Notizen.vxsave-1"));
    }
}
