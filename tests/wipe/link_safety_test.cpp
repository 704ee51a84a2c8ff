// Root working in a folder another user controls: while root shreds, removes a folder or wipes
// cluster tips there, that user swaps the target, or a folder on its path, for a link to root's own
// files. Whatever the timing, root's files keep their bytes and modes and nothing lands beside them.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/unicode.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::kNobody;

constexpr int kRounds = 150;
const std::string kSecret = "root's own bytes, never to be touched\n";

struct Attack {
    std::string work;    // the hostile user's folder
    std::string secret;  // root's folder the links point into
};

Attack prepare() {
    Attack a;
    const std::string base = vxtest::Sandbox::current().makeDir("race");
    a.work = base + "/work";
    a.secret = base + "/secret";
    EXPECT_EQ(mkdir(a.work.c_str(), 0755), 0);
    EXPECT_EQ(chown(a.work.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(mkdir(a.secret.c_str(), 0755), 0);
    EXPECT_TRUE(vxtest::letOthersReach(a.work));
    return a;
}

void writeOwned(const std::string& path, const std::string& content, mode_t mode, uid_t owner) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ASSERT_EQ(fchown(fd, owner, owner), 0);
    ASSERT_EQ(fchmod(fd, mode), 0);
    close(fd);
}

size_t countEntries(const std::string& folder) {
    size_t n = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        closedir(dir);
    }
    return n;
}

// Root's files are as they were, and nothing else appeared in root's folder.
void expectSecretUntouched(const Attack& a, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        const std::string path = a.secret + "/" + name;
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path << " is gone";
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
        EXPECT_EQ(st.st_uid, 0u) << path;
        EXPECT_EQ(vxtest::readFile(path), kSecret) << path;
    }
    EXPECT_EQ(countEntries(a.secret), names.size()) << "something landed in " << a.secret;
}

// The hostile loop: exchanges two names as fast as it can.
void exchangeForever(const std::string& one, const std::string& other) {
    for (;;) renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
}

}  // namespace

// The target itself is swapped for a link to a root file: the root file never takes the shred's
// patterns, its mode, or its delete.
TEST(LinkRace, TargetSwappedForALinkWhileRootShredsRemovesAndWipesTips) {
    VX_SKIP_UNLESS_ROOT();
    const Attack a = prepare();
    const std::string box = a.work + "/box", file = box + "/f", link = box + "/l";
    std::vector<std::string> names;
    for (int job = 0; job < 3; ++job) names.push_back("g" + std::to_string(job));
    for (const auto& name : names) writeOwned(a.secret + "/" + name, kSecret, 0600, 0);

    const pid_t attacker = vxtest::startAsUser(kNobody, [&] { exchangeForever(file, link); });
    ASSERT_GT(attacker, 0);
    for (int round = 0; round < kRounds; ++round) {
        const int job = round % 3;
        // Lay the bait anew: the user's own set-ID, read-only file beside a link to root's file.
        unlinkat(AT_FDCWD, file.c_str(), 0);
        unlinkat(AT_FDCWD, link.c_str(), 0);
        mkdir(box.c_str(), 0755);
        ASSERT_EQ(lchown(box.c_str(), kNobody, kNobody), 0);
        const int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!write(fd, "bait", 4);
            (void)!fchown(fd, kNobody, kNobody);
            fchmod(fd, 04557);
            close(fd);
        }
        (void)!symlink((a.secret + "/" + names[job]).c_str(), link.c_str());
        vxtest::ShredCall call;
        if (job == 0) {
            call.run(file, 206);
        } else if (job == 1) {
            const std::u16string wide = vx::platform::utf8ToUtf16(box);
            fnRemoveFolder(wide.c_str(), 1);
        } else {
            call.run(box, 206, 1, 0, 1);
        }
    }
    vxtest::stopProcess(attacker);
    expectSecretUntouched(a, names);
}

// A folder on the way is swapped for a link to root's folder: the shred never reaches a file
// there, and its random names never land there.
TEST(LinkRace, FolderOnTheWaySwappedForALinkWhileRootShreds) {
    VX_SKIP_UNLESS_ROOT();
    const Attack a = prepare();
    const std::string sub = a.work + "/sub", alt = a.work + "/alt";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(chown(sub.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(symlink(a.secret.c_str(), alt.c_str()), 0);
    ASSERT_EQ(lchown(alt.c_str(), kNobody, kNobody), 0);
    std::vector<std::string> names;
    for (int i = 0; i < kRounds; ++i) {
        names.push_back("v" + std::to_string(i));
        writeOwned(sub + "/" + names.back(), "the user's file\n", 0644, kNobody);
        writeOwned(a.secret + "/" + names.back(), kSecret, 0600, 0);
    }

    const pid_t attacker = vxtest::startAsUser(kNobody, [&] { exchangeForever(sub, alt); });
    ASSERT_GT(attacker, 0);
    for (const auto& name : names) {
        vxtest::ShredCall call;
        call.run(sub + "/" + name, 206);
    }
    vxtest::stopProcess(attacker);
    expectSecretUntouched(a, names);
}

// A link that stands in a folder on the way before the job starts: refused, with the reason, and
// nothing behind it is touched.
TEST(LinkSafety, ALinkInAFolderOnTheWayIsRefusedByEveryJob) {
    const std::string base = vxtest::Sandbox::current().makeDir("links");
    const std::string real = base + "/real", via = base + "/via";
    ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((real + "/sub").c_str(), 0755), 0);
    const std::string content = vxtest::markerContent(vxtest::uniqueMarker(), 5000);
    ASSERT_TRUE(vxtest::writeSynced(real + "/a.txt", content));
    ASSERT_TRUE(vxtest::writeSynced(real + "/sub/b.txt", content));
    ASSERT_EQ(symlink(real.c_str(), via.c_str()), 0);

    vxtest::ShredCall shred;
    EXPECT_NE(shred.run(via + "/a.txt", 206), 0);
    ASSERT_FALSE(shred.errors.empty());
    EXPECT_NE(shred.errors.front().text.find("Verknüpfung"), std::string::npos) << shred.errors.front().text;

    const std::u16string folder = vx::platform::utf8ToUtf16(via + "/sub");
    EXPECT_NE(fnRemoveFolder(folder.c_str(), 1), 0);

    vxtest::ShredCall tips;
    EXPECT_NE(tips.run(via + "/sub", 206, 1, 0, 1), 0);

    EXPECT_EQ(vxtest::readFile(real + "/a.txt"), content);
    EXPECT_EQ(vxtest::readFile(real + "/sub/b.txt"), content);
}

// Files of proc, sysfs and their kin are the running system, not data: never shredded.
TEST(LinkSafety, AFileOfAKernelFileSystemIsRefused) {
    const std::string comm = "/proc/" + std::to_string(getpid()) + "/comm";
    const std::string before = vxtest::readFile(comm);
    vxtest::ShredCall call;
    EXPECT_NE(call.run(comm, 206), 0);
    EXPECT_EQ(vxtest::readFile(comm), before);
    ASSERT_FALSE(call.errors.empty());
    EXPECT_NE(call.errors.front().text.find("Schnittstelle des Systems"), std::string::npos);
}

// A medium that fails to write back what it took: the shred fails, says why, and keeps the file.
TEST(LinkSafety, AFailedSyncIsAFailureAndTheFileStays) {
    const std::string path = vxtest::Sandbox::current().writeFile("sync/a.txt", std::string(10000, 'x'));
    vx::platform::failSyncsForTesting(EIO);
    vxtest::ShredCall call;
    const int32_t result = call.run(path, 206);
    vx::platform::failSyncsForTesting(0);
    EXPECT_NE(result, 0);
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the file was deleted although its overwrite failed";
    bool told = false;
    for (const auto& e : call.errors) told = told || e.text.find("Systemfehler") != std::string::npos;
    EXPECT_TRUE(told) << call.errorLines();
}

// Further names of a shredded file stay (as empty files): the caller is told how many.
TEST(LinkSafety, FurtherNamesOfAShreddedFileAreReported) {
    const std::string path = vxtest::Sandbox::current().writeFile("names/a.txt", std::string(5000, 'x'));
    const std::string other = path + ".2";
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(path, 206), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(vxtest::readFile(other), "");
    bool told = false;
    for (const auto& e : call.errors) told = told || e.text.find("1 weitere Namen") != std::string::npos;
    EXPECT_TRUE(told) << call.errorLines();
}

// A file of another user in a folder open to all: the probe for other handles cannot take a lease
// and looks through the process table, where the shred's own held handles must not count.
TEST(LinkSafety, AUserShredsAnotherUsersFileInASharedFolder) {
    VX_SKIP_UNLESS_ROOT();
    const std::string folder = vxtest::Sandbox::current().makeDir("shared");
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_TRUE(vxtest::letOthersReach(folder));
    const std::string path = folder + "/fremd.txt";
    writeOwned(path, std::string(5000, 'x'), 0666, 0);
    const auto run = vxtest::runAsUser(kNobody, [&] {
        vxtest::ShredCall call;
        const int32_t result = call.run(path, 206);
        return std::to_string(result) + "\n" + call.errorLines();
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "0") << run.output;
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}
