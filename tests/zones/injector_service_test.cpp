// The injector service as a process: sessions switched on and off through the preload list and
// the state file, and delete at restart with the asking user's rights.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/ipc_queue.h"
#include "platform/process.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/zones/injector_fixture.h"
#include "zones/injector/injection_driver.h"

namespace vxtest::zones {
namespace {

// The injector's line in a list text ("" when none): a copy in the spool, named by its content.
std::string ourLine(const std::string& list, const std::string& spool) {
    const std::string head = spool + "/preload/";
    for (size_t at = 0; (at = list.find(head, at)) != std::string::npos; ++at)
        if (at == 0 || list[at - 1] == '\n') return list.substr(at, list.find('\n', at) - at);
    return {};
}

std::string sessionLine(uint32_t session) { return "session=" + std::to_string(session) + "\n"; }

class InjectorService : public InjectorFixture {};

TEST_F(InjectorService, SessionsGoOnAndOffOneByOneAndOtherLinesStay) {
    ASSERT_TRUE(startService()) << service_->output();
    SessionClient first, second;
    ASSERT_EQ(first.send(true), 1) << service_->output();
    const std::string line = ourLine(listText(), spool_);
    ASSERT_NE(line.find("/$LIB/libWipezoneHelper8.so"), std::string::npos) << listText();
    EXPECT_NE(stateText().find(sessionLine(first.session())), std::string::npos) << stateText();
    EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n" + line + "\n");
    struct stat st {};
    ASSERT_EQ(stat(list_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);

    ASSERT_EQ(second.send(true), 1);
    ASSERT_EQ(second.send(true), 1) << "a second enable of a session changes nothing";
    EXPECT_NE(stateText().find(sessionLine(second.session())), std::string::npos);
    EXPECT_EQ(listText().find(line), listText().rfind(line)) << "the line stands once";

    // Off for one session: the other stays on, and so does the line.
    ASSERT_EQ(first.send(false), 1);
    EXPECT_EQ(stateText().find(sessionLine(first.session())), std::string::npos);
    EXPECT_NE(stateText().find(sessionLine(second.session())), std::string::npos);
    EXPECT_NE(listText().find(line), std::string::npos);

    ASSERT_EQ(second.send(false), 1);
    EXPECT_EQ(stateText().find("session="), std::string::npos);
    EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n");
}

TEST_F(InjectorService, TheSessionComesFromTheSenderNotFromTheRequest) {
    ASSERT_TRUE(startService());
    // The request claims session 77; the state names the sender's own.
    ASSERT_EQ(sendInjection(true), 1);
    EXPECT_NE(stateText().find(sessionLine(vx::platform::processSessionId(getpid()))), std::string::npos) << stateText();
    EXPECT_EQ(stateText().find("session=77\n"), std::string::npos);
}

TEST_F(InjectorService, ALibraryOthersCanChangeIsNeverInjected) {
    ASSERT_TRUE(startService());
    const std::string before = stateText();
    for (mode_t mode : {mode_t(0757), mode_t(0775)}) {
        SCOPED_TRACE(mode);
        // The library itself, then its folder, open to others.
        const std::string target = mode == 0757 ? hook_ : hook_ + "/libWipezoneHelper8_64.so";
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        EXPECT_EQ(sendInjection(true), 0);
        EXPECT_EQ(stateText(), before) << "no session goes on";
        EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n");
        ASSERT_EQ(chmod(target.c_str(), 0755), 0);
    }
    std::filesystem::remove(hook_ + "/libWipezoneHelper8_64.so");
    EXPECT_EQ(sendInjection(true), 0) << "a missing library neither";
}

TEST_F(InjectorService, AFailingListWriteLeavesNothingOn) {
    ASSERT_TRUE(startService());
    // A list in a folder that is a file cannot be written: the session must not stay on alone.
    ASSERT_EQ(stopService(), 0);
    const std::string blocker = Sandbox::current().writeFile("blocker", "x");
    ScopedEnv list("VELLUMTREX_PRELOAD_LIST", blocker + "/ld.so.preload");
    ASSERT_TRUE(startService());
    EXPECT_EQ(sendInjection(true), 0);
    EXPECT_EQ(stateText().find("session="), std::string::npos) << stateText();
}

TEST_F(InjectorService, SigtermSwitchesEverySessionOffAndTheQueuesGo) {
    ASSERT_TRUE(startService());
    SessionClient other;
    ASSERT_EQ(sendInjection(true), 1);
    ASSERT_EQ(other.send(true), 1);
    ASSERT_NE(ourLine(listText(), spool_), "");
    EXPECT_EQ(stopService(), 0);
    EXPECT_EQ(stateText().find("session="), std::string::npos);
    EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n");
    EXPECT_EQ(sendInjection(true), -100) << "no queue after the end";
}

TEST_F(InjectorService, AStartAfterAKilledRunSwitchesTheOldSessionsOff) {
    ASSERT_TRUE(startService());
    ASSERT_EQ(sendInjection(true), 1);
    service_->stop(SIGKILL);
    service_.reset();
    ASSERT_NE(ourLine(listText(), spool_), "");
    ASSERT_TRUE(startService());
    EXPECT_EQ(stateText().find("session="), std::string::npos);
    EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n");
}

// ---- delete at restart

class DeleteAtRestart : public InjectorFixture {
protected:
    // A folder of nobody's with a file of nobody's.
    std::string nobodyFile(const std::string& folder, const std::string& name) {
        const std::string dir = Sandbox::current().makeDir(folder);
        EXPECT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(chmod(dir.c_str(), 0755), 0);
        EXPECT_TRUE(letOthersReach(dir));
        const std::string file = dir + "/" + name;
        std::ofstream(file) << "data";
        EXPECT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
        return file;
    }
    int askAsNobody(const std::string& path) {
        const OtherUserRun run =
            runAsUser(kNobody, [&] { return std::to_string(sendDelayedDelete(path)); });
        return run.ran ? std::stoi(run.output) : -200;
    }
};

TEST_F(DeleteAtRestart, OnlyWhatTheAskingUserMayDeleteIsTaken) {
    ASSERT_TRUE(startService());
    const std::string mine = Sandbox::current().writeFile("mine/a.txt", "a");
    EXPECT_EQ(sendDelayedDelete(mine), 1) << service_->output();

    const std::string rootsFolder = Sandbox::current().makeDir("roots");
    ASSERT_EQ(chmod(rootsFolder.c_str(), 0755), 0);
    ASSERT_TRUE(letOthersReach(rootsFolder));
    const std::string rootsFile = rootsFolder + "/r.txt";
    std::ofstream(rootsFile) << "r";
    EXPECT_EQ(askAsNobody(rootsFile), 0) << "root's file in root's folder";

    // A sticky folder open to all: nobody may remove only its own entries.
    ASSERT_EQ(chmod(rootsFolder.c_str(), 01777), 0);
    EXPECT_EQ(askAsNobody(rootsFile), 0);
    EXPECT_EQ(askAsNobody(rootsFolder + "/missing.txt"), 0) << "nothing to delete";
    EXPECT_EQ(sendDelayedDelete("relative/a.txt"), 0);

    const std::string spool = readFile(spool_ + "/pending-deletes");
    EXPECT_NE(spool.find("0 0 11111111-aaaa "), std::string::npos) << spool;
    EXPECT_EQ(spool.find("r.txt"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat((spool_ + "/pending-deletes").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DeleteAtRestart, ANewBootDeletesAsTheUserFollowingNoLink) {
    ASSERT_TRUE(startService());
    const std::string plain = nobodyFile("n1", "gone.txt");
    const std::string unicode = nobodyFile("n2", "Ünïcödé 文件 ✓.txt");
    const std::string laterLocked = nobodyFile("n3", "stays.txt");
    const std::string swapped = nobodyFile("n4", "victim.txt");
    for (const std::string& path : {plain, unicode, laterLocked, swapped})
        ASSERT_EQ(askAsNobody(path), 1) << path << service_->output();
    ASSERT_EQ(stopService(), 0);

    // Meanwhile: nobody loses the right to one folder, and another folder becomes a link to a
    // folder holding a file of the same name.
    const std::string lockedDir = std::filesystem::path(laterLocked).parent_path();
    ASSERT_EQ(chown(lockedDir.c_str(), 0, 0), 0);
    const std::string swappedDir = std::filesystem::path(swapped).parent_path();
    std::filesystem::rename(swappedDir, swappedDir + ".real");
    const std::string elsewhere = nobodyFile("elsewhere", "victim.txt");
    std::filesystem::create_directory_symlink(std::filesystem::path(elsewhere).parent_path(), swappedDir);

    // The same boot: nothing happens yet.
    ASSERT_TRUE(startService());
    ASSERT_EQ(stopService(), 0);
    EXPECT_TRUE(std::filesystem::exists(plain));

    setBootId("22222222-bbbb");
    ASSERT_TRUE(startService());
    const std::string log = service_->output();
    EXPECT_FALSE(std::filesystem::exists(plain)) << log;
    EXPECT_FALSE(std::filesystem::exists(unicode)) << "the path arrives unchanged";
    EXPECT_TRUE(std::filesystem::exists(laterLocked)) << "deleted with the user's rights only";
    EXPECT_TRUE(std::filesystem::exists(elsewhere)) << "no link followed";
    EXPECT_EQ(readFile(spool_ + "/pending-deletes"), "") << "every entry is done once";
}

}  // namespace
}  // namespace vxtest::zones
