#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "platform/unicode.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/engine.h"
#include "wipe/folder_removal.h"
#include "wipe/jobs.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::Sandbox;

int32_t removeFolder(const std::string& path, int32_t recurse) {
    return fnRemoveFolder(vx::platform::utf8ToUtf16(path).c_str(), recurse);
}

using vxtest::exists;

TEST(FolderRemoval, RemovesAWholeTreeWithReadOnlyFilesAndFolders) {
    const auto& box = Sandbox::current();
    const std::string root = box.makeDir("tree");
    box.writeFile("tree/a.txt", "a");
    box.writeFile("tree/sub/b.txt", "b");
    box.writeFile("tree/sub/deeper/.hidden", "c");
    ASSERT_EQ(chmod((root + "/a.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod((root + "/sub/b.txt").c_str(), 0400), 0);
    ASSERT_EQ(chmod((root + "/sub/deeper").c_str(), 0555), 0);

    // Every entry is renamed before it goes, so its old name is not the last one its folder held.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const std::string& dir : {root, root + "/sub", root + "/sub/deeper"})
        ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_MOVED_FROM | IN_DELETE), 0);

    // A trailing slash names the same folder.
    EXPECT_EQ(removeFolder(root + "/", 1), SHRED_OK);
    EXPECT_FALSE(exists(root));

    std::set<std::string> renamed, deletedUnderOldName;
    alignas(inotify_event) char buf[16384];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
        for (char* at = buf; at < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(at);
            if (ev->len) {
                if (ev->mask & IN_MOVED_FROM) renamed.insert(ev->name);
                if (ev->mask & IN_DELETE) deletedUnderOldName.insert(ev->name);
            }
            at += sizeof(inotify_event) + ev->len;
        }
    }
    close(watch);
    EXPECT_EQ(renamed, (std::set<std::string>{"a.txt", "sub", "b.txt", "deeper", ".hidden"}));
    for (const char* name : {"a.txt", "sub", "b.txt", "deeper", ".hidden"})
        EXPECT_EQ(deletedUnderOldName.count(name), 0u) << name;
}

TEST(FolderRemoval, AnswersForFilesMissingPathsAndFoldersThatStayFull) {
    const auto& box = Sandbox::current();
    const std::string file = box.writeFile("plain.txt", "keep me");
    EXPECT_EQ(removeFolder(file, 1), 100);
    EXPECT_EQ(vxtest::readFile(file), "keep me");

    EXPECT_EQ(removeFolder(box.tmpDir() + "/no/such/folder", 1), SHRED_FAILED);

    const std::string full = box.makeDir("full");
    box.writeFile("full/inside.txt", "stays");
    EXPECT_EQ(removeFolder(full, 0), SHRED_FAILED);
    // Without recursion nothing is deleted, and the folder keeps its name.
    EXPECT_EQ(vxtest::readFile(full + "/inside.txt"), "stays");

    const std::string empty = box.makeDir("empty");
    // Not while another job of the library runs in this process.
    vx::wipe::CVXShredder running(false, false);
    ASSERT_TRUE(vx::wipe::ClaimCurrentEngine(&running));
    EXPECT_EQ(removeFolder(empty, 0), SHRED_FAILED);
    EXPECT_EQ(vx::wipe::CurrentEngine(), &running);
    vx::wipe::SetCurrentEngine(nullptr);
    EXPECT_TRUE(exists(empty));

    EXPECT_EQ(removeFolder(empty, 0), SHRED_OK);
    EXPECT_FALSE(exists(empty));
}

TEST(FolderRemoval, RemovesLinksAsLinksAndLeavesTheirTargets) {
    const auto& box = Sandbox::current();
    const std::string outside = box.makeDir("outside");
    box.writeFile("outside/precious.txt", "precious");
    ASSERT_EQ(chmod((outside + "/precious.txt").c_str(), 0444), 0);
    const std::string tree = box.makeDir("linked");
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/to-folder").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), (tree + "/to-file").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere/at/all", (tree + "/dangling").c_str()), 0);

    EXPECT_EQ(removeFolder(tree, 1), SHRED_OK);
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(vxtest::readFile(outside + "/precious.txt"), "precious");
    struct stat st {};
    ASSERT_EQ(stat((outside + "/precious.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);  // the link did not lend its target new attributes

    // A link given as the folder itself is not a folder.
    const std::string link = box.tmpDir() + "/link-to-outside";
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    EXPECT_EQ(removeFolder(link, 1), 100);
    EXPECT_TRUE(exists(outside + "/precious.txt"));
}

TEST(FolderRemoval, DoesNotEnterAVolumeMountedInsideTheTree) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = Sandbox::current();
    const std::string tree = box.makeDir("mounted");
    const std::string mountPoint = tree + "/volume";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    if (mount("vxtest", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here";
    box.writeFile("mounted/volume/other.txt", "other volume");
    box.writeFile("mounted/own.txt", "own");

    EXPECT_EQ(removeFolder(tree, 1), SHRED_FAILED);
    EXPECT_EQ(vxtest::readFile(mountPoint + "/other.txt"), "other volume");
    EXPECT_FALSE(exists(tree + "/own.txt"));
    ASSERT_EQ(umount2(mountPoint.c_str(), 0), 0);
}

}  // namespace

// ---- the removal works through the folders it opened, never through names it re-reads ----

struct SwapOnFirstFile {
    static inline std::string tree, moved, outside;
    static inline bool swapped = false;
    static void progress(const char16_t*, uint64_t, uint64_t, uint32_t, intptr_t, intptr_t) {
        if (swapped) return;
        swapped = true;
        // The folder being emptied is moved away and a link to another folder takes its name.
        ASSERT_EQ(rename((tree + "/sub").c_str(), moved.c_str()), 0);
        ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub").c_str()), 0);
    }
};

TEST(FolderRemoval, AFolderSwappedForALinkMidWayDoesNotLeadTheRemovalElsewhere) {
    const auto& box = Sandbox::current();
    SwapOnFirstFile::tree = box.makeDir("swapped");
    SwapOnFirstFile::moved = box.tmpDir() + "/moved-away";
    SwapOnFirstFile::outside = box.makeDir("elsewhere");
    SwapOnFirstFile::swapped = false;
    box.writeFile("swapped/sub/a.txt", "a");
    box.writeFile("swapped/sub/b.txt", "b");
    box.writeFile("swapped/sub/deeper/c.txt", "c");
    box.writeFile("elsewhere/b.txt", "precious b");
    box.writeFile("elsewhere/deeper/c.txt", "precious c");

    vx::wipe::CVXShredder engine(false, false);
    ASSERT_EQ(engine.InitEngine(), 0);
    engine.SetCallbacks(&SwapOnFirstFile::progress, nullptr, 0, 0);
    vx::wipe::DeleteFolder(&engine, SwapOnFirstFile::tree, true, true);

    ASSERT_TRUE(SwapOnFirstFile::swapped);
    EXPECT_EQ(vxtest::readFile(SwapOnFirstFile::outside + "/b.txt"), "precious b");
    EXPECT_EQ(vxtest::readFile(SwapOnFirstFile::outside + "/deeper/c.txt"), "precious c");
    // What the removal had opened is what it emptied, wherever it was moved to.
    EXPECT_FALSE(exists(SwapOnFirstFile::moved + "/b.txt"));
    EXPECT_FALSE(exists(SwapOnFirstFile::moved + "/deeper"));
}

TEST(FolderRemoval, DoesNotEnterAFolderBoundIntoTheTreeFromTheSameVolume) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = Sandbox::current();
    const std::string outside = box.makeDir("bound-source");
    box.writeFile("bound-source/kept.txt", "kept");
    const std::string tree = box.makeDir("binding");
    const std::string bound = tree + "/bound";
    ASSERT_EQ(mkdir(bound.c_str(), 0755), 0);
    if (mount(outside.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    box.writeFile("binding/own.txt", "own");

    EXPECT_EQ(removeFolder(tree, 1), SHRED_FAILED);
    EXPECT_EQ(vxtest::readFile(outside + "/kept.txt"), "kept");
    EXPECT_FALSE(exists(tree + "/own.txt"));
    ASSERT_EQ(umount2(bound.c_str(), 0), 0);
}

TEST(FolderRemoval, AFolderThatStaysNeverReplacesWhatTookItsNameMeanwhile) {
    const auto& box = Sandbox::current();
    const std::string parent = box.makeDir("contested");
    const std::string name = parent + "/sub";
    // Another program that creates the name whenever it is free: whenever it wins, it made its
    // folder while the removal held the old one under a random name.
    bool raced = false;
    for (int attempt = 0; attempt < 500 && !raced; ++attempt) {
        ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
        box.writeFile("contested/sub/inside.txt", "stays");
        std::atomic<bool> stop{false};
        ino_t made = 0;
        std::thread other([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                if (mkdir(name.c_str(), 0700) == 0) {
                    struct stat st {};
                    if (lstat(name.c_str(), &st) == 0) made = st.st_ino;
                    return;
                }
            }
        });
        EXPECT_EQ(removeFolder(name, 0), SHRED_FAILED);
        stop = true;
        other.join();
        if (made != 0) {
            raced = true;
            struct stat st {};
            ASSERT_EQ(lstat(name.c_str(), &st), 0);
            EXPECT_EQ(st.st_ino, made) << "the folder of the other program was replaced";
        }
        // Start again from nothing.
        vxtest::runCommand({"rm", "-rf", parent});
        ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    }
    if (!raced) GTEST_SKIP() << "the other program never won the race";
}
