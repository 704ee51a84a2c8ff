#include "base/mail_slot.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "base/code_pages.h"
#include "platform/ipc_mailslot.h"
#include "tests/base/qt_event_loop.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using vx::base::TALMailSlot;

namespace {

struct Received {
    QString computer, user, text;
};

class MailSlot : public ::testing::Test {
protected:
    void SetUp() override { vxtest::EnsureQtApp(); }

    // An active receiver on the mail box that records what arrives.
    std::unique_ptr<TALMailSlot> receiver(const QString& box, int interval = 50) {
        auto slot = std::make_unique<TALMailSlot>();
        slot->SetMailBox(box);
        slot->SetCheckInterval(interval);
        slot->OnNewMessage = [this](TALMailSlot*, const QString& c, const QString& u,
                                    const QString& t) { got.push_back({c, u, t}); };
        slot->SetActive(true);
        return slot;
    }
    bool waitFor(size_t n) {
        return vxtest::SpinEvents(3000, [&] { return got.size() >= n; });
    }
    static void sendRaw(const QString& box, const QByteArray& bytes) {
        vx::platform::sendMailslot(".", box.toStdString(), bytes.constData(),
                                   static_cast<size_t>(bytes.size()));
    }
    std::vector<Received> got;
};

}  // namespace

TEST_F(MailSlot, MailBoxNamesUpToEightCharactersAreAccepted) {
    QString warned;
    TALMailSlot::SetWarningHandler([&](const QString& t) { warned = t; });
    TALMailSlot slot;
    EXPECT_EQ(slot.MailBox(), "MailBox");
    EXPECT_EQ(slot.CheckInterval(), 1000);
    slot.SetMailBox("vxshr7ab");
    EXPECT_EQ(slot.MailBox(), "vxshr7ab");
    EXPECT_TRUE(warned.isEmpty());
    slot.SetMailBox("vxshr7abc");
    EXPECT_EQ(slot.MailBox(), "vxshr7ab");
    EXPECT_EQ(warned, "MailBox name cannot be greater than 8 characters long.");
    TALMailSlot::SetWarningHandler(nullptr);
}

TEST_F(MailSlot, TofrontReachesTheRunningInstanceAndASecondCannotActivate) {
    auto first = receiver("vxshr7");
    ASSERT_TRUE(first->Active());

    TALMailSlot second;  // the second start, as the main program does it
    second.SetMailBox("vxshr7");
    second.SetActive(true);
    EXPECT_FALSE(second.Active());
    second.SendMessage(".", "tofront");
    second.SendMessage(".", "");
    second.SendMessage(".", "zwei\nZeilen\r\n");
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(got[0].text, "tofront\r\n");
    EXPECT_EQ(got[0].computer, first->Computer());
    EXPECT_EQ(got[0].user, first->UserName());
    EXPECT_EQ(got[1].text, "");
    EXPECT_EQ(got[2].text, "zwei\r\nZeilen\r\n");
}

TEST_F(MailSlot, QueuedMessagesArriveInOrderInOnePollAndForeignFormsAreHandled) {
    auto slot = receiver("order", 5000);  // polls at once, then every fifth second
    vxtest::SpinEvents(100);
    const QString user = slot->UserName(), comp = slot->Computer();
    sendRaw("order", TALMailSlot::BuildMessage(user, comp, "eins"));
    sendRaw("order", QByteArray("Nachricht\r\nx\r\ny\r\nweg\r\n"));  // not a message: consumed
    sendRaw("order", vx::base::toAnsi(QString("Message\r\n") + user + "\r\n" + comp +
                                      QString::fromUtf8("\r\nGrüße\r\n")));
    sendRaw("order", TALMailSlot::BuildMessage(user, comp, "drei"));
    sendRaw("order", QByteArray("Message\r\n"));  // too short: must not fail
    slot->SetCheckInterval(100);  // read again on the next pass
    ASSERT_TRUE(waitFor(4));
    vxtest::SpinEvents(200);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].text, "eins\r\n");
    EXPECT_EQ(got[1].text, QString::fromUtf8("Grüße\r\n"));
    EXPECT_EQ(got[2].text, "drei\r\n");
    EXPECT_EQ(got[3].text, "");
}

TEST_F(MailSlot, ChangingTheMailBoxOfAnActiveComponentMovesTheSlot) {
    auto slot = receiver("alt");
    slot->SetMailBox("neu");
    EXPECT_TRUE(slot->Active());
    TALMailSlot sender;
    sender.SetMailBox("alt");
    sender.SendMessage(".", "an alt");
    sender.SetMailBox("neu");
    sender.SendMessage(".", "an neu");
    ASSERT_TRUE(waitFor(1));
    vxtest::SpinEvents(150);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "an neu\r\n");
    slot->SetActive(false);
    EXPECT_FALSE(slot->Active());
    sender.SendMessage(".", "niemand");  // silent
}

TEST_F(MailSlot, WithoutAHandlerMessagesAreReadAndDropped) {
    auto slot = receiver("stumm");
    auto handler = slot->OnNewMessage;
    slot->OnNewMessage = nullptr;
    slot->SendMessage(".", "verloren");
    vxtest::SpinEvents(300);
    slot->OnNewMessage = handler;
    slot->SendMessage(".", "da");
    ASSERT_TRUE(waitFor(1));
    vxtest::SpinEvents(100);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "da\r\n");
}

TEST_F(MailSlot, SenderIsTheKernelsAccountNotTheWrittenOne) {
    auto slot = receiver("vxshr7");
    // same user, forged lines: counts, but with the true account
    sendRaw("vxshr7", TALMailSlot::BuildMessage("mallory", "elsewhere", "tofront"));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(got[0].user, slot->UserName());
    EXPECT_EQ(got[0].computer, slot->Computer());

    if (!vxtest::isRoot()) GTEST_SKIP() << "a second user needs root";
    std::string dir = vxtest::Sandbox::current().runtimeDir() + "/vellumtrex";
    std::string path = dir + "/mailslot.vxshr7";
    chmod(vxtest::Sandbox::current().root().c_str(), 0755);
    chmod(vxtest::Sandbox::current().runtimeDir().c_str(), 0711);
    chmod(dir.c_str(), 0711);
    chmod(path.c_str(), 0666);
    QByteArray forged = TALMailSlot::BuildMessage(slot->UserName(), slot->Computer(), "tofront");
    pid_t pid = fork();
    if (pid == 0) {
        vxtest::becomeUserOrExit(vxtest::kNobody);
        int s = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        _exit(sendto(s, forged.constData(), static_cast<size_t>(forged.size()), 0,
                     reinterpret_cast<sockaddr*>(&addr), sizeof addr) > 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(dir.c_str(), 0700);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    vxtest::SpinEvents(300);
    EXPECT_EQ(got.size(), 1u) << "a message of another user is dropped";
}

TEST_F(MailSlot, AnElevatedSecondInstanceReachesTheUsersFirstOne) {
    // The elevated main program runs as root in its user's session: its "tofront" must count at
    // the user's instance, as root's requests do at every receiver of the session.
    if (!vxtest::isRoot()) GTEST_SKIP() << "an elevated sender needs root";
    const std::string runtime = vxtest::Sandbox::current().makeDir("user-run");
    ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    chmod(vxtest::Sandbox::current().root().c_str(), 0755);
    chmod(vxtest::Sandbox::current().tmpDir().c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // restored by the sandbox
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        vxtest::becomeUserOrExit(vxtest::kNobody);  // 3 when it cannot
        auto slot = receiver("vxshr7");
        if (!slot->Active()) _exit(4);
        (void)!write(ready[1], "r", 1);
        _exit(waitFor(1) && got[0].text == "tofront\r\n" ? 0 : 1);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    {
        setenv("VELLUMTREX_INVOKING_UID", "65534", 1);
        TALMailSlot second;
        second.SetMailBox("vxshr7");
        second.SendMessage(".", "tofront");
        unsetenv("VELLUMTREX_INVOKING_UID");
    }
    int status = 0;
    waitpid(pid, &status, 0);
    chmod(vxtest::Sandbox::current().root().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
