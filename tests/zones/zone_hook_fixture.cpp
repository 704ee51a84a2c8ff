#include "tests/zones/zone_hook_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/ipc.h"
#include "platform/ipc_queue.h"
#include "platform/process.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/zones/injector_fixture.h"

namespace vxtest::zones {
namespace {

// The recorder child's answer and delay (set before its fork).
int g_answer = -1;
unsigned g_delayMs = 0;
int g_recordOut = -1;

void recordCallback(const char*, const void* message, uint32_t length, void* answer,
                    uint32_t answerLength, const vx::platform::IpcPeer&, void*) {
    if (length == sizeof(vx::zones::ZoneQueryRecord))
        [[maybe_unused]] ssize_t n = write(g_recordOut, message, length);
    if (g_delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs));
    if (answerLength == sizeof g_answer) std::memcpy(answer, &g_answer, sizeof g_answer);
}

void becomeUser(uid_t uid) {
    if (geteuid() != 0) return;
    vxtest::becomeUserOrExit(uid);
}

std::vector<std::string> childEnv(const std::string& home, const std::string& runtime,
                                  const std::string& state, const std::string& preload) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home,
                                    "VELLUMTREX_SYSTEM_RUN_DIR=" + state, "LANG=C.UTF-8"};
    if (!runtime.empty()) env.push_back("XDG_RUNTIME_DIR=" + runtime);
    if (!preload.empty()) env.push_back("LD_PRELOAD=" + preload);
    // A monitor meant to answer in time gets the time a loaded test machine needs; one meant to
    // be late keeps the real limit.
    if (g_delayMs == 0) env.push_back("VELLUMTREX_ZONE_QUERY_TIMEOUT_MS=5000");
    return env;
}

[[noreturn]] void execWith(const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

void reap(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

}  // namespace

std::string zoneText(const char16_t (&field)[vx::zones::kZoneTextUnits]) {
    std::string out;
    for (size_t i = 0; i < vx::zones::zoneTextLength(field); ++i) {
        const char16_t c = field[i];
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

std::string contentOf(int fd) {
    std::string out;
    char buf[65536];
    for (off_t pos = 0;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, pos);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        pos += n;
    }
    return out;
}

void ZoneHookFixture::SetUp() {
    // The hook is on only inside a login session; the watched children inherit this one.
    if (vx::platform::processSessionId(getpid()) == 0 && !newAuditSession(getuid()))
        GTEST_SKIP() << "no audit sessions on this kernel";
    user_ = isRoot() ? kNobody : getuid();
    hookLibrary_ = VX_ZONE_HOOK;
    probeProgram_ = VX_ZONE_PROBE;
    runtime_ = userDir("run");
    ASSERT_EQ(chmod(runtime_.c_str(), 0700), 0);
    state_ = Sandbox::current().makeDir("state");
    ASSERT_EQ(chmod(state_.c_str(), 0755), 0);
    ASSERT_TRUE(letOthersReach(state_));
    writeState(true);
}

void ZoneHookFixture::TearDown() {
    stopRecorder();
    stopHost();
}

std::string ZoneHookFixture::userDir(const std::string& name) {
    const std::string dir = Sandbox::current().makeDir(name);
    EXPECT_EQ(chown(dir.c_str(), user_, user_), 0);
    EXPECT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_TRUE(letOthersReach(dir));
    return dir;
}

std::string ZoneHookFixture::userFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    EXPECT_EQ(chown(path.c_str(), user_, user_), 0);
    return path;
}

void ZoneHookFixture::writeState(bool listOwnSession, const std::string& exclude) {
    std::string text = "exclude=" + exclude + "\n";
    if (listOwnSession)
        text += "session=" + std::to_string(vx::platform::processSessionId(getpid())) + "\n";
    text += "session=4242424\n";
    const std::string path = state_ + "/wipezone.state";
    std::ofstream(path, std::ios::trunc) << text;
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

ProbeResult ZoneHookFixture::probe(const std::vector<std::string>& args, bool withHook,
                                   const std::string& program, const std::string& cwd) {
    ProbeResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    std::vector<std::string> argv = {program.empty() ? probeProgram_ : program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto env = childEnv(runtime_, withRuntimeDir_ ? runtime_ : std::string(), state_,
                              withHook ? hookLibrary_ : "");
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        dup2(out[1], 1);
        becomeUser(user_);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(4);
        execWith(argv, env);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 std::sscanf(text.c_str(), "%ld %d", &result.rc, &result.err) == 2;
    return result;
}

void ZoneHookFixture::startRecorder(int answer, unsigned delayMs) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    g_answer = answer;
    g_delayMs = delayMs;
    g_recordOut = fds[1];
    const std::string socket = queueSocket();
    unlink(socket.c_str());  // a killed monitor's socket would look like a live one
    recorder_ = fork();
    if (recorder_ == 0) {
        close(fds[0]);
        becomeUser(user_);
        setenv("HOME", runtime_.c_str(), 1);
        if (withRuntimeDir_) setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        if (!vx::platform::createIpcQueue(vx::zones::kZoneQueueName, recordCallback, nullptr))
            _exit(5);
        for (;;) pause();
    }
    close(fds[1]);
    recordPipe_ = fds[0];
    fcntl(recordPipe_, F_SETFL, O_NONBLOCK);
    struct stat st {};
    for (int i = 0; i < 500 && lstat(socket.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(S_ISSOCK(st.st_mode)) << "the recording monitor did not come up";
}

std::string ZoneHookFixture::queueSocket() const {
    const std::string folder =
        withRuntimeDir_ ? runtime_ + "/vellumtrex" : runtime_ + "/" + vx::platform::kHomeRunFolder;
    return folder + "/queue." + vx::zones::kZoneQueueName;
}

void ZoneHookFixture::stopRecorder() {
    if (recorder_ > 0) {
        kill(recorder_, SIGKILL);
        reap(recorder_);
    }
    if (recordPipe_ >= 0) close(recordPipe_);
    recordPipe_ = -1;
}

std::vector<vx::zones::ZoneQueryRecord> ZoneHookFixture::received() {
    std::vector<vx::zones::ZoneQueryRecord> records;
    vx::zones::ZoneQueryRecord r;
    while (recordPipe_ >= 0 && read(recordPipe_, &r, sizeof r) == static_cast<ssize_t>(sizeof r))
        records.push_back(r);
    return records;
}

std::vector<vx::zones::ZoneQueryRecord> ZoneHookFixture::queries() {
    std::vector<vx::zones::ZoneQueryRecord> out;
    for (const auto& r : received())
        if (r.RecordType == vx::zones::zrkQuery) out.push_back(r);
    return out;
}

bool ZoneHookFixture::startHost(const std::vector<std::string>& zones) {
    const std::string data = userDir("hostdata");
    std::string ini;
    for (size_t i = 0; i < zones.size(); ++i)
        ini += "[" + std::to_string(i) + "]\nDescription=Zone\nZone=" + zones[i] + "\nIdx=27\n";
    userFile(data + "/VXWipezone.ini", ini);
    int out[2];
    if (pipe(out) != 0) return false;
    const auto env = childEnv(runtime_, runtime_, state_, "");
    host_ = fork();
    if (host_ == 0) {
        close(out[0]);
        dup2(out[1], 1);
        becomeUser(user_);
        execWith({VX_ZONE_HOST, "--data", data}, env);
    }
    close(out[1]);
    hostPipe_ = out[0];
    // Until it says it answers.
    char buf[512];
    for (int i = 0; i < 200 && hostOut_.find("# bereit") == std::string::npos; ++i) {
        pollfd p{hostPipe_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = read(hostPipe_, buf, sizeof buf);
        if (n <= 0) break;
        hostOut_.append(buf, static_cast<size_t>(n));
    }
    return hostOut_.find("# bereit") != std::string::npos;
}

void ZoneHookFixture::stopHost() {
    reap(host_);
    if (hostPipe_ >= 0) {
        hostOutput();
        close(hostPipe_);
    }
    hostPipe_ = -1;
}

std::string ZoneHookFixture::hostOutput() {
    char buf[4096];
    for (;;) {
        pollfd p{hostPipe_, POLLIN, 0};
        if (hostPipe_ < 0 || poll(&p, 1, 0) <= 0) break;
        const ssize_t n = read(hostPipe_, buf, sizeof buf);
        if (n <= 0) break;
        hostOut_.append(buf, static_cast<size_t>(n));
    }
    return hostOut_;
}

}  // namespace vxtest::zones
