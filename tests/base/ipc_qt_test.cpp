#include "base/ipc_qt.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QVariant>
#include <atomic>
#include <thread>

#include "platform/ipc_program.h"
#include "platform/ipc_queue.h"
#include "platform/process.h"
#include "tests/base/qt_event_loop.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::base;

TEST(IpcQt, ProgramWindowsArePublishedAndRequestsArriveAsSignalsInTheMainThread) {
    vxtest::EnsureQtApp();
    ProgramPresence* presence = ProgramPresence::instance();
    presence->SetInputIdle(false);
    ASSERT_TRUE(presence->Open());
    presence->PublishWindow(42, "Vellumtrex Rirozere - Aufgabenplaner");
    presence->Listen("WM_SCHEDULER_CHANGED");

    auto self = vx::platform::ProcessObject::fromPid(getpid());
    EXPECT_FALSE(self.WaitForInputIdle(50)) << "the event loop has not run yet";
    vxtest::SpinEvents(20);
    EXPECT_TRUE(self.WaitForInputIdle(1000));
    auto windows = self.GetWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].GetText(), "Vellumtrex Rirozere - Aufgabenplaner");

    quint64 fronted = 0;
    QString message;
    bool inMainThread = false;
    auto c1 = QObject::connect(presence, &ProgramPresence::toFrontRequested, [&](quint64 h) {
        fronted = h;
        inMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    auto c2 = QObject::connect(presence, &ProgramPresence::registeredMessage,
                               [&](const QString& name, qint64, qint64) { message = name; });
    EXPECT_TRUE(windows[0].BringToForeground());
    EXPECT_EQ(vx::platform::broadcastRegisteredMessage("WM_SCHEDULER_CHANGED"), 1);
    EXPECT_TRUE(vxtest::SpinEvents(2000, [&] { return fronted != 0 && !message.isEmpty(); }));
    EXPECT_EQ(fronted, 42u);
    EXPECT_TRUE(inMainThread);
    EXPECT_EQ(message, "WM_SCHEDULER_CHANGED");

    presence->WithdrawWindow(42);
    EXPECT_TRUE(self.GetWindows().empty());

    // a window object: published while hidden, renamed with it, withdrawn when it goes
    auto* window = new QObject;
    window->setProperty("windowTitle", QString("Vellumtrex Rirozere"));
    quint64 handle = presence->PublishWindowOf(window);
    ASSERT_EQ(self.GetWindows().size(), 1u);
    EXPECT_EQ(self.GetWindows()[0].GetHandle(), handle);
    window->setProperty("windowTitle",
                        QString::fromUtf8("Vellumtrex Rirozere - Sichere Löschzonen"));
    EXPECT_EQ(self.GetWindows()[0].GetText(), "Vellumtrex Rirozere - Sichere Löschzonen");
    delete window;
    EXPECT_TRUE(self.GetWindows().empty());
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    vx::platform::ProgramEndpoint::instance().close();
}

TEST(IpcQt, OpeningAgainAfterTheRuntimeFolderMovedServesFromTheNewFolder) {
    vxtest::EnsureQtApp();
    ProgramPresence* presence = ProgramPresence::instance();
    ASSERT_TRUE(presence->Open());
    presence->PublishWindow(7, "Vellumtrex Rirozere");
    vx::platform::ProgramInfo info;
    ASSERT_TRUE(vx::platform::queryProgram(getpid(), info));
    {
        // As a later test's sandbox does: a fresh runtime folder, the old one gone.
        vxtest::ScopedEnv runtime("XDG_RUNTIME_DIR", vxtest::Sandbox::current().makeDir("run2"));
        EXPECT_FALSE(vx::platform::queryProgram(getpid(), info)) << "nothing serves there yet";
        ASSERT_TRUE(presence->Open());
        ASSERT_TRUE(vx::platform::queryProgram(getpid(), info));
        ASSERT_EQ(info.windows.size(), 1u);
        EXPECT_EQ(info.windows[0].title, "Vellumtrex Rirozere");
        EXPECT_TRUE(presence->Open()) << "opening where it already serves keeps it";
        EXPECT_TRUE(vx::platform::queryProgram(getpid(), info));
        vx::platform::ProgramEndpoint::instance().close();
    }
    presence->WithdrawWindow(7);
}

namespace {
std::atomic<int> g_value{0};
void toMainThread(const char*, const void*, uint32_t, void* answer, uint32_t, const vx::platform::IpcPeer&,
                  void*) {
    // a queue callback that needs the program's state hops into the main thread
    RunInMainThread([answer] {
        bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
        *static_cast<int32_t*>(answer) = main ? ++g_value : -1;
    });
}
}  // namespace

TEST(IpcQt, QueueCallbacksRunInTheMainThreadWhileTheSenderPumps) {
    vxtest::EnsureQtApp();
    InstallIpcMessagePump();
    g_value = 0;
    ASSERT_TRUE(vx::platform::createIpcQueue("VXS_WZ_CHANEL", toMainThread, nullptr));
    // The sender is the main thread itself: only its pumping lets the callback run.
    int32_t answer = 0;
    EXPECT_TRUE(vx::platform::sendIpcMessage("VXS_WZ_CHANEL", "\1", 1, &answer, 4,
                                             vx::platform::kIpcInfinite, true));
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(vx::platform::destroyIpcQueue("VXS_WZ_CHANEL"));
    vx::platform::setMessagePump(nullptr);
}

namespace {
std::atomic<bool> g_entered{false};
void handsToMainThread(const char*, const void*, uint32_t, void*, uint32_t,
                       const vx::platform::IpcPeer&, void*) {
    g_entered = true;
    RunInMainThread([] {});
}
}  // namespace

TEST(IpcQt, MainThreadDestroysAQueueWhoseCallbackWaitsForIt) {
    vxtest::EnsureQtApp();
    InstallIpcMessagePump();
    g_entered = false;
    ASSERT_TRUE(vx::platform::createIpcQueue("VXS_WZ_CHANEL", handsToMainThread, nullptr));
    std::atomic<int> sent{-1};
    std::thread sender([&] {
        char answer = 0;
        sent = vx::platform::sendIpcMessage("VXS_WZ_CHANEL", "\1", 1, &answer, 1, 10000) ? 1 : 0;
    });
    while (!g_entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // the callback now waits for this thread; destroying must not wait for it forever
    EXPECT_TRUE(vx::platform::destroyIpcQueue("VXS_WZ_CHANEL"));
    sender.join();
    EXPECT_EQ(sent.load(), 1);
    vx::platform::setMessagePump(nullptr);
}
