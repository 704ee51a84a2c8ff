#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/unicode.h"
#include "tests/support/sandbox.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::Sandbox;

int32_t removeFolder(const std::string& path, int32_t recurse) {
    return fnRemoveFolder(vx::platform::utf8ToUtf16(path).c_str(), recurse);
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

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
