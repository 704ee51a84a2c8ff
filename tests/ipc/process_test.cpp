#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/ipc_mutex.h"
#include "platform/ipc_program.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::platform;
namespace fs = std::filesystem;

namespace {

// Started helper programs end with the test, whatever happens in it.
struct Running {
    ProcessObject process;
    ~Running() {
        if (process.isValid() && process.IsStillValid()) {
            kill(process.pid(), SIGKILL);
            process.WaitFor(5000);
        }
    }
};

bool waitForLine(const std::string& log, const std::string& line, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 10) {
        std::string text = vxtest::readFile(log);
        if (text.find(line + "\n") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The helper under a program name of its own, so that a lookup by path finds only it.
std::string helperAs(const std::string& name) {
    std::string path = vxtest::Sandbox::current().makeDir("bin") + "/" + name;
    fs::copy_file(VX_IPC_HELPER, path, fs::copy_options::overwrite_existing);
    chmod(path.c_str(), 0755);
    return path;
}

std::string logPath(const std::string& name) {
    return vxtest::Sandbox::current().tmpDir() + "/" + name + ".log";
}

}  // namespace

TEST(ProcessKit, ProgramFoundByPathShowsItsWindowAndObeysFrontAndClose) {
    std::string exe = helperAs("Quillmark");
    EXPECT_FALSE(ProcessObject::findByPath(exe).isValid()) << "nothing runs yet";

    std::string log = logPath("main");
    Running r{startProgram(exe, {"window", log, "Vellumtrex Rirozere - Start"})};
    ASSERT_TRUE(r.process.isValid());
    ASSERT_TRUE(r.process.WaitForInputIdle(5000));

    ProcessObject found = ProcessObject::findByPath(exe);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.pid(), r.process.pid());
    EXPECT_TRUE(found.IsStillValid());

    auto windows = found.GetWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].GetText(), "Vellumtrex Rirozere - Start");
    EXPECT_EQ(windows[0].GetHandle(), 7u);
    auto byTitle = findWindowsByTitle("VELLUMTREX RIROZERE");
    ASSERT_EQ(byTitle.size(), 1u);
    EXPECT_EQ(byTitle[0].pid(), r.process.pid());
    EXPECT_TRUE(findWindowsByTitle("VELLUMTREX RIROZERE", false).empty());

    EXPECT_TRUE(windows[0].BringToForeground());
    EXPECT_TRUE(waitForLine(log, "tofront 7"));
    EXPECT_FALSE(WindowObject(r.process.pid(), 8, "").BringToForeground()) << "no such window";

    EXPECT_TRUE(windows[0].Close());
    EXPECT_TRUE(r.process.WaitFor(5000));
    EXPECT_FALSE(found.IsStillValid());
    EXPECT_EQ(r.process.exitCode(), 0);
    EXPECT_FALSE(ProcessObject::findByPath(exe).isValid());
}

TEST(ProcessKit, WaitingPumpsMessagesAndEndsWhenTheProcessEnds) {
    Running r{startProgram(helperAs("Jobtender8"), {"sleep"}, ShowState::Hidden)};
    ASSERT_TRUE(r.process.isValid());
    static std::atomic<int> pumped;
    pumped = 0;
    setMessagePump([] { ++pumped; });
    EXPECT_FALSE(r.process.WaitFor(150, true));
    EXPECT_GT(pumped.load(), 0);
    setMessagePump(nullptr);
    EXPECT_FALSE(r.process.WaitForInputIdle(100)) << "a program without a window is never idle";
    EXPECT_TRUE(r.process.GetWindows().empty());

    kill(r.process.pid(), SIGTERM);
    EXPECT_TRUE(r.process.WaitFor(kIpcInfinite));
    EXPECT_FALSE(r.process.IsStillValid());
    EXPECT_FALSE(r.process.exitCode().has_value()) << "ended by a signal";
}

TEST(ProcessKit, StartFailureIsReported) {
    std::string error;
    ProcessObject p = startProgram("/nonexistent/Quillmark", {"-HIDE"}, ShowState::Normal, {},
                                   &error);
    EXPECT_FALSE(p.isValid());
    EXPECT_NE(error.find("/nonexistent/Quillmark"), std::string::npos);
    EXPECT_FALSE(p.IsStillValid());
    EXPECT_TRUE(p.GetWindows().empty());
}

TEST(ProcessKit, MutexHeldByAChildIsSeenAndFreedWhenItIsKilled) {
    std::string log = logPath("mutex");
    Running r{startProgram(helperAs("Ridaduzad8"), {"mutex", log, "VXMTM301"})};
    ASSERT_TRUE(waitForLine(log, "ready"));
    EXPECT_TRUE(namedMutexExists("VXMTM301"));
    EXPECT_FALSE(namedMutexExists("VXMJT301"));
    EXPECT_EQ(NamedMutex::tryAcquire("VXMTM301"), nullptr);

    kill(r.process.pid(), SIGKILL);
    ASSERT_TRUE(r.process.WaitFor(5000));
    EXPECT_FALSE(namedMutexExists("VXMTM301"));
    auto mine = NamedMutex::tryAcquire("VXMTM301");
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(namedMutexExists("VXMTM301")) << "held by this process now";
    mine.reset();
    EXPECT_FALSE(namedMutexExists("VXMTM301"));
}

TEST(ProcessKit, BroadcastReachesTheTwoListenersAndNotTheThird) {
    std::string exe = helperAs("Jobtender8");
    std::string logs[3] = {logPath("a"), logPath("b"), logPath("c")};
    Running a{startProgram(exe, {"window", logs[0], "A", "listen", "WM_SCHEDULER_CHANGED"})};
    Running b{startProgram(exe, {"window", logs[1], "B", "listen", "WM_SECURE_ZONES_EDIT",
                                 "listen", "WM_SCHEDULER_CHANGED"})};
    Running c{startProgram(exe, {"window", logs[2], "C", "listen", "WM_SECURE_ZONES_EDIT"})};
    for (const auto& log : logs) ASSERT_TRUE(waitForLine(log, "ready"));

    EXPECT_EQ(broadcastRegisteredMessage("WM_SCHEDULER_CHANGED", 0, 0), 2);
    EXPECT_TRUE(waitForLine(logs[0], "message WM_SCHEDULER_CHANGED 0 0"));
    EXPECT_TRUE(waitForLine(logs[1], "message WM_SCHEDULER_CHANGED 0 0"));
    EXPECT_EQ(vxtest::readFile(logs[2]).find("WM_SCHEDULER_CHANGED"), std::string::npos);
    EXPECT_EQ(broadcastRegisteredMessage("wm_scheduler_changed"), 0) << "names compare exactly";
}

TEST(ProcessKit, ElevatedStartCarriesTheUsersSessionAndIdentity) {
    // A stand-in launcher records its arguments and runs the rest as pkexec would.
    std::string record = logPath("elevate");
    std::string launcher = vxtest::Sandbox::current().writeFile(
        "bin/fake-pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record + "\nexec \"$@\"\n");
    chmod(launcher.c_str(), 0755);
    setenv("VELLUMTREX_ELEVATE", launcher.c_str(), 1);
    setenv("DISPLAY", ":77", 1);

    std::string exe = helperAs("Rpmaker");
    std::string log = logPath("rp");
    Running r{startElevated(exe, {"mutex", log, "VXRP"}, ShowState::Hidden)};
    unsetenv("VELLUMTREX_ELEVATE");
    ASSERT_TRUE(r.process.isValid());
    ASSERT_TRUE(waitForLine(log, "ready")) << "the elevated program ran in the user's session";
    std::string args = vxtest::readFile(record);
    for (const std::string& expected : std::vector<std::string>{"/usr/bin/env", "DISPLAY=:77", "XDG_RUNTIME_DIR=" + vxtest::Sandbox::current().runtimeDir(),
          "VELLUMTREX_INVOKING_UID=" + std::to_string(getuid()), "VELLUMTREX_SHOW_STATE=hidden",
          exe, "mutex"})
        EXPECT_NE(args.find(expected + "\n"), std::string::npos) << expected;
    EXPECT_TRUE(namedMutexExists("VXRP"));
}

// The elevated program starts from a clean environment (as pkexec leaves it). The user's PATH and
// XDG_DATA_DIRS reach it only under names of their own, for judging the user's entries; its own
// PATH never becomes the user's.
TEST(ProcessKit, ElevatedStartCarriesTheUsersSearchPathsUnderNamesOfTheirOwn) {
    const std::string launcher = vxtest::Sandbox::current().writeFile(
        "bin/clean-pkexec", "#!/bin/sh\nexec /usr/bin/env -i \"$@\"\n");
    chmod(launcher.c_str(), 0755);
    const std::string userPath = vxtest::Sandbox::current().home() + "/.local/bin:/usr/bin:/bin";
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", launcher);
    vxtest::ScopedEnv path("PATH", userPath);
    vxtest::ScopedEnv dataDirs("XDG_DATA_DIRS", "/var/lib/flatpak/exports/share:/usr/share");
    const std::string out = logPath("environment");
    ProcessObject p = startElevated("/bin/sh", {"-c", "/usr/bin/env > '" + out + "'"}, ShowState::Hidden);
    ASSERT_TRUE(p.isValid());
    ASSERT_TRUE(p.WaitFor(5000, true));
    const std::string env = vxtest::readFile(out);
    EXPECT_NE(env.find("VELLUMTREX_INVOKER_PATH=" + userPath + "\n"), std::string::npos) << env;
    EXPECT_NE(env.find("VELLUMTREX_INVOKER_XDG_DATA_DIRS=/var/lib/flatpak/exports/share:/usr/share\n"),
              std::string::npos)
        << env;
    EXPECT_EQ(("\n" + env).find("\nPATH=" + userPath), std::string::npos) << env;

    // In the elevated run the checks ask for the carried values; a value the user had none of is
    // empty, never root's own.
    vxtest::ScopedEnv invoker("VELLUMTREX_INVOKING_UID", "65534");
    vxtest::ScopedEnv carried("VELLUMTREX_INVOKER_PATH", "/home/anna/.local/bin:/usr/bin");
    vxtest::ScopedEnv none("VELLUMTREX_INVOKER_XDG_DATA_DIRS", nullptr);
    if (geteuid() == 0) {
        EXPECT_EQ(invokerSessionValue("PATH"), "/home/anna/.local/bin:/usr/bin");
        EXPECT_EQ(invokerSessionValue("XDG_DATA_DIRS"), "");
    }
    vxtest::ScopedEnv own("VELLUMTREX_INVOKING_UID", nullptr);
    EXPECT_EQ(invokerSessionValue("PATH"), userPath);
}

TEST(ProcessKit, RunProgramCapturesOutputExitCodeAndTimeOut) {
    RunResult ok = runProgram({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_TRUE(ok.started);
    EXPECT_EQ(ok.exitCode, 3);
    EXPECT_EQ(ok.output, "out\n");
    EXPECT_EQ(ok.errors, "err\n");

    RunResult slow = runProgram({"sleep", "30"}, 200);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.exitCode, -1);

    RunResult missing = runProgram({"vx-no-such-tool"});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.errors.find("vx-no-such-tool"), std::string::npos);
}

TEST(ProcessKit, ElevatedStartNeverTurnsThePathIntoAnAssignmentOrAnArgumentIntoTheProgram) {
    // The launcher stand-in runs what it is given, as pkexec would. The environment is carried
    // through /usr/bin/env, which reads every operand with "=" as an assignment: a program path
    // with "=" would be swallowed and its first argument run in its place, with full rights.
    setenv("VELLUMTREX_ELEVATE", "/usr/bin/env", 1);
    std::string folder = vxtest::Sandbox::current().makeDir("a=b");
    std::string exe = folder + "/Clickwarden";
    fs::copy_file(VX_IPC_HELPER, exe, fs::copy_options::overwrite_existing);
    chmod(exe.c_str(), 0755);
    std::string intruder = helperAs("intruder");
    std::string log = logPath("intruder");

    std::string error;
    Running r{startElevated(exe, {intruder, "mutex", log, "VXINTRUDER"}, ShowState::Normal,
                            &error)};
    unsetenv("VELLUMTREX_ELEVATE");
    if (r.process.isValid()) r.process.WaitFor(3000);
    EXPECT_FALSE(waitForLine(log, "ready", 500)) << "the argument ran as the elevated program";
    EXPECT_FALSE(r.process.isValid());
    EXPECT_NE(error.find(exe), std::string::npos) << error;
}

TEST(ProcessKit, AProgramThatDoesNotAnswerCostsNoMoreThanTheTimeOut) {
    // A program socket that takes connections into its backlog but never answers: asking it with
    // no time at all must not wait for ever.
    std::string path = ipcObjectPath(IpcScope::User, "program", std::to_string(getpid()));
    int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    ASSERT_TRUE(ipcSocketAddress(path, addr));
    unlink(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    auto done = std::make_shared<std::atomic<int>>(0);
    std::thread([done] {
        ProgramInfo info;
        *done = queryProgram(getpid(), info, 0) ? 2 : 1;
    }).detach();
    for (int waited = 0; waited < 3000 && *done == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(done->load(), 1) << "still waiting after 3 s";
    close(listener);  // lets a hung asker go
    unlink(path.c_str());
    for (int waited = 0; waited < 3000 && *done == 0; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
