#include "platform/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::platform;

namespace {

int save(const std::string& path, const std::string& text, const SaveOptions& options = {}) {
    return saveFile(path, text.data(), text.size(), options);
}

std::string folderEntries(const std::string& folder) {
    std::string names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr)
        if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
            names += std::string(e->d_name) + " ";
    if (dir) closedir(dir);
    return names;
}

}  // namespace

TEST(FileSave, ReplacesWholeNeverThroughALink) {
    const auto& box = vxtest::Sandbox::current();
    const std::string other = box.writeFile("save/other.txt", "fremd");
    const std::string folder = box.makeDir("save/data");
    const std::string file = folder + "/Rirozere.ini";

    EXPECT_EQ(save(file, "eins"), 0);
    EXPECT_EQ(vxtest::readFile(file), "eins");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(save(file, "zwei"), 0);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "an existing file keeps its mode";

    // A link at the name is replaced; what it named stays as it was.
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(symlink(other.c_str(), file.c_str()), 0);
    EXPECT_EQ(save(file, "drei"), 0);
    EXPECT_EQ(vxtest::readFile(other), "fremd");
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // A link on the way is refused, and nothing lands behind it.
    const std::string via = box.tmpDir() + "/save/via";
    ASSERT_EQ(symlink(box.tmpDir().c_str(), via.c_str()), 0);
    EXPECT_EQ(save(via + "/neu.ini", "vier"), ELOOP);
    EXPECT_NE(access((box.tmpDir() + "/neu.ini").c_str(), F_OK), 0);
    EXPECT_EQ(folderEntries(folder), "Rirozere.ini ") << "no temporary file is left behind";
}

// Run elevated for a user: a file of the user keeps its owner; a new one is given to the user.
TEST(FileSave, AnElevatedRunKeepsTheUsersFilesTheUsers) {
    VX_SKIP_UNLESS_ROOT();
    const std::string folder = vxtest::Sandbox::current().makeDir("save-user");
    const std::string existing = folder + "/alt.ini", fresh = folder + "/neu.ini";
    ASSERT_EQ(save(existing, "x"), 0);
    ASSERT_EQ(chown(existing.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    setenv("VELLUMTREX_INVOKING_UID", std::to_string(vxtest::kNobody).c_str(), 1);
    SaveOptions options;
    options.newFileToInvokingUser = true;
    EXPECT_EQ(save(existing, "y", options), 0);
    EXPECT_EQ(save(fresh, "z", options), 0);
    unsetenv("VELLUMTREX_INVOKING_UID");
    struct stat st {};
    ASSERT_EQ(stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, vxtest::kNobody);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, vxtest::kNobody);
}

// Whatever store it is: what root working for a user makes in a folder of that user is the
// user's, so the user's own run reads and rewrites it. A file already there keeps its owner: a
// third user's, and one of root's that only root may read (an editor run as root left its history
// in the user's home); a folder of root's keeps root's files.
TEST(FileSave, WhatRootMakesInTheUsersFolderIsTheUsers) {
    VX_SKIP_UNLESS_ROOT();
    constexpr uid_t user = 4243;
    const auto& box = vxtest::Sandbox::current();
    const std::string users = box.makeDir("save-users-folder");
    const std::string roots = box.makeDir("save-roots-folder");
    ASSERT_EQ(chown(users.c_str(), user, user), 0);
    ASSERT_TRUE(vxtest::letOthersReach(users));
    ASSERT_EQ(save(users + "/.viminfo", "root's history"), 0);
    ASSERT_EQ(chmod((users + "/.viminfo").c_str(), 0600), 0);
    ASSERT_EQ(save(users + "/Shared.lst", "theirs"), 0);
    ASSERT_EQ(chown((users + "/Shared.lst").c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    {
        vxtest::ScopedEnv invoker("PKEXEC_UID", std::to_string(user));
        for (const std::string& path : {users + "/ActivePlugins.lst", users + "/.viminfo",
                                        users + "/Shared.lst", roots + "/machine.lst"})
            EXPECT_EQ(save(path, "new"), 0) << path;
    }
    struct Case {
        std::string path;
        uid_t owner;
    } cases[] = {
        {users + "/ActivePlugins.lst", user},
        {users + "/.viminfo", 0},
        {users + "/Shared.lst", vxtest::kNobody},
        {roots + "/machine.lst", 0},
    };
    for (const Case& c : cases) {
        struct stat st {};
        ASSERT_EQ(stat(c.path.c_str(), &st), 0) << c.path;
        EXPECT_EQ(st.st_uid, c.owner) << c.path;
    }
    const auto run = vxtest::runAsUser(user, [&] {
        const std::string text = vxtest::readFile(users + "/ActivePlugins.lst");
        const bool saved = save(users + "/ActivePlugins.lst", "user's") == 0;
        return text + (saved ? "+saved" : "+refused") +
               (::access((users + "/.viminfo").c_str(), R_OK) == 0 ? "+read root's" : "");
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "new+saved");
}

// An ordinary user's list in a folder only root may add to: the save cannot make its fresh file
// and is refused with the reason; the list stays byte for byte, also on a full volume, where a
// rewrite in place would leave it cut or empty.
TEST(FileSave, AFolderClosedToTheUserRefusesTheSaveAndKeepsTheFileWhole) {
    VX_SKIP_UNLESS_ROOT();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full volume" : "space left");
        const std::string mountPoint = vxtest::Sandbox::current().makeDir(full ? "closed-full" : "closed");
        if (::mount("vxtest", mountPoint.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            GTEST_SKIP() << "a tmpfs cannot be mounted here";
        const std::string file = mountPoint + "/Schedule8.dat";
        const std::string before(300 * 400, 'A');  // 300 records' worth
        ASSERT_EQ(save(file, before), 0);
        ASSERT_EQ(chown(file.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        if (full) {
            std::ofstream filler(mountPoint + "/filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {}
        }
        ASSERT_TRUE(vxtest::letOthersReach(mountPoint));
        const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
            return std::to_string(save(file, std::string(300 * 500, 'B')));
        });
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.output, std::to_string(EACCES));
        EXPECT_TRUE(vxtest::readFile(file) == before) << "the old list is no longer whole";
        umount2(mountPoint.c_str(), MNT_DETACH);
    }
}

// A save killed at any moment leaves the old file or the new one, never a mix; what the killed
// saves left behind is cleared by the next save of that name, while a fresh file some process
// still holds, another user's and names of another pattern stay.
TEST(FileSave, AKilledSaveLeavesAWholeFileAndTheNextSaveClearsItsLeftovers) {
    const std::string folder = vxtest::Sandbox::current().makeDir("killed");
    const std::string file = folder + "/Schedule8.dat";
    const std::string first(1 << 20, '1'), second(1 << 20, '2');
    ASSERT_EQ(save(file, first), 0);
    std::mt19937 random(42);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) save(file, i % 2 ? first : second);
        }
        usleep(1000 + random() % 30000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = vxtest::readFile(file);
        ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }

    const auto plant = [&](const std::string& name) {
        return vxtest::Sandbox::current().writeFile("killed/" + name, "alte Aufgaben");
    };
    plant(".Schedule8.dat.vxsave-4711");
    const std::string held = plant(".Schedule8.dat.vxsave-4712");
    plant(".Schedule8.dat.vxsave-x1");
    plant(".Other.dat.vxsave-4713");
    const int holder = open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    std::string expected = ".Other.dat.vxsave-4713 .Schedule8.dat.vxsave-4712 .Schedule8.dat.vxsave-x1 ";
    if (vxtest::isRoot()) {
        const std::string foreign = plant(".Schedule8.dat.vxsave-4714");
        ASSERT_EQ(chown(foreign.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
        expected = ".Other.dat.vxsave-4713 .Schedule8.dat.vxsave-4712 .Schedule8.dat.vxsave-4714 "
                   ".Schedule8.dat.vxsave-x1 ";
    }
    EXPECT_EQ(save(file, "neu"), 0);
    close(holder);
    std::string left;
    for (std::string name : {".Other.dat.vxsave-4713", ".Schedule8.dat.vxsave-4712",
                             ".Schedule8.dat.vxsave-4714", ".Schedule8.dat.vxsave-x1"})
        if (access((folder + "/" + name).c_str(), F_OK) == 0) left += name + " ";
    EXPECT_EQ(left, expected);
    EXPECT_EQ(vxtest::readFile(file), "neu");
    // Nothing else of the killed saves stayed.
    std::string rest = folderEntries(folder);
    for (std::string name : {".Other.dat.vxsave-4713 ", ".Schedule8.dat.vxsave-4712 ",
                             ".Schedule8.dat.vxsave-4714 ", ".Schedule8.dat.vxsave-x1 "})
        if (const auto at = rest.find(name); at != std::string::npos) rest.erase(at, name.size());
    EXPECT_EQ(rest, "Schedule8.dat ");
}

// A start clears what killed saves of any store left in its data folder, under the rules of a
// save: a fresh file some process still holds, another user's, a link, a folder and names outside
// the pattern stay; a folder reached through a link is not swept.
TEST(FileSave, ASweepOfTheDataFolderClearsLeftoversOfEveryStore) {
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir("sweep");
    const auto plant = [&](const std::string& name) { return box.writeFile("sweep/" + name, "alt"); };
    for (const char* gone : {".Schedule8.dat.vxsave-1", ".VXWipezone.ini.vxsave-22",
                             ".ActivePlugins.lst.vxsave-333", ".Jobtender8.ini.vxsave-12345678"})
        plant(gone);
    std::vector<std::string> kept = {".Rirozere.ini.vxsave-9", ".vxsave-1", "..vxsave-1x",
                                     ".Category.dat.vxsave-123456789", "Roommaker.lst.vxsave-5",
                                     ".Roommaker.lst.vxsave-"};
    for (const std::string& name : kept)
        if (name != ".Rirozere.ini.vxsave-9") plant(name);
    const int holder = open(plant(".Rirozere.ini.vxsave-9").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(symlink("/etc/passwd", (folder + "/.Link.lst.vxsave-7").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/.Folder.lst.vxsave-8").c_str(), 0700), 0);
    kept.insert(kept.end(), {".Link.lst.vxsave-7", ".Folder.lst.vxsave-8"});
    if (vxtest::isRoot()) {
        ASSERT_EQ(chown(plant(".PluginStatus.plg.vxsave-4").c_str(), vxtest::kNobody, vxtest::kNobody), 0);
        kept.push_back(".PluginStatus.plg.vxsave-4");
    }
    const std::string through = box.root() + "/sweep-link";
    ASSERT_EQ(symlink(folder.c_str(), through.c_str()), 0);
    EXPECT_EQ(removeSaveLeftoversIn(through), -1);
    EXPECT_EQ(errno, ELOOP);

    EXPECT_EQ(removeSaveLeftoversIn(folder), 4);
    close(holder);
    std::vector<std::string> left;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") left.push_back(e->d_name);
    if (dir) closedir(dir);
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(removeSaveLeftoversIn(folder + "/missing"), -1);
}
