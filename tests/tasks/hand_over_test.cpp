// The hand-over of a task to a stand-in main program installed where RootDir says: started when
// it does not run, paused for, and sent to over its task queue.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/registry.h"
#include "platform/ipc.h"
#include "platform/process.h"
#include "tasks/hand_over.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::tasks;
using vx::base::TShredderTask;

namespace {

class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& box = vxtest::Sandbox::current();
        folder = box.makeDir("install");
        program = folder + "/Quillmark";
        out = box.tmpDir() + "/received";
        options.Pause = [this](uint32_t ms) { pauses.push_back(ms); };
        options.StartWaitMs = 1500;
    }
    void TearDown() override {
        for (pid_t pid : started) ::kill(pid, SIGKILL);
        const auto running = vx::platform::ProcessObject::findByPath(program);
        if (running.isValid()) ::kill(running.pid(), SIGKILL);
    }

    void install() {
        std::filesystem::copy_file(VX_MAIN_STANDIN, program);
        ::chmod(program.c_str(), 0755);
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Vellumtrex\\Quillmark"), true));
        reg.WriteString(QStringLiteral("RootDir"), QString::fromStdString(folder + "/"));
    }
    // Runs the installed stand-in and waits until it shows its window.
    void run() {
        const auto process = vx::platform::startProgram(program, {});
        ASSERT_TRUE(process.isValid());
        started.push_back(process.pid());
        ASSERT_TRUE(process.WaitForInputIdle(10000));
        if (!std::getenv("VX_STANDIN_NOQUEUE")) {
            const std::string socket = vx::platform::ipcObjectPath(
                vx::platform::IpcScope::User, "queue", "VXS_TASK_QUEUE_8");
            for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static TShredderTask task() {
        TShredderTask t{};
        t.SetKommando(QStringLiteral(R"("Verzeichnis | /home/anna/geheim|*.doc")"));
        t.SetUID(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
        return t;
    }

    std::string folder, program, out;
    vxtest::ScopedEnv outEnv{"VX_STANDIN_OUT", vxtest::Sandbox::current().tmpDir() + "/received"};
    THandOverOptions options;
    std::vector<uint32_t> pauses;
    std::vector<pid_t> started;
};

}  // namespace

TEST_F(HandOver, NotInstalledIsFalseAtOnce) {
    QString reason;
    EXPECT_FALSE(SendTaskToMainProgram(task(), options, &reason));
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(reason.contains("nicht installiert")) << reason.toStdString();

    install();
    std::filesystem::remove(program);
    EXPECT_FALSE(EnsureMainProgramRunning(options, &reason));
    EXPECT_TRUE(pauses.empty());
}

TEST_F(HandOver, ARunningMainProgramGetsTheRecordAfterTheSettlingPause) {
    install();
    run();
    QString reason;
    const TShredderTask t = task();
    ASSERT_TRUE(SendTaskToMainProgram(t, options, &reason)) << reason.toStdString();
    EXPECT_EQ(pauses, (std::vector<uint32_t>{2000}));
    const std::string received = vxtest::readFile(out);
    ASSERT_EQ(received.size(), sizeof t);
    EXPECT_EQ(std::memcmp(received.data(), &t, sizeof t), 0);
}

TEST_F(HandOver, AMainProgramThatDoesNotRunIsStartedHidden) {
    install();
    QString reason;
    ASSERT_TRUE(SendTaskToMainProgram(task(), options, &reason)) << reason.toStdString();
    EXPECT_EQ(vxtest::readFile(out + ".args"), "-HIDE\n");
    EXPECT_EQ(pauses, (std::vector<uint32_t>{2000}));
    EXPECT_EQ(vxtest::readFile(out).size(), sizeof(TShredderTask));
}

TEST_F(HandOver, WithoutAQueueFourTriesThenFalseWithAReasonButNoCommand) {
    vxtest::ScopedEnv noQueue("VX_STANDIN_NOQUEUE", "1");
    install();
    run();
    QString reason;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SendTaskToMainProgram(task(), options, &reason));
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pauses, (std::vector<uint32_t>{2000, 1000, 1000, 1000, 1000}));
    EXPECT_TRUE(reason.contains("4 Versuche")) << reason.toStdString();
    EXPECT_FALSE(reason.contains("geheim"));
    EXPECT_NE(diagnostics.find("4 Versuche"), std::string::npos);
    EXPECT_EQ(diagnostics.find("geheim"), std::string::npos);
}
