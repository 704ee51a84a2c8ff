#include "platform/ipc_mailslot.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using namespace vx::platform;

namespace {
bool sendText(const std::string& recipient, const std::string& slot, const std::string& text) {
    return sendMailslot(recipient, slot, text.data(), text.size());
}
std::string text(const MailslotMessage& m) { return std::string(m.data.begin(), m.data.end()); }
}  // namespace

TEST(Mailslot, QueuedMessagesArriveInOrderWithTheKernelsSender) {
    auto slot = MailslotReceiver::open("vxshr7");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(sendText(".", "vxshr7", "first"));
    EXPECT_TRUE(sendText(computerName(), "VXSHR7", "second")) << "slot names ignore case";
    EXPECT_TRUE(sendText("*", "vxshr7", std::string(40000, 'x')));
    EXPECT_TRUE(sendText(".", "vxshr7", ""));

    MailslotMessage m;
    ASSERT_TRUE(slot->read(m));
    EXPECT_EQ(text(m), "first");
    EXPECT_EQ(m.sender.uid, geteuid());
    EXPECT_EQ(m.sender.pid, getpid());
    ASSERT_TRUE(slot->read(m));
    EXPECT_EQ(text(m), "second");
    ASSERT_TRUE(slot->read(m));
    EXPECT_EQ(m.data.size(), 40000u);
    ASSERT_TRUE(slot->read(m));
    EXPECT_TRUE(m.data.empty());
    EXPECT_FALSE(slot->read(m));
    EXPECT_FALSE(slot->wait(10));
}

TEST(Mailslot, OneOwnerPerNameAndSendingToNobodyFails) {
    EXPECT_FALSE(sendText(".", "nobody", "tofront"));
    EXPECT_FALSE(sendText("otherhost", "nobody", "tofront"));
    auto first = MailslotReceiver::open("vxshr7");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MailslotReceiver::open("VXSHR7"), nullptr);
    EXPECT_FALSE(sendText("otherhost", "vxshr7", "tofront")) << "no slots across machines";
    first.reset();
    EXPECT_FALSE(sendText(".", "vxshr7", "tofront"));
    EXPECT_NE(MailslotReceiver::open("vxshr7"), nullptr);
}

TEST(Mailslot, SenderOfAnotherUserIsReportedAsTheKernelSeesIt) {
    VX_SKIP_UNLESS_ROOT();
    auto slot = MailslotReceiver::open("vxshr7");
    ASSERT_NE(slot, nullptr);
    std::string dir = vxtest::Sandbox::current().runtimeDir();
    // let the stranger reach the socket; what it writes must not decide who it is
    chmod(vxtest::Sandbox::current().root().c_str(), 0755);
    chmod(dir.c_str(), 0711);
    chmod((dir + "/vellumtrex").c_str(), 0711);
    chmod((dir + "/vellumtrex/mailslot.vxshr7").c_str(), 0666);
    pid_t pid = fork();
    if (pid == 0) {
        vxtest::becomeUserOrExit(vxtest::kNobody);
        setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);  // the sender's own folder is elsewhere
        int s = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = dir + "/vellumtrex/mailslot.vxshr7";
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        const char msg[] = "Message\r\nroot\r\nhost\r\ntofront\r\n";
        _exit(sendto(s, msg, sizeof msg - 1, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) > 0
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod((dir + "/vellumtrex").c_str(), 0700);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    MailslotMessage m;
    ASSERT_TRUE(slot->wait(2000));
    ASSERT_TRUE(slot->read(m));
    EXPECT_EQ(m.sender.uid, vxtest::kNobody);
    EXPECT_EQ(m.sender.pid, pid);
}
