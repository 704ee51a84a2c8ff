// The elevated restart through a stand-in launcher, the actions a restarted process repeats, and
// the delete-at-restart request on a real queue of the service's scope.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/frame/logbook.h"
#include "app/pages/settings_page.h"
#include "base/delete_at_reboot.h"
#include "base/profile_ini_file.h"
#include "base/task_types.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_queue.h"
#include "tests/support/scoped_env.h"
#include "frame_fixture.h"

using namespace vx::app;

using Elevation = FrameTest;

namespace {
std::string writeScript(const std::string& relPath, const std::string& body) {
    const std::string path = vxtest::Sandbox::current().writeFile(relPath, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0700);
    return path;
}
}  // namespace

TEST_F(Elevation, ARefusedRestartLeavesTheProgramRunningWithMutexSettingsAndTaskQueue) {
    const auto& box = vxtest::Sandbox::current();
    const std::string marker = box.tmpDir() + "/elevated-args";
    // The launcher as it ends when the user refuses the prompt.
    const std::string launcher =
        writeScript("bin/refuse", "for a in \"$@\"; do echo \"$a\"; done > '" + marker +
                                      "'\nexit 126\n");
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", launcher);
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    ASSERT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
    messages.clear();
    EXPECT_FALSE(frame->RestartElevatedFor("RWT"));

    EXPECT_NE(vxtest::readFile(marker).find(programFile.toStdString() + "\n-elev=RWT\n"),
              std::string::npos);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(vx::platform::NamedMutex::tryAcquire(MutexName.toStdString()), nullptr)
        << "the mutex is held again";
    ASSERT_NE(frame->SettingsFile(), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].indexOf("läuft ohne sie weiter"), -1);
    EXPECT_EQ(frame->Logbook()->Row(0).Caption, messages[0]);
    EXPECT_EQ(frame->Logbook()->Row(1).Caption, "!WARNUNG!");

    vx::base::TShredderTask task{};
    uint8_t answer = 0;
    ASSERT_TRUE(vx::platform::sendIpcMessage(TaskQueueName.toStdString(), &task, sizeof task,
                                             &answer, 1, 5000));
    EXPECT_TRUE(waitFor([&] { return frame->WaitingTaskCount() == 1; }));

    // The next end saves again.
    frame->aopSettings->cbLogDatei->setChecked(true);
    frame->DeInitialize();
    EXPECT_EQ(frame->FSaveCount, 2);
    EXPECT_TRUE(frame->FDeInitErrors.isEmpty()) << frame->FDeInitErrors.join('\n').toStdString();
    EXPECT_EQ(vx::base::TProfileIniFile(QString::fromStdString(box.dataHome()) +
                                        "/VXQuillmark/Rirozere.ini")
                  .ReadString("General", "LogFile", ""),
              "1");
}

TEST_F(Elevation, ARestartWhoseLauncherCannotStartIsNoRestartEither) {
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE",
                              vxtest::Sandbox::current().tmpDir() + "/bin/fehlt");
    auto frame = start();
    EXPECT_FALSE(frame->RestartElevatedFor("tsq"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_NE(frame->SettingsFile(), nullptr);
}

TEST_F(Elevation, TheRestartedProcessRunsTheRegisteredActionThenStartsTheLogFile) {
    const auto& box = vxtest::Sandbox::current();
    box.writeFile(box.dataHome() + "/VXQuillmark/Rirozere.ini", "[General]\r\nLogFile=1\r\n");
    auto frame = start({"-ELEV=RWT"});
    int runs = 0;
    bool logFileDuringAction = true;
    frame->RegisterElevationAction("RWT", [&] {
        ++runs;
        logFileDuringAction = frame->Logbook()->LogFileActive();
    });
    ASSERT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(logFileDuringAction);
    EXPECT_EQ(frame->ActivePageIndex(), pgSettings);
    EXPECT_EQ(frame->aopSettings->ActiveTabName(), "tsGeneral");
    EXPECT_TRUE(frame->Logbook()->LogFileActive());
}

TEST_F(Elevation, CpiOpensThePluginsPageForItsDownloadAndLowerCaseNamesNothing) {
    auto frame = start({"-elev=CPI"});
    // The plug-ins page registered its download; the test's stand-in keeps it off the network.
    int downloads = 0;
    frame->RegisterElevationAction("CPI", [&] { ++downloads; });
    ASSERT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(frame->ActivePageIndex(), pgPlugins);
    frame.reset();

    auto other = start({"-elev=rwt"});
    int runs = 0;
    other->RegisterElevationAction("RWT", [&] { ++runs; });
    ASSERT_TRUE(waitFor([&] { return other->FCheckElevationCount == 1; }));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(other->ActivePageIndex(), pgHome);
}

// ---------------------------------------------------------------------------------------------
// Delete at restart

namespace {

// The service's queue in a system folder of the sandbox: records what arrives, answers 1 unless
// told to keep still for a while.
class DelayedDeleteQueue {
public:
    explicit DelayedDeleteQueue(const std::string& runDir)
        : systemRun_("VELLUMTREX_SYSTEM_RUN_DIR", runDir) {
        ::chmod(runDir.c_str(), 0755);
        vx::platform::IpcQueueOptions options;
        options.scope = vx::platform::IpcScope::System;
        options.acceptAnyUser = true;
        options.requestSize = vx::base::DelayedDeleteRequestSize;
        serving_ = vx::platform::createIpcQueue(vx::base::DelayedDeleteQueueName, &onRequest, this,
                                                options);
    }
    ~DelayedDeleteQueue() {
        if (serving_)
            vx::platform::destroyIpcQueue(vx::base::DelayedDeleteQueueName,
                                          vx::platform::IpcScope::System);
    }
    bool serving() const { return serving_; }

    std::atomic<int> stillMs{0};
    std::atomic<int> received{0};
    QByteArray last;

private:
    static void onRequest(const char*, const void* message, uint32_t length, void* answer,
                          uint32_t, const vx::platform::IpcPeer&, void* context) {
        auto* self = static_cast<DelayedDeleteQueue*>(context);
        if (self->stillMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(self->stillMs));
        self->last = QByteArray(static_cast<const char*>(message), int(length));
        ++self->received;
        *static_cast<uint8_t*>(answer) = 1;
    }
    vxtest::ScopedEnv systemRun_;
    bool serving_ = false;
};

}  // namespace

TEST(DeleteAtReboot, TheRequestCarriesThePathWholeOrNotAtAll) {
    using namespace vx::base;
    EXPECT_FALSE(DeleteAtRebootViaService("/kein/dienst")) << "no service: False";

    DelayedDeleteQueue queue(vxtest::Sandbox::current().makeDir("run-system"));
    ASSERT_TRUE(queue.serving());

    const QString longest = "/" + QString(258, QChar(0x00E4));  // 259 units, not Latin-1
    EXPECT_TRUE(DeleteAtRebootViaService(longest));
    ASSERT_EQ(queue.last.size(), 520);
    EXPECT_EQ(queue.last.right(2), QByteArray(2, '\0'));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(queue.last.constData()), 259),
              longest);
    EXPECT_EQ(uchar(queue.last[2]), 0xE4) << "little-endian units";

    EXPECT_EQ(RequestDeleteAtReboot(longest + "x"), TDelayedDeleteResult::PathTooLong);
    EXPECT_EQ(queue.received, 1) << "a path of 260 units is never sent";

    queue.stillMs = 600;
    EXPECT_EQ(RequestDeleteAtReboot("/a", 100), TDelayedDeleteResult::NotDelivered);
}
