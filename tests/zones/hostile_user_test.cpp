// What one local user can do to another's zones through the shared pieces (the service, the state
// file, the preload line, folders all users share), tried as that user would.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include "platform/process.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/zones/injector_fixture.h"
#include "tests/zones/zone_hook_fixture.h"
#include "zones/injector/delayed_delete.h"
#include "zones/injector/injection_driver.h"
#include "zones/injector/injector_paths.h"

namespace vxtest::zones {
namespace {

// A second ordinary user, besides nobody, that owns nothing here.
constexpr uid_t kOtherUser = 65533;

std::string ourLine(const std::string& list, const std::string& spool) {
    const std::string head = spool + "/preload/";
    const size_t at = list.find(head);
    return at == std::string::npos ? std::string() : list.substr(at, list.find('\n', at) - at);
}

// Children of `uid`, each in a login of its own, that ask the service to switch their session on
// and stay alive until the object goes.
class SessionFlood {
public:
    SessionFlood(uid_t uid, int count) {
        for (int i = 0; i < count; ++i) {
            int up[2], hold[2];
            if (pipe(up) != 0 || pipe(hold) != 0) return;
            const pid_t pid = fork();
            if (pid == 0) {
                close(up[0]);
                close(hold[1]);
                int32_t answer = -300;
                if (newAuditSession(uid)) {
                    becomeUserOrExit(uid);
                    answer = sendInjection(true);
                }
                [[maybe_unused]] ssize_t n = write(up[1], &answer, sizeof answer);
                char c;
                [[maybe_unused]] ssize_t r = read(hold[0], &c, 1);
                _exit(0);
            }
            close(up[1]);
            close(hold[0]);
            int32_t answer = -200;
            if (read(up[0], &answer, sizeof answer) != sizeof answer) answer = -200;
            close(up[0]);
            answers.push_back(answer);
            holds_.push_back(hold[1]);
            pids_.push_back(pid);
        }
    }
    ~SessionFlood() {
        for (int fd : holds_) close(fd);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    int count(int answer) const { return static_cast<int>(std::count(answers.begin(), answers.end(), answer)); }
    std::vector<int32_t> answers;

private:
    std::vector<int> holds_;
    std::vector<pid_t> pids_;
};

class HostileUser : public InjectorFixture {};

TEST_F(HostileUser, OneUsersSessionFloodNeitherGrowsTheStateNorSwitchesOthersOff) {
    ASSERT_TRUE(startService()) << service_->output();
    const int extra = 4;
    SessionFlood flood(kNobody, static_cast<int>(vx::zones::kMaxSessionsPerUser) + extra);
    EXPECT_EQ(flood.count(1), static_cast<int>(vx::zones::kMaxSessionsPerUser)) << service_->output();
    EXPECT_EQ(flood.count(0), extra) << "refused, not recorded";
    EXPECT_NE(service_->output().find("zu viele eingeschaltete Sitzungen"), std::string::npos);

    SessionClient victim;
    ASSERT_NE(victim.session(), 0u);
    EXPECT_EQ(victim.send(true), 1) << "another user still switches on";
    EXPECT_NE(stateText().find("session=" + std::to_string(victim.session()) + "\n"), std::string::npos);
}

TEST_F(HostileUser, OnlyTheUserTheSessionWasOpenedForSwitchesIt) {
    ASSERT_TRUE(startService());
    // A process of nobody inside root's login (started from root's shell).
    const OtherUserRun run = runAsUser(kNobody, [] {
        std::string why;
        const int answer = sendInjection(true, &why);
        return std::to_string(answer) + "|" + why;
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "0|die Anmeldesitzung gehört einem anderen Benutzer");
    EXPECT_EQ(stateText().find("session="), std::string::npos) << stateText();
    EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n");
    EXPECT_EQ(sendInjection(true), 1) << "the owner itself may";
}

TEST_F(HostileUser, ALibraryNotEveryoneCanLoadIsRefusedWithItsReason) {
    ASSERT_TRUE(startService());
    const std::string lib = hook_ + "/" + vx::zones::kHookLibrary64;
    std::string whole;
    {
        std::ifstream in(lib, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string reason;
    } cases[] = {
        {"unreadable", [&] { chmod(lib.c_str(), 0700); }, "nicht für alle Benutzer lesbar"},
        {"folder closed", [&] { chmod(hook_.c_str(), 0700); }, "nicht für alle Benutzer zugänglich"},
        {"cut short", [&] { std::filesystem::resize_file(lib, 4096); }, "lädt nicht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        std::string why;
        EXPECT_EQ(sendInjection(true, &why), 0);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n") << "no preload line";
        EXPECT_EQ(stateText().find("session="), std::string::npos);
        std::ofstream(lib, std::ios::binary | std::ios::trunc) << whole;
        chmod(lib.c_str(), 0755);
        chmod(hook_.c_str(), 0755);
    }
    EXPECT_EQ(sendInjection(true), 1);
}

// Runs `true` with the libraries of a preload line (as the loader reads the list) preloaded; the
// exit code, -1 when killed, and what the loader said.
std::pair<int, std::string> runWithLine(const std::string& line) {
    std::string lib = line;
    lib.replace(lib.find("$LIB"), 4, "lib/x86_64-linux-gnu");
    ChildProcess child;
    if (!child.start({"/bin/true"}, {"LD_PRELOAD=" + lib, "PATH=/usr/bin:/bin"})) return {-2, ""};
    const int rc = child.wait();
    return {rc, child.output()};
}

TEST_F(HostileUser, AnUpdateInPlaceLeavesRunningAndStartingProgramsAlone) {
    ASSERT_TRUE(startService());
    ASSERT_EQ(sendInjection(true), 1) << service_->output();
    const std::string first = ourLine(listText(), spool_);
    ASSERT_NE(first, "");
    EXPECT_EQ(runWithLine(first), (std::pair<int, std::string>{0, ""}));

    // The installed file is rewritten where it stands: first cut, then a new build.
    const std::string lib = hook_ + "/" + vx::zones::kHookLibrary64;
    std::string whole;
    {
        std::ifstream in(lib, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    {
        std::ofstream out(lib, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(0);
        out.write(whole.data(), 4096);
    }
    std::filesystem::resize_file(lib, 4096);
    EXPECT_EQ(runWithLine(first), (std::pair<int, std::string>{0, ""}))
        << "what the line names is not the file that changed";
    std::ofstream(lib, std::ios::binary | std::ios::trunc) << whole << std::string(100, '\0');

    SessionClient next;
    ASSERT_EQ(next.send(true), 1) << service_->output();
    const std::string second = ourLine(listText(), spool_);
    EXPECT_NE(second, first) << "an update brings a new copy and a new line";
    EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n" + second + "\n");
    EXPECT_EQ(runWithLine(second), (std::pair<int, std::string>{0, ""}));
}

TEST_F(HostileUser, DeletesAtRestartAreBoundedPerUserAndAppended) {
    ASSERT_TRUE(startService());
    const std::string dir = Sandbox::current().makeDir("many");
    ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(letOthersReach(dir));
    const size_t limit = vx::zones::kMaxDelayedDeletesPerUser;
    const OtherUserRun run = runAsUser(kNobody, [&] {
        std::string answers;
        for (size_t i = 0; i <= limit; ++i) {
            const std::string file = dir + "/f" + std::to_string(i);
            std::ofstream(file) << "x";
            answers += std::to_string(sendDelayedDelete(file));
        }
        return answers;
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, std::string(limit, '1') + "0") << "the one beyond the limit is refused";
    EXPECT_NE(service_->output().find("full"), std::string::npos);

    // Another user is not held back by nobody's full share, and its request is added to the
    // same file, not written anew.
    struct stat before {}, after {};
    ASSERT_EQ(stat((spool_ + "/pending-deletes").c_str(), &before), 0);
    const std::string mine = Sandbox::current().writeFile("mine/a.txt", "a");
    EXPECT_EQ(sendDelayedDelete(mine), 1);
    ASSERT_EQ(stat((spool_ + "/pending-deletes").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_GT(after.st_size, before.st_size);
}

// ---- the hook's side

class HostileUserHook : public ZoneHookFixture {};

TEST_F(HostileUserHook, AStateFullOfOtherSessionsStillSwitchesThisOneOn) {
    // However many sessions stand before this one (a state the service never writes, too), the
    // hook finds it or asks: never silently off.
    for (int others : {3000, 20000}) {
        SCOPED_TRACE(others);
        std::string text = "exclude=VXWipezone*\n";
        for (int i = 0; i < others; ++i) text += "session=" + std::to_string(5000000 + i) + "\n";
        text += "session=" + std::to_string(vx::platform::processSessionId(getpid())) + "\n";
        std::ofstream(state_ + "/wipezone.state", std::ios::trunc) << text;
        startRecorder(-1);
        const std::string file = userFile(userDir("flood" + std::to_string(others)) + "/a.txt", "0123456789");
        const ProbeResult r = probe({"unlink", file});
        ASSERT_TRUE(r.ran);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(queries().size(), 1u);
        stopRecorder();
    }
}

TEST_F(HostileUserHook, AMonitorThatNeverAnswersCostsOneWaitPerProcess) {
    startRecorder(1, 1500);
    const std::string dir = userDir("slow");
    std::vector<std::string> args;
    for (int i = 0; i < 4; ++i) args.push_back(userFile(dir + "/f" + std::to_string(i), "data"));
    probe(args, true, "/bin/rm");
    for (const std::string& f : args) EXPECT_FALSE(std::filesystem::exists(f));
    EXPECT_EQ(queries().size(), 1u) << "after one time-out the process stops asking";
}

TEST_F(HostileUserHook, ASquatInTheSharedTempFolderNeitherBlocksTheMonitorNorTheHook) {
    VX_SKIP_UNLESS_ROOT();
    // A /tmp of this test's own, in a mount namespace of its own: nothing of the machine's.
    // What the test needs from the old /tmp (its sandbox, the build tree with the hook and the
    // probe, when a checkout lies there) is put back at its own path.
    const std::string root = Sandbox::current().root();
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const int oldTmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(oldTmp, 0);
    ASSERT_EQ(mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777"), 0);
    struct Unmount {
        ~Unmount() { umount2("/tmp", MNT_DETACH); }  // the binds go with it
    } unmount;
    std::vector<std::string> kept;
    for (const std::string& path : {root, std::string(VX_ZONE_HOOK), std::string(VX_ZONE_PROBE),
                                   std::filesystem::read_symlink("/proc/self/exe").string()}) {
        if (path.rfind("/tmp/", 0) != 0) continue;
        const std::string top = path.substr(5, path.find('/', 5) - 5);
        if (top.empty() || std::find(kept.begin(), kept.end(), top) != kept.end()) continue;
        kept.push_back(top);
        const std::string from = "/proc/self/fd/" + std::to_string(oldTmp) + "/" + top;
        const std::string to = "/tmp/" + top;
        std::filesystem::create_directories(to);
        ASSERT_EQ(mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr), 0) << to;
    }
    close(oldTmp);

    // Another user makes the names the watched user's folder would have had in /tmp first, with
    // a socket that takes connections and never answers.
    const pid_t squatter = startAsUser(kOtherUser, [this] {
        const std::string folder = "/tmp/vellumtrex-" + std::to_string(user_);
        mkdir(folder.c_str(), 0700);
        chmod(folder.c_str(), 0777);
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s/queue.%s", folder.c_str(),
                      vx::zones::kZoneQueueName);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        chmod(addr.sun_path, 0777);
        listen(fd, 1000);
        [[maybe_unused]] ssize_t n = write(1, "", 0);
        for (;;) pause();
    });
    ASSERT_GT(squatter, 0);
    for (int i = 0; i < 200 && !std::filesystem::exists("/tmp/vellumtrex-" + std::to_string(user_) +
                                                         "/queue." + vx::zones::kZoneQueueName);
         ++i)
        usleep(10000);

    withRuntimeDir_ = false;
    startRecorder(-1);
    const std::string file = userFile(userDir("squat") + "/a.txt", "0123456789");
    const ProbeResult r = probe({"unlink", file});
    stopProcess(squatter);
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(queries().size(), 1u) << "the watched user's own monitor is asked";
}

}  // namespace
}  // namespace vxtest::zones
