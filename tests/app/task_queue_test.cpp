// The reception of task records on the main program's task queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/frame/task_queue.h"
#include "base/task_types.h"
#include "frame_fixture.h"
#include "platform/ipc_queue.h"

using namespace vx::app;
using vx::base::TShredderTask;

namespace {

bool sendTask(const QString& kommando) {
    TShredderTask task{};
    task.SetKommando(kommando);
    char answer = 0;
    return vx::platform::sendIpcMessage(TaskQueueName.toStdString(), &task, sizeof task, &answer,
                                        0, 10000);
}

}  // namespace

class TaskQueueReception : public FrameTest {};

TEST_F(TaskQueueReception, RecordsBeyondTheBoundAreRefusedAndTheQueueKeepsTheBound) {
    auto frame = start({"-HIDE"});
    ASSERT_TRUE(frame->FTaskQueueChanelInitialized);
    ASSERT_EQ(frame->TaskQueue().Capacity(), 4096u);

    // Four programs send at once, more than the queue may hold.
    constexpr int senders = 4, each = 1025;
    std::atomic<int> taken{0}, refused{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < each; ++i)
                ++(sendTask(QStringLiteral("Verzeichnis | /tmp/%1-%2").arg(s).arg(i)) ? taken
                                                                                      : refused);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(taken.load(), 4096);
    EXPECT_EQ(refused.load(), senders * each - 4096);
    EXPECT_EQ(frame->WaitingTaskCount(), 4096u);

    // A record taken out makes room for exactly one more, which queues at the end.
    ASSERT_TRUE(frame->TaskQueue().TakeFirst().has_value());
    EXPECT_TRUE(sendTask("Plugins | last"));
    EXPECT_FALSE(sendTask("Plugins | one too many"));
    EXPECT_EQ(frame->WaitingTaskCount(), 4096u);
    std::optional<TShredderTask> last;
    while (auto task = frame->TaskQueue().TakeFirst()) last = task;
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->KommandoText(), "Plugins | last");
    EXPECT_TRUE(sendTask("Plugins | after the queue ran empty"));
    EXPECT_EQ(frame->WaitingTaskCount(), 1u);
}

// ---------------------------------------------------------------------------------------------
// What reaches the queue, and the tick

#include <QTextDocument>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "app/frame/logbook.h"
#include "app/frame/task_execution.h"
#include "platform/ipc.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace {

TShredderTask makeTask(const QString& kommando, const QString& uid = {}) {
    TShredderTask task{};
    task.SetKommando(kommando);
    task.SetUID(uid);
    return task;
}

bool sendRecord(const TShredderTask& task) {
    char answer = 0;
    return vx::platform::sendIpcMessage(TaskQueueName.toStdString(), &task, sizeof task, &answer,
                                        1, 10000);
}

// One request on the queue's socket as the wire carries it: the answer's status byte, or -1 when
// the owner closed the connection without one.
int rawSend(const std::string& socketPath, const void* request, uint32_t length) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        return -2;
    }
    std::string packet(sizeof(vx::platform::IpcRequestHeader), '\0');
    const vx::platform::IpcRequestHeader header{vx::platform::kIpcRequestMagic, length, 1};
    std::memcpy(packet.data(), &header, sizeof header);
    packet.append(static_cast<const char*>(request), length);
    int status = -1;
    if (::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == ssize_t(packet.size())) {
        char reply[8];
        timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (::recv(fd, reply, sizeof reply, 0) > 0) status = static_cast<unsigned char>(reply[0]);
    }
    ::close(fd);
    return status;
}

bool logged(TfmMain& frame, const QString& text) {
    for (int i = 0; i < frame.Logbook()->RowCount(); ++i)
        if (frame.Logbook()->Row(i).Caption.contains(text)) return true;
    return false;
}

std::string atqPath() { return TTaskQueue::FilePath(); }

std::string writeScript(const std::string& relPath, const std::string& body) {
    const std::string path = vxtest::Sandbox::current().writeFile(relPath, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0700);
    return path;
}

// Answers the rights and trust questions with `answer`, everything else with OK; runs `during`
// inside the free-space question.
void answerQuestions(int answer, std::vector<QString>& seen,
                     std::function<void()> during = nullptr) {
    vx::ui::TfmYesNoDlg::SetAnswerHook(
        [answer, &seen, during](vx::ui::TfmYesNoDlg& dlg) -> std::optional<int> {
            QTextDocument doc;
            doc.setHtml(dlg.HTMLabel1->text());
            const QString text = doc.toPlainText();
            seen.push_back(text);
            if (text.contains("Freispeicher") && during) during();
            if (text.contains("Aufgabe")) return answer;
            return vx::ui::mrOk;
        });
}

}  // namespace

TEST_F(TaskQueueReception, OnlyWholeRecordsOfTheSessionsUserAreQueued) {
    auto frame = start({"-HIDE"});
    frame->StopTimersAndWait();
    const std::string socket =
        vx::platform::ipcObjectPath(vx::platform::IpcScope::User, "queue", "VXS_TASK_QUEUE_8");
    std::string bytes(sizeof(TShredderTask) + 1, 'x');
    for (uint32_t length : {6263u, 6265u, 1u})
        EXPECT_NE(rawSend(socket, bytes.data(), length), 0) << length;
    EXPECT_EQ(rawSend(socket, bytes.data(), 6264), 0);
    EXPECT_EQ(frame->WaitingTaskCount(), 1u);

    if (!vxtest::isRoot()) GTEST_SKIP() << "another user's send needs root";
    const std::string folder = socket.substr(0, socket.rfind('/'));
    ASSERT_TRUE(vxtest::letOthersReach(folder));
    ::chmod(folder.c_str(), 0711);
    ::chmod(socket.c_str(), 0777);
    const vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&] {
        return std::to_string(rawSend(socket, bytes.data(), 6264));
    });
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "-1") << "connected, and closed unanswered";
    EXPECT_EQ(frame->WaitingTaskCount(), 1u);
}

using TaskTick = TaskQueueReception;

TEST_F(TaskTick, TwoRecordsOfOneIntervalRunInTwoTicksInTheirOrder) {
    auto frame = start({"-HIDE"});
    frame->StopTimersAndWait();
    ASSERT_TRUE(sendRecord(makeTask("Online")));
    ASSERT_TRUE(sendRecord(makeTask("Systemfehler")));
    frame->FbIsAdmin = true;
    frame->ProcessTaskQueue();
    EXPECT_TRUE(logged(*frame, "Starte Aktion Online Spuren beseitigen"));
    EXPECT_FALSE(logged(*frame, "System-Fehlerbehebung"));
    EXPECT_EQ(frame->WaitingTaskCount(), 1u);
    frame->ProcessTaskQueue();
    EXPECT_TRUE(logged(*frame, "Starte System-Fehlerbehebung"));
    EXPECT_EQ(frame->WaitingTaskCount(), 0u);
    EXPECT_FALSE(frame->FbIsBusy);
}

TEST_F(TaskTick, ASendIsAnsweredWhileATaskRuns) {
    auto frame = start({"-HIDE"});
    frame->StopTimersAndWait();
    frame->FbIsAdmin = true;
    frame->FOS.volumeRestorePoints = true;  // a system whose free-space wipe asks first
    bool answered = false;
    answerQuestions(vx::ui::mrNo, messages, [&] {
        std::thread sender([&] { answered = sendRecord(makeTask("Online")); });
        sender.join();
    });
    ASSERT_TRUE(sendRecord(makeTask(R"("Freispeicher | C:\")")));
    frame->ProcessTaskQueue();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(logged(*frame, FreeSpaceRefusedEntry));
    EXPECT_EQ(frame->WaitingTaskCount(), 1u);
}

TEST_F(TaskTick, TheRightsQuestionSkipsOrCarriesTheWaitingTasksOver) {
    const std::string copy = vxtest::Sandbox::current().tmpDir() + "/atq-copy";
    // The launcher as it ends when the user refuses the prompt, keeping what it was handed.
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE",
                              writeScript("bin/refuse", "cp \"" + atqPath() + "\" '" + copy +
                                                            "'\nexit 126\n"));
    auto frame = start({"-HIDE"});
    frame->StopTimersAndWait();
    frame->FbIsAdmin = false;

    // No (also the time-out): the task is skipped with its entry, nothing else happens.
    std::vector<QString> seen;
    answerQuestions(vx::ui::mrNo, seen);
    const QString asker = R"(Online,"Dateinamen | C:\")";
    ASSERT_TRUE(sendRecord(makeTask(asker)));
    frame->ProcessTaskQueue();
    ASSERT_EQ(seen.size(), 1u) << "one question for the task";
    EXPECT_TRUE(seen[0].startsWith("Eine Aufgabe erfordert Administratorrechte!"));
    EXPECT_EQ(frame->Logbook()->Row(0).Caption, TaskSkippedEntry + asker);
    EXPECT_FALSE(logged(*frame, "Online Spuren")) << "no command of it ran";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(atqPath())));

    // Yes with two tasks waiting: three records go to the file, the asking one last.
    seen.clear();
    answerQuestions(vx::ui::mrYes, seen);
    ASSERT_TRUE(sendRecord(makeTask(asker, "erste")));
    ASSERT_TRUE(sendRecord(makeTask("Online", "zweite")));
    ASSERT_TRUE(sendRecord(makeTask("Plugins", "dritte")));
    frame->ProcessTaskQueue();
    const std::string bytes = vxtest::readFile(copy);
    ASSERT_EQ(bytes.size(), 18792u);
    const auto* records = reinterpret_cast<const TShredderTask*>(bytes.data());
    EXPECT_EQ(records[0].UIDText(), "zweite");
    EXPECT_EQ(records[1].UIDText(), "dritte");
    EXPECT_EQ(records[2].UIDText(), "erste");

    // The refused restart keeps the waiting ones, skips the asking one and leaves no file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(atqPath())));
    EXPECT_EQ(frame->WaitingTaskCount(), 2u);
    EXPECT_TRUE(logged(*frame, TaskSkippedEntry + asker));
    EXPECT_TRUE(frame->FTaskQueueChanelInitialized);
    EXPECT_TRUE(sendRecord(makeTask("Online", "vierte")));
    auto first = frame->TaskQueue().TakeFirst();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->UIDText(), "zweite");
}

TEST(TaskQueueFile, OnlyARegularFileOfTheUserIsReadAndItGoesInEveryCase) {
    TTaskQueue queue;
    const std::string path = atqPath();
    ASSERT_FALSE(path.empty());

    {  // a broken tail: the complete records stay, the file goes
        std::string bytes;
        for (const char* uid : {"a", "b"}) {
            const TShredderTask t = makeTask("Online", uid);
            bytes.append(reinterpret_cast<const char*>(&t), sizeof t);
        }
        bytes.append(100, 'x');
        std::ofstream(path, std::ios::binary) << bytes;
        const TTaskQueueFileRead read = queue.RestoreFromFile();
        EXPECT_EQ(read.Queued, 2);
        EXPECT_TRUE(read.Error.contains("unvollständigen")) << read.Error.toStdString();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        EXPECT_EQ(queue.TakeFirst()->UIDText(), "a");
        EXPECT_EQ(queue.TakeFirst()->UIDText(), "b");
    }
    {  // a link in its place is not followed; what it points to stays untouched
        const TShredderTask t = makeTask("Online", "fremd");
        const std::string target = vxtest::Sandbox::current().writeFile(
            "elsewhere.atq", std::string(reinterpret_cast<const char*>(&t), sizeof t));
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        const TTaskQueueFileRead read = queue.RestoreFromFile();
        EXPECT_TRUE(read.Found);
        EXPECT_EQ(read.Queued, 0);
        EXPECT_FALSE(read.Error.isEmpty());
        EXPECT_EQ(queue.Count(), 0u);
        EXPECT_EQ(vxtest::readFile(target).size(), sizeof t);
        struct stat st;
        EXPECT_NE(::lstat(path.c_str(), &st), 0) << "the link is gone";
    }
    if (vxtest::isRoot()) {  // a file of another user is not read
        const TShredderTask t = makeTask("Online", "fremd");
        std::ofstream(path, std::ios::binary)
            << std::string(reinterpret_cast<const char*>(&t), sizeof t);
        ASSERT_EQ(::chown(path.c_str(), vxtest::kNobody, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(queue.RestoreFromFile().Queued, 0);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    }
    // Written by the queue: its records in order, the extra one last, readable by the user only.
    queue.Push(makeTask("Online", "w1"));
    const TShredderTask last = makeTask("Plugins", "w2");
    queue.SaveToFile(&last);
    EXPECT_EQ(queue.Count(), 0u);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2 * 6264);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(queue.RestoreFromFile().Queued, 2);
    EXPECT_EQ(queue.TakeFirst()->UIDText(), "w1");
    EXPECT_EQ(queue.TakeFirst()->UIDText(), "w2");
}

// Root restarted for a user reads the restart file back from that user's folder, where any of the
// user's programs may have rewritten it: every record is asked about again. Root's own restart
// trusts its own file.
TEST(TaskQueueFile, RecordsRootReadsBackForAUserAreAskedAboutAgain) {
    if (!vxtest::isRoot()) GTEST_SKIP() << "working for another user needs root";
    for (const bool forUser : {false, true}) {
        vxtest::ScopedEnv invoking("PKEXEC_UID", forUser ? std::to_string(vxtest::kNobody).c_str() : nullptr);
        TTaskQueue queue;
        queue.Push(makeTask("Freispeicher | /", "rewritten"));
        queue.SaveToFile();
        EXPECT_EQ(queue.RestoreFromFile().Queued, 1);
        const auto next = queue.TakeNext();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->Confirmed, !forUser) << (forUser ? "root for a user" : "root alone");
    }
}

TEST_F(TaskTick, AnElevatedProgramAsksBeforeItRunsWhatAnotherUserSent) {
    if (!vxtest::isRoot()) GTEST_SKIP() << "a sender of another user needs root";
    // This process works elevated for "nobody", who may therefore send to it.
    vxtest::ScopedEnv invoking("VELLUMTREX_INVOKING_UID", std::to_string(vxtest::kNobody));
    auto frame = start({"-HIDE"});
    frame->StopTimersAndWait();
    frame->FbIsAdmin = true;
    const std::string socket =
        vx::platform::ipcObjectPath(vx::platform::IpcScope::User, "queue", "VXS_TASK_QUEUE_8");
    const std::string folder = socket.substr(0, socket.rfind('/'));
    ASSERT_TRUE(vxtest::letOthersReach(folder));
    ::chmod(folder.c_str(), 0711);
    ::chmod(socket.c_str(), 0777);
    for (const char* uid : {"nein", "ja"}) {
        const TShredderTask t = makeTask("Online", uid);
        const vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&] {
            return std::to_string(rawSend(socket, &t, sizeof t));
        });
        ASSERT_TRUE(run.ran);
        ASSERT_EQ(run.output, "0");
    }
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(sendRecord(makeTask("Systemfehler", "eigene")));

    std::vector<QString> seen;
    answerQuestions(vx::ui::mrNo, seen);
    frame->ProcessTaskQueue();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], TaskElevatedQuestion);
    EXPECT_TRUE(logged(*frame, TaskSkippedEntry + "Online"));
    EXPECT_FALSE(logged(*frame, "Online Spuren"));

    answerQuestions(vx::ui::mrYes, seen);
    frame->ProcessTaskQueue();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(logged(*frame, "Starte Aktion Online Spuren beseitigen"));
    frame->ProcessTaskQueue();  // its own user's record runs unasked
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(logged(*frame, "Starte System-Fehlerbehebung"));
}

// ---------------------------------------------------------------------------------------------
// Real main programs

TEST_F(TaskTick, AFakeLauncherCarriesTheWaitingTasksOverToTheRestartedProgram) {
    const std::string pidFile = vxtest::Sandbox::current().tmpDir() + "/restarted.pid";
    vxtest::ScopedEnv elevate(
        "VELLUMTREX_ELEVATE",
        writeScript("bin/carry", "echo $$ > '" + pidFile +
                                     "'\nexport QT_QPA_PLATFORM=offscreen\nexec \"$@\"\n"));
    auto frame = start({"-HIDE"}, VX_QUILLMARK);
    frame->StopTimersAndWait();
    frame->FbIsAdmin = false;
    std::vector<QString> seen;
    answerQuestions(vx::ui::mrYes, seen);
    // The restarted program ends after the carried task: its UID says so.
    ASSERT_TRUE(sendRecord(makeTask("Systemfehler", "shutdown")));
    frame->ProcessTaskQueue();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return !vxtest::readFile(pidFile).empty(); }));
    const pid_t restarted = std::stoi(vxtest::readFile(pidFile));
    const bool ended = waitFor([&] { return ::kill(restarted, 0) != 0; }, 30000);
    if (!ended) ::kill(restarted, SIGKILL);
    EXPECT_TRUE(ended) << "the carried task ran and ended the restarted program";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(atqPath())));
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(TaskTick, UidShutdownInAnyCaseEndsTheRunningMainProgram) {
    QProcess program;
    startOffscreen(program, VX_QUILLMARK, {"-HIDE"});
    ASSERT_TRUE(program.waitForStarted());
    const TShredderTask task = makeTask("", "SHUTDOWN");
    ASSERT_TRUE(waitFor([&] { return sendRecord(task); }, 15000));
    const bool ended = waitFor([&] { return program.state() == QProcess::NotRunning; }, 30000);
    if (!ended) program.kill();
    EXPECT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}
