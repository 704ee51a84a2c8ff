#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ipc_event.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_queue.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::platform;

namespace {

// A forked child that runs `body` (which sets itself up and reports ready) and then waits to be
// killed. The parent waits for the ready byte before it goes on.
class Child {
public:
    explicit Child(const std::function<bool()>& setup) {
        int p[2];
        if (pipe(p) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(p[0]);
            char ok = setup() ? 1 : 0;
            (void)!write(p[1], &ok, 1);
            for (;;) pause();
        }
        close(p[1]);
        char ok = 0;
        ready_ = read(p[0], &ok, 1) == 1 && ok == 1;
        close(p[0]);
    }
    ~Child() { kill(); }
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Echo owner: answers with the request's first byte + 1, the sender's uid and pid, after an
// optional pause given in the request's second byte (tenths of a second).
void echo(const char*, const void* msg, uint32_t len, void* answer, uint32_t answerLen,
          const IpcPeer& sender, void*) {
    auto* in = static_cast<const unsigned char*>(msg);
    if (len >= 2 && in[1]) std::this_thread::sleep_for(std::chrono::milliseconds(100 * in[1]));
    if (answerLen >= 12) {
        auto* out = static_cast<unsigned char*>(answer);
        out[0] = static_cast<unsigned char>(len ? in[0] + 1 : 0);
        uint32_t uid = sender.uid;
        int32_t pid = sender.pid;
        std::memcpy(out + 4, &uid, 4);
        std::memcpy(out + 8, &pid, 4);
    }
}

std::atomic<int> g_calls{0};
void count(const char*, const void*, uint32_t, void*, uint32_t, const IpcPeer&, void*) {
    ++g_calls;
}

}  // namespace

TEST(IpcQueue, SixteenConcurrentSendersToAChildOwnerAllGetTheirAnswers) {
    Child owner([] { return createIpcQueue("VXS_TEST_QUEUE", echo, nullptr); });
    ASSERT_TRUE(owner.ready());

    std::vector<std::thread> senders;
    std::atomic<int> good{0};
    for (int i = 0; i < 16; ++i) {
        senders.emplace_back([i, &good] {
            unsigned char req[2] = {static_cast<unsigned char>(i * 3), 2};  // 200 ms each
            unsigned char ans[12] = {};
            if (!sendIpcMessage("VXS_TEST_QUEUE", req, 2, ans, 12, 10000)) return;
            uint32_t uid;
            int32_t pid;
            std::memcpy(&uid, ans + 4, 4);
            std::memcpy(&pid, ans + 8, 4);
            if (ans[0] == i * 3 + 1 && uid == geteuid() && pid == getpid()) ++good;
        });
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(good.load(), 16);
}

TEST(IpcQueue, MissingOrAbandonedQueueFailsAtOnce) {
    unsigned char req = 1, ans = 0;
    // infinite time-out: a hang here would be the fault
    EXPECT_FALSE(sendIpcMessage("VXS_NOBODY", &req, 1, &ans, 1));

    Child owner([] { return createIpcQueue("VXS_DYING", echo, nullptr); });
    ASSERT_TRUE(owner.ready());
    owner.kill();  // leaves its socket file behind
    EXPECT_FALSE(sendIpcMessage("VXS_DYING", &req, 1, &ans, 1));
    // and the name can be taken again
    EXPECT_TRUE(createIpcQueue("VXS_DYING", echo, nullptr));
    EXPECT_TRUE(destroyIpcQueue("VXS_DYING"));
}

TEST(IpcQueue, NameHeldByARunningOwnerCannotBeCreatedTwice) {
    Child owner([] { return createIpcQueue("VXS_TAKEN", echo, nullptr); });
    ASSERT_TRUE(owner.ready());
    EXPECT_FALSE(createIpcQueue("VXS_TAKEN", echo, nullptr));
    EXPECT_TRUE(createIpcQueue("VXS_MINE", echo, nullptr));
    EXPECT_FALSE(createIpcQueue("VXS_MINE", echo, nullptr));
    EXPECT_TRUE(destroyIpcQueue("VXS_MINE"));
    EXPECT_FALSE(destroyIpcQueue("VXS_MINE"));
}

TEST(IpcQueue, SlowOwnerHitsTheTimeOutAndThePumpRunsWhileWaiting) {
    Child owner([] { return createIpcQueue("VXS_SLOW", echo, nullptr); });
    ASSERT_TRUE(owner.ready());
    static std::atomic<int> pumped;
    pumped = 0;
    setMessagePump([] { ++pumped; });

    unsigned char req[2] = {7, 10};  // the owner needs a second
    unsigned char ans[12] = {};
    EXPECT_FALSE(sendIpcMessage("VXS_SLOW", req, 2, ans, 12, 200, false));
    EXPECT_EQ(pumped.load(), 0) << "no pumping unless asked";

    req[1] = 3;
    EXPECT_TRUE(sendIpcMessage("VXS_SLOW", req, 2, ans, 12, kIpcInfinite, true));
    EXPECT_EQ(ans[0], 8);
    EXPECT_GT(pumped.load(), 0);
    setMessagePump(nullptr);
}

TEST(IpcQueue, RequestsOfTheWrongSizeNeverReachTheCallback) {
    g_calls = 0;
    IpcQueueOptions opt;
    opt.requestSize = 6264;
    ASSERT_TRUE(createIpcQueue("VXS_TASK_QUEUE_8", count, nullptr, opt));
    std::vector<unsigned char> task(6265, 0);
    unsigned char ans = 0xAA;
    EXPECT_FALSE(sendIpcMessage("VXS_TASK_QUEUE_8", task.data(), 6263, &ans, 1, 2000));
    EXPECT_FALSE(sendIpcMessage("VXS_TASK_QUEUE_8", task.data(), 6265, &ans, 1, 2000));
    EXPECT_FALSE(sendIpcMessage("VXS_TASK_QUEUE_8", task.data(), 0, &ans, 1, 2000));
    EXPECT_EQ(g_calls.load(), 0);
    EXPECT_TRUE(sendIpcMessage("VXS_TASK_QUEUE_8", task.data(), 6264, &ans, 1, 2000));
    EXPECT_EQ(g_calls.load(), 1);
    EXPECT_EQ(ans, 0) << "an answer the owner did not write reads as zero bytes";
    EXPECT_TRUE(destroyIpcQueue("VXS_TASK_QUEUE_8"));
    EXPECT_FALSE(sendIpcMessage("VXS_TASK_QUEUE_8", task.data(), 6264, &ans, 1));
}

TEST(IpcQueue, SenderOfAnotherUserIsRefused) {
    VX_SKIP_UNLESS_ROOT();
    g_calls = 0;
    ASSERT_TRUE(createIpcQueue("VXS_PRIVATE", count, nullptr));
    std::string path = ipcObjectPath(IpcScope::User, "queue", "VXS_PRIVATE");
    // Open the folders so that the stranger reaches the socket at all: the refusal under test is
    // the owner's own check of the kernel's sender account.
    std::string dir = path.substr(0, path.rfind('/'));
    chmod(vxtest::Sandbox::current().root().c_str(), 0755);
    chmod(vxtest::Sandbox::current().runtimeDir().c_str(), 0711);
    chmod(dir.c_str(), 0711);
    chmod(path.c_str(), 0666);

    pid_t pid = fork();
    if (pid == 0) {
        vxtest::becomeUserOrExit(vxtest::kNobody);
        int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
        unsigned char packet[sizeof(IpcRequestHeader) + 1] = {};
        IpcRequestHeader h{kIpcRequestMagic, 1, 1};
        std::memcpy(packet, &h, sizeof h);
        if (send(s, packet, sizeof packet, MSG_NOSIGNAL) != sizeof packet) _exit(0);  // refused
        unsigned char answer[4];
        _exit(recv(s, answer, sizeof answer, 0) > 0 ? 1 : 0);  // 1: it was answered
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(dir.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 3: no change of user, 4: socket not reached";
    EXPECT_EQ(g_calls.load(), 0);
    EXPECT_TRUE(destroyIpcQueue("VXS_PRIVATE"));
}

TEST(IpcQueue, NamesOfAnyTextMapToTheirOwnSocket) {
    std::string longName(300, 'x');
    for (const std::string& name : {std::string("VXS WZ/../CHANEL"), longName, longName + "y"}) {
        ASSERT_TRUE(createIpcQueue(name, echo, nullptr)) << name;
        std::string path = ipcObjectPath(IpcScope::User, "queue", name);
        EXPECT_EQ(path.find("/../"), std::string::npos);
        EXPECT_LT(path.size(), 108u);
    }
    unsigned char req[2] = {41, 0}, ans[12] = {};
    EXPECT_TRUE(sendIpcMessage(longName + "y", req, 2, ans, 12, 2000));
    EXPECT_EQ(ans[0], 42);
    for (const std::string& name : {std::string("VXS WZ/../CHANEL"), longName, longName + "y"})
        EXPECT_TRUE(destroyIpcQueue(name));
}

TEST(IpcQueue, AnElevatedRunGivesItsUserTheSessionObjectsButKeepsTheServicesToRoot) {
    VX_SKIP_UNLESS_ROOT();
    // A service started through sudo knows an invoking user too: its objects must still be root's,
    // or that user could set the service's stop event or squat its queue's name.
    vxtest::ScopedEnv noPkexec("PKEXEC_UID", nullptr);
    vxtest::ScopedEnv noSudo("SUDO_UID", nullptr);
    vxtest::ScopedEnv user("VELLUMTREX_INVOKING_UID", "65534");
    vxtest::ScopedEnv run("VELLUMTREX_SYSTEM_RUN_DIR",
                          vxtest::Sandbox::current().makeDir("system-run"));
    auto ownerOf = [](const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
    };

    IpcQueueOptions system;
    system.scope = IpcScope::System;
    system.acceptAnyUser = true;
    ASSERT_TRUE(createIpcQueue("VXSHRWZN8", count, nullptr, system));
    auto stop = NamedEvent::create("VXStop", true, false, IpcScope::System);
    ASSERT_NE(stop, nullptr);
    auto mutex = NamedMutex::tryAcquire("VXService", IpcScope::System);
    ASSERT_NE(mutex, nullptr);
    for (const auto& [kind, name] : std::vector<std::pair<std::string, std::string>>{
             {"queue", "VXSHRWZN8"}, {"queue-owner", "VXSHRWZN8"}, {"event", "VXStop"},
             {"mutex", "VXService"}})
        EXPECT_EQ(ownerOf(ipcObjectPath(IpcScope::System, kind, name)), 0u) << kind;

    ASSERT_TRUE(createIpcQueue("VXS_TASK_QUEUE_8", count, nullptr));
    EXPECT_EQ(ownerOf(ipcObjectPath(IpcScope::User, "queue", "VXS_TASK_QUEUE_8")), 65534u)
        << "the user's programs must reach the elevated main program's queue";
    EXPECT_TRUE(destroyIpcQueue("VXS_TASK_QUEUE_8"));
    EXPECT_TRUE(destroyIpcQueue("VXSHRWZN8", IpcScope::System));
}

TEST(IpcQueue, IdleConnectionsCannotHoldTheWorkersFromRealRequests) {
    // The service's queues admit every local user: connections that never send must not keep the
    // workers from the requests of others.
    IpcQueueOptions opt;
    opt.acceptAnyUser = true;
    ASSERT_TRUE(createIpcQueue("VXMoFiEx8", echo, nullptr, opt));
    sockaddr_un addr;
    ASSERT_TRUE(ipcSocketAddress(ipcObjectPath(IpcScope::User, "queue", "VXMoFiEx8"), addr));
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        idle.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unsigned char req[2] = {9, 0}, ans[12] = {};
    EXPECT_TRUE(sendIpcMessage("VXMoFiEx8", req, 2, ans, 12, 1500));
    EXPECT_EQ(ans[0], 10);
    for (int s : idle) close(s);
    EXPECT_TRUE(destroyIpcQueue("VXMoFiEx8"));
}

TEST(IpcQueue, ARefusedRequestFailsItsSenderAtOnce) {
    // The owner takes even bytes only; an odd one is refused although the callback wrote an answer.
    auto evenOnly = [](const char*, const void* msg, uint32_t, void* answer, uint32_t answerLen,
                       const IpcPeer&, void*) {
        const unsigned char first = *static_cast<const unsigned char*>(msg);
        if (answerLen) *static_cast<unsigned char*>(answer) = 0x55;
        if (first % 2) refuseIpcRequest();
    };
    ASSERT_TRUE(createIpcQueue("VXS_EVEN", evenOnly, nullptr));
    for (uint32_t answerLength : {0u, 1u}) {
        unsigned char odd = 3, even = 4, ans = 0;
        EXPECT_FALSE(sendIpcMessage("VXS_EVEN", &odd, 1, &ans, answerLength, 5000));
        EXPECT_EQ(ans, 0) << "a refusal carries no answer";
        EXPECT_TRUE(sendIpcMessage("VXS_EVEN", &even, 1, &ans, answerLength, 5000))
            << "the refusal does not stick to the worker";
        EXPECT_EQ(ans, answerLength ? 0x55 : 0);
    }
    EXPECT_TRUE(destroyIpcQueue("VXS_EVEN"));
}
