#include "platform/user_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using namespace vx::platform;

namespace {

struct stat statOf(mode_t mode, uid_t uid, nlink_t links = 1) {
    struct stat st {};
    st.st_mode = mode;
    st.st_uid = uid;
    st.st_nlink = links;
    return st;
}

constexpr uid_t kUser = 4242;
constexpr uid_t kOther = 4343;

}  // namespace

TEST(OwnerRule, SharedFoldersAndTheEntriesTheyGiveUp) {
    EXPECT_FALSE(isSharedFolder(statOf(S_IFDIR | 0700, kUser), kUser));
    EXPECT_FALSE(isSharedFolder(statOf(S_IFDIR | 0755, 0), kUser));  // a system folder: only root places names
    EXPECT_TRUE(isSharedFolder(statOf(S_IFDIR | 01777, 0), kUser));
    EXPECT_TRUE(isSharedFolder(statOf(S_IFDIR | 0770, kUser), kUser));
    EXPECT_TRUE(isSharedFolder(statOf(S_IFDIR | 0757, kUser), kUser));
    EXPECT_TRUE(isSharedFolder(statOf(S_IFDIR | 0700, kOther), kUser));

    struct Case {
        struct stat entry;
        bool shared;
        EntryVerdict verdict;
    } cases[] = {
        {statOf(S_IFREG | 0600, kUser), false, EntryVerdict::Take},
        {statOf(S_IFREG | 0600, kUser), true, EntryVerdict::Take},
        {statOf(S_IFREG | 0600, kOther), false, EntryVerdict::Take},
        {statOf(S_IFREG | 0600, kOther), true, EntryVerdict::OtherOwner},
        {statOf(S_IFREG | 0600, 0), true, EntryVerdict::OtherOwner},
        {statOf(S_IFREG | 0600, kUser, 2), false, EntryVerdict::FurtherNames},
        {statOf(S_IFREG | 0600, kUser, 2), true, EntryVerdict::FurtherNames},
        {statOf(S_IFLNK | 0777, kUser), false, EntryVerdict::Take},
        {statOf(S_IFLNK | 0777, kUser), true, EntryVerdict::NotAFile},
        {statOf(S_IFIFO | 0600, kOther), true, EntryVerdict::NotAFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeEntry(c.entry, c.shared, kUser), c.verdict)
            << std::oct << c.entry.st_mode << std::dec << " uid " << c.entry.st_uid << " links "
            << c.entry.st_nlink << " shared " << c.shared;
}

TEST(OwnerRule, TheNewestOfTheThreeTimesCounts) {
    struct stat st {};
    st.st_atim.tv_sec = 100;
    st.st_mtim.tv_sec = 300;
    st.st_ctim.tv_sec = 200;
    EXPECT_EQ(newestTimeOf(st), 300);
    st.st_ctim.tv_sec = 400;
    EXPECT_EQ(newestTimeOf(st), 400);
}

TEST(UserFileRights, TheThreadActsWithTheUsersRightsAndGetsRootsBack) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    const std::string secret = box.writeFile("root-only/secret", "nur root");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string open = box.makeDir("for-all");
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    ASSERT_TRUE(vxtest::letOthersReach(open));
    ASSERT_TRUE(vxtest::letOthersReach(secret.substr(0, secret.rfind('/'))));

    // A thread that runs already keeps root's rights meanwhile (a new one would inherit the
    // creator's).
    std::promise<void> taken;
    std::promise<bool> otherThreadReads;
    std::thread other([&] {
        taken.get_future().wait();
        const int fd = ::open(secret.c_str(), O_RDONLY);
        otherThreadReads.set_value(fd >= 0);
        if (fd >= 0) close(fd);
    });
    {
        UserFileRights rights(kUser);
        taken.set_value();
        EXPECT_TRUE(otherThreadReads.get_future().get());
        other.join();
        ASSERT_TRUE(rights.active());
        EXPECT_LT(::open(secret.c_str(), O_RDONLY), 0) << "root's file opened with the user's rights";
        EXPECT_EQ(errno, EACCES);
        // What the thread makes is the user's.
        const std::string made = open + "/neu";
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        struct stat st {};
        ASSERT_EQ(lstat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser);
    }
    const int fd = ::open(secret.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << "root's rights did not come back";
    if (fd >= 0) close(fd);

    // Root acting as root, and a user's own process, change nothing.
    UserFileRights asRoot(0);
    EXPECT_FALSE(asRoot.active());
    EXPECT_FALSE(asRoot.failed());
}
