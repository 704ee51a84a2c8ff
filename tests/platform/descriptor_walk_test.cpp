#include "platform/descriptor_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_rename.h"
#include "platform/files.h"
#include "tests/support/sandbox.h"

using namespace vx::platform;

namespace {

struct Tree {
    std::string root, real, file, linkedFolder, linkedFile;
};

// root/real/a.txt, root/via -> real, root/real/to -> a.txt
Tree makeTree() {
    Tree t;
    t.root = vxtest::Sandbox::current().makeDir("walk");
    t.real = t.root + "/real";
    t.file = vxtest::Sandbox::current().writeFile("walk/real/a.txt", "inhalt");
    t.linkedFolder = t.root + "/via";
    t.linkedFile = t.real + "/to";
    EXPECT_EQ(symlink(t.real.c_str(), t.linkedFolder.c_str()), 0);
    EXPECT_EQ(symlink("a.txt", t.linkedFile.c_str()), 0);
    return t;
}

struct WalkMode {
    const char* name;
    bool componentsOnly;
};

class DescriptorWalk : public ::testing::TestWithParam<WalkMode> {
protected:
    void SetUp() override { forceComponentWalkForTesting(GetParam().componentsOnly); }
    void TearDown() override { forceComponentWalkForTesting(false); }
};

}  // namespace

// Both ways of walking (openat2, and one component after the other) refuse a link anywhere.
TEST_P(DescriptorWalk, RefusesALinkAnywhereInThePath) {
    const Tree t = makeTree();
    struct Case {
        std::string path;
        int flags;
        int error;  // 0: opens
    } cases[] = {
        {t.file, O_RDONLY, 0},
        {t.real + "/./a.txt", O_RDONLY, 0},
        {t.linkedFolder + "/a.txt", O_RDONLY, ELOOP},
        {t.linkedFolder + "/a.txt", O_PATH, ELOOP},
        {t.linkedFile, O_RDONLY, ELOOP},
        {t.file + "/x", O_RDONLY, ENOTDIR},
        {t.real + "/missing", O_RDONLY, ENOENT},
    };
    for (const auto& c : cases) {
        errno = 0;
        UniqueFd fd(openNoFollow(c.path, c.flags));
        if (c.error == 0) {
            EXPECT_TRUE(fd.ok()) << c.path << ": " << errorText(errno);
        } else {
            EXPECT_FALSE(fd.ok()) << c.path;
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    // O_PATH opens a final link as the link itself, never its target.
    UniqueFd link(openNoFollow(t.linkedFile, O_PATH));
    ASSERT_TRUE(link.ok());
    struct stat st {};
    ASSERT_EQ(fstat(link.get(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_P(DescriptorWalk, EntriesBelowAHeldFolderAreReachedThroughItsDescriptor) {
    const Tree t = makeTree();
    UniqueFd folder(openNoFollow(t.real, O_PATH | O_DIRECTORY));
    ASSERT_TRUE(folder.ok());
    // The folder's name is swapped for a link afterwards: the held descriptor still leads home.
    ASSERT_EQ(rename(t.real.c_str(), (t.root + "/moved").c_str()), 0);
    ASSERT_EQ(symlink("/", t.real.c_str()), 0);
    UniqueFd file(openNoFollow(entryPath(folder.get(), "a.txt"), O_RDONLY));
    ASSERT_TRUE(file.ok());
    char buf[16] = {};
    EXPECT_EQ(read(file.get(), buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "inhalt");
    EXPECT_FALSE(UniqueFd(openNoFollow(t.real + "/etc", O_PATH)).ok());
}

INSTANTIATE_TEST_SUITE_P(Ways, DescriptorWalk,
                         ::testing::Values(WalkMode{"openat2", false}, WalkMode{"components", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps after the walk act on what was examined, never on what took its name.
TEST(DescriptorWalkSteps, RemoveRenameAndModeActOnTheExaminedObjectOnly) {
    const Tree t = makeTree();
    HeldEntry entry;
    ASSERT_TRUE(holdEntry(t.file, entry));
    EXPECT_EQ(entry.name, "a.txt");
    struct stat examined {};
    ASSERT_EQ(fstatat(entry.folder.get(), "a.txt", &examined, AT_SYMLINK_NOFOLLOW), 0);

    // Another file takes the name: it is not removed.
    ASSERT_EQ(rename(t.file.c_str(), (t.real + "/old").c_str()), 0);
    vxtest::Sandbox::current().writeFile("walk/real/a.txt", "fremd");
    EXPECT_EQ(removeEntryIf(entry.folder.get(), "a.txt", examined.st_dev, examined.st_ino), ESTALE);
    EXPECT_EQ(vxtest::readFile(t.file), "fremd");

    // A rename never replaces, and the mode changes through the held object, not its old name.
    EXPECT_EQ(renameEntryNoReplace(entry.folder.get(), "old", entry.folder.get(), "a.txt"), EEXIST);
    UniqueFd held(openEntry(entry.folder.get(), "old", O_PATH));
    ASSERT_TRUE(held.ok());
    ASSERT_EQ(rename((t.real + "/old").c_str(), (t.real + "/older").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", (t.real + "/old").c_str()), 0);
    EXPECT_EQ(changeModeOf(held.get(), 0640), 0);
    struct stat st {};
    ASSERT_EQ(stat((t.real + "/older").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(t.file.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 07777, 0640u);

    EXPECT_EQ(removeEntryIf(entry.folder.get(), "older", examined.st_dev, examined.st_ino), 0);
    EXPECT_NE(access((t.real + "/older").c_str(), F_OK), 0);
}

// The path helpers that change things refuse a link in a folder on the way.
TEST(DescriptorWalkSteps, PathHelpersRefuseALinkOnTheWay) {
    const Tree t = makeTree();
    ASSERT_EQ(chmod(t.file.c_str(), 0444), 0);
    EXPECT_FALSE(setAttributesNormal(t.linkedFolder + "/a.txt"));
    struct stat st {};
    ASSERT_EQ(stat(t.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(renameNoReplace(t.linkedFolder + "/a.txt", t.real + "/b.txt"), ELOOP);
    EXPECT_TRUE(setAttributesNormal(t.file));
    ASSERT_EQ(stat(t.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // A link itself keeps what it is; its target is not changed.
    ASSERT_EQ(chmod(t.file.c_str(), 0444), 0);
    EXPECT_TRUE(setAttributesNormal(t.linkedFile));
    ASSERT_EQ(stat(t.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(DescriptorWalkSteps, KernelFileSystemsAreTold) {
    UniqueFd proc(openNoFollow("/proc/" + std::to_string(getpid()) + "/comm", O_PATH));
    ASSERT_TRUE(proc.ok());
    EXPECT_TRUE(onKernelFileSystem(proc.get()));
    const Tree t = makeTree();
    UniqueFd file(openNoFollow(t.file, O_PATH));
    ASSERT_TRUE(file.ok());
    EXPECT_FALSE(onKernelFileSystem(file.get()));
}
