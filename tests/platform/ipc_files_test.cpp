// The files of named objects in the session folder: an elevated program (root) makes them in a
// folder its user owns, so whatever that user planted there must not reach anything else.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ipc_event.h"
#include "platform/ipc_files.h"
#include "platform/ipc_mailslot.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_program.h"
#include "platform/ipc_queue.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::platform;

namespace {

void ignore(const char*, const void*, uint32_t, void*, uint32_t, const IpcPeer&, void*) {}

struct stat lstatOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) st.st_mode = 0;
    return st;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] && std::string(e->d_name) != ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

}  // namespace

TEST(IpcFiles, LinksPlantedInTheUsersFolderNeverLeadRootToTheirTarget) {
    VX_SKIP_UNLESS_ROOT();
    vxtest::ScopedEnv noPkexec("PKEXEC_UID", nullptr);
    vxtest::ScopedEnv noSudo("SUDO_UID", nullptr);
    vxtest::ScopedEnv user("VELLUMTREX_INVOKING_UID", "65534");
    const std::string dir = ipcDirectory(IpcScope::User);
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0) << "the folder is the user's, as in a session";
    const std::string target = vxtest::Sandbox::current().writeFile("root-only", "secret");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);

    const std::string pid = std::to_string(getpid());
    const std::vector<std::pair<std::string, std::string>> planted = {
        {"queue", "VXS_TASK_QUEUE_8"}, {"queue-owner", "VXS_TASK_QUEUE_8"},
        {"mutex", "VXSH3001"},         {"event", "VXStop"},
        {"mailslot", "vxshr7"},        {"mailslot-owner", "vxshr7"},
        {"program", pid}};
    for (const auto& [kind, name] : planted)
        ASSERT_EQ(symlink(target.c_str(), ipcObjectPath(IpcScope::User, kind, name).c_str()), 0);
    const std::string hardLinked = ipcObjectPath(IpcScope::User, "event", "VXHardLinked");
    ASSERT_EQ(link(target.c_str(), hardLinked.c_str()), 0);

    ASSERT_TRUE(createIpcQueue("VXS_TASK_QUEUE_8", ignore, nullptr));
    auto mutex = NamedMutex::tryAcquire("VXSH3001");
    auto event = NamedEvent::create("VXStop", true, true);
    auto slot = MailslotReceiver::open("vxshr7");
    const bool endpoint = ProgramEndpoint::instance().open();
    auto viaHardLink = NamedEvent::create("VXHardLinked", true, true);

    struct stat st = lstatOf(target);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(vxtest::readFile(target), "secret");
    EXPECT_EQ(viaHardLink, nullptr) << "a file with another name elsewhere is not ours to write";

    // The links were replaced by the objects themselves, which belong to the session's user.
    EXPECT_NE(mutex, nullptr);
    EXPECT_NE(event, nullptr);
    EXPECT_NE(slot, nullptr);
    EXPECT_TRUE(endpoint);
    for (const auto& [kind, name] : planted) {
        struct stat obj = lstatOf(ipcObjectPath(IpcScope::User, kind, name));
        EXPECT_FALSE(S_ISLNK(obj.st_mode)) << kind;
        EXPECT_EQ(obj.st_uid, 65534u) << kind;
        EXPECT_EQ(obj.st_mode & 07777, 0600u) << kind;
    }
    EXPECT_TRUE(event->wait(0));

    ProgramEndpoint::instance().close();
    EXPECT_TRUE(destroyIpcQueue("VXS_TASK_QUEUE_8"));
}

TEST(IpcFiles, SocketsHaveTheirModeWhateverTheUmask) {
    struct Case {
        mode_t umask;
        bool anyUser;
        mode_t expected;
    };
    for (const Case& c : {Case{0, false, 0600}, Case{077, true, 0666}, Case{022, true, 0666}}) {
        const mode_t old = umask(c.umask);
        IpcQueueOptions options;
        options.acceptAnyUser = c.anyUser;
        const bool made = createIpcQueue("VXMoFiEx8", ignore, nullptr, options);
        umask(old);
        ASSERT_TRUE(made);
        EXPECT_EQ(lstatOf(ipcObjectPath(IpcScope::User, "queue", "VXMoFiEx8")).st_mode & 07777,
                  c.expected)
            << "umask " << c.umask;
        char answer = 0;
        EXPECT_TRUE(sendIpcMessage("VXMoFiEx8", "x", 1, &answer, 1, 2000));
        EXPECT_TRUE(destroyIpcQueue("VXMoFiEx8"));
    }
    const mode_t old = umask(0);
    auto slot = MailslotReceiver::open("vxshr7");
    umask(old);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(lstatOf(ipcObjectPath(IpcScope::User, "mailslot", "vxshr7")).st_mode & 07777, 0600u);
    slot.reset();
    for (const std::string& name : entriesOf(ipcDirectory(IpcScope::User)))
        EXPECT_EQ(name.rfind(".bind", 0), std::string::npos) << "left behind: " << name;
}

TEST(IpcFiles, AFolderAtASocketsNameStaysAndTheQueueIsNotMade) {
    const std::string path = ipcObjectPath(IpcScope::User, "queue", "VXS_WZ_CHANEL");
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    FILE* kept = std::fopen((path + "/kept").c_str(), "w");
    ASSERT_NE(kept, nullptr);
    std::fputs("kept", kept);
    std::fclose(kept);
    EXPECT_FALSE(createIpcQueue("VXS_WZ_CHANEL", ignore, nullptr));
    EXPECT_EQ(vxtest::readFile(path + "/kept"), "kept");
    EXPECT_FALSE(objectLockHeld(IpcScope::User, "queue-owner", "VXS_WZ_CHANEL"))
        << "a queue that was not made does not keep its name";

    ASSERT_EQ(unlink((path + "/kept").c_str()), 0);
    ASSERT_EQ(rmdir(path.c_str()), 0);
    EXPECT_TRUE(createIpcQueue("VXS_WZ_CHANEL", ignore, nullptr));
    EXPECT_TRUE(destroyIpcQueue("VXS_WZ_CHANEL"));
}

TEST(IpcFiles, ASessionFolderSwappedForALinkIsNotUsed) {
    const std::string dir = ipcDirectory(IpcScope::User);
    ASSERT_FALSE(dir.empty());
    const std::string elsewhere = vxtest::Sandbox::current().makeDir("elsewhere");
    ASSERT_EQ(chmod(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), dir.c_str()), 0);

    EXPECT_EQ(ipcDirectory(IpcScope::User), "");
    EXPECT_FALSE(createIpcQueue("VXS_TASK_QUEUE_8", ignore, nullptr));
    EXPECT_EQ(NamedMutex::tryAcquire("VXSH3001"), nullptr);
    EXPECT_EQ(NamedEvent::create("VXStop", true, false), nullptr);
    EXPECT_TRUE(entriesOf(elsewhere).empty());
}

TEST(IpcFiles, AConnectingSocketListensOnceItsNameIsThere) {
    // A client that meets the name while the owner is still starting must get through.
    IpcFolder folder(IpcScope::User);
    ASSERT_TRUE(folder.valid());
    const std::string leaf = folder.leaf("queue", "VXListensFirst");
    IpcSocketFile placed;
    const int fd = bindIpcSocket(folder, leaf, SOCK_SEQPACKET | SOCK_CLOEXEC, 0600, &placed);
    ASSERT_GE(fd, 0);
    sockaddr_un addr;
    ASSERT_TRUE(ipcSocketAddress(folder.pathOf(leaf), addr));
    const int client = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0)
        << std::strerror(errno);
    close(client);
    removeIpcSocket(folder, placed);
    close(fd);
}
