#include "tests/zones/injector_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/ipc_queue.h"
#include "platform/process.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "zones/injector/injector_paths.h"
#include "zones/injector/injector_service.h"

namespace vxtest::zones {

bool ChildProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         void (*prepare)(void*), void* context) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        if (prepare) prepare(context);
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
        e.push_back(nullptr);
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    return pid_ > 0;
}

void ChildProcess::drain(int timeoutMs) {
    char buf[4096];
    pollfd p{out_, POLLIN, 0};
    if (out_ < 0 || poll(&p, 1, timeoutMs) <= 0) return;
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n > 0) text_.append(buf, static_cast<size_t>(n));
    else {
        close(out_);
        out_ = -1;
    }
}

bool ChildProcess::waitFor(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text_.find(text) == std::string::npos && out_ >= 0 &&
           std::chrono::steady_clock::now() < end)
        drain(50);
    return text_.find(text) != std::string::npos;
}

std::string ChildProcess::output() {
    for (int i = 0; i < 100 && out_ >= 0; ++i) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        drain(0);
    }
    return text_;
}

int ChildProcess::wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (std::chrono::steady_clock::now() > end) return -1;
        drain(20);
    }
    pid_ = -1;
    while (out_ >= 0) drain(100);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    const int rc = wait();
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        wait();
    }
    return rc;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) stop(SIGKILL);
    if (out_ >= 0) close(out_);
}

bool newAuditSession(uid_t owner) {
    const int fd = open("/proc/self/loginuid", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = std::to_string(owner);
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok && vx::platform::processSessionId(getpid()) != 0 &&
           vx::platform::processSessionOwner(getpid()) == owner;
}

bool ensureAuditSession(uid_t owner) {
    if (vx::platform::processSessionId(getpid()) != 0 &&
        vx::platform::processSessionOwner(getpid()) == owner)
        return true;
    return newAuditSession(owner);
}

int sendInjection(bool enable) { return sendInjection(enable, nullptr); }

int sendInjection(bool enable, std::string* why) {
    vx::zones::InjectionRequest request{enable ? -1 : 0, 5000, 77};
    unsigned char answer[4 + 256] = {};
    int32_t result = -100;
    if (!vx::platform::sendIpcMessage(vx::zones::kInjectionQueueName, &request, sizeof request,
                                      answer, why ? sizeof answer : 4, 10000, false,
                                      vx::platform::IpcScope::System))
        return -100;
    std::memcpy(&result, answer, sizeof result);
    if (why) *why = std::string(reinterpret_cast<const char*>(answer + 4));
    return result;
}

int sendDelayedDelete(const std::string& path) {
    // UTF-8 to UTF-16LE, as the main program writes it.
    std::u16string units;
    for (size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        uint32_t cp = c;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) cp = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) cp = (cp << 6) | (static_cast<unsigned char>(path[i + k]) & 0x3F);
        i += 1 + more;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (cp >> 10));
            units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units += static_cast<char16_t>(cp);
        }
    }
    unsigned char request[520] = {};
    for (size_t i = 0; i < units.size() && i < 259; ++i) {
        request[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        request[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    unsigned char answer = 0xEE;
    if (!vx::platform::sendIpcMessage(vx::zones::kDelayedDeleteQueueName, request, sizeof request,
                                      &answer, 1, 10000, false, vx::platform::IpcScope::System))
        return -100;
    return answer;
}

SessionClient::SessionClient() {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(down[1]);
        close(up[0]);
        // A login of its own, as a second logon of the same user would have.
        uint32_t session = newAuditSession(getuid()) ? vx::platform::processSessionId(getpid()) : 0;
        if (write(up[1], &session, sizeof session) != sizeof session || session == 0) _exit(2);
        char c;
        while (read(down[0], &c, 1) == 1 && c != 'q') {
            const int32_t answer = sendInjection(c == '1');
            [[maybe_unused]] ssize_t n = write(up[1], &answer, sizeof answer);
        }
        _exit(0);
    }
    close(down[0]);
    close(up[1]);
    toChild_ = down[1];
    fromChild_ = up[0];
    if (read(fromChild_, &session_, sizeof session_) != sizeof session_) session_ = 0;
}

int SessionClient::send(bool enable) {
    const char c = enable ? '1' : '0';
    int32_t answer = -100;
    if (write(toChild_, &c, 1) != 1 || read(fromChild_, &answer, sizeof answer) != sizeof answer)
        return -100;
    return answer;
}

SessionClient::~SessionClient() {
    if (toChild_ >= 0) {
        [[maybe_unused]] ssize_t n = write(toChild_, "q", 1);
        close(toChild_);
    }
    if (fromChild_ >= 0) close(fromChild_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

void InjectorFixture::SetUp() {
    VX_SKIP_UNLESS_ROOT();
    if (!ensureAuditSession(0)) GTEST_SKIP() << "no audit sessions on this kernel";
    const Sandbox& box = Sandbox::current();
    run_ = box.makeDir("run");
    spool_ = box.makeDir("spool");
    hook_ = box.makeDir("hook");
    ASSERT_EQ(chmod(run_.c_str(), 0755), 0);
    ASSERT_TRUE(letOthersReach(run_));
    std::filesystem::copy_file(std::string(VX_ZONE_HOOK_DIR) + "/" + vx::zones::kHookLibrary64,
                               hook_ + "/" + vx::zones::kHookLibrary64);
    ASSERT_EQ(chmod((hook_ + "/" + vx::zones::kHookLibrary64).c_str(), 0755), 0);
    list_ = box.writeFile("etc/ld.so.preload", "/opt/other/libkeep.so\n# a comment\n");
    bootFile_ = box.writeFile("boot_id", "11111111-aaaa\n");
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, std::string>>{{"VELLUMTREX_SYSTEM_RUN_DIR", run_},
                                                          {"VELLUMTREX_PRELOAD_LIST", list_},
                                                          {"VELLUMTREX_SPOOL_DIR", spool_},
                                                          {"VELLUMTREX_ZONE_HOOK_DIR", hook_},
                                                          {"VELLUMTREX_BOOT_ID_FILE", bootFile_}})
        env_.push_back(std::make_unique<ScopedEnv>(name, value));
}

void InjectorFixture::TearDown() {
    if (service_) stopService();
}

bool InjectorFixture::startService() {
    service_ = std::make_unique<ChildProcess>();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (!service_->start({VX_INJECTOR, "--foreground"}, env)) return false;
    return service_->waitFor("ready\n");
}

int InjectorFixture::stopService() {
    const int rc = service_ ? service_->stop(SIGTERM) : -1;
    service_.reset();
    return rc;
}

std::string InjectorFixture::stateText() { return readFile(run_ + "/wipezone.state"); }
std::string InjectorFixture::listText() { return readFile(list_); }
void InjectorFixture::setBootId(const std::string& id) {
    std::ofstream(bootFile_, std::ios::trunc) << id << "\n";
}

}  // namespace vxtest::zones
