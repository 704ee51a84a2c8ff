#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/other_user.h"

using namespace vxtest;

// A body run as another user must have that user's rights only: root's own group kept as a
// supplementary group would let it open what root's group may reach, so a test that checks a
// refusal to another user would not be checking one.
TEST(OtherUser, TheChildKeepsNoneOfRootsGroups) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to change users";
    const OtherUserRun run = runAsUser(kNobody, [] {
        gid_t groups[16];
        const int count = getgroups(16, groups);
        std::string text = std::to_string(getuid()) + ":" + std::to_string(getgid()) + ":";
        for (int i = 0; i < count; ++i) text += std::to_string(groups[i]) + ",";
        return text;
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, std::to_string(kNobody) + ":" + std::to_string(kNobody) + ":");
}

// The same in the test's own process, which must get all of root's rights back afterwards: a
// later test that relies on them would otherwise fail far from the cause.
TEST(OtherUser, ActingInTheTestProcessDropsRootsGroupsAndGivesThemBack) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to change users";
    auto account = [] {
        gid_t groups[64];
        const int count = getgroups(64, groups);
        std::string text = std::to_string(geteuid()) + ":" + std::to_string(getegid()) + ":";
        for (int i = 0; i < count; ++i) text += std::to_string(groups[i]) + ",";
        return text;
    };
    const std::string before = account();
    {
        ActingAsUser nobody(kNobody);
        ASSERT_TRUE(nobody.active());
        EXPECT_EQ(account(), std::to_string(kNobody) + ":" + std::to_string(kNobody) + ":");
        ASSERT_TRUE(nobody.restore());
        EXPECT_EQ(account(), before);
        EXPECT_TRUE(nobody.restore()) << "a second restore has nothing left to do";
    }
    EXPECT_EQ(account(), before);
    {
        ActingAsUser nobody(kNobody);  // left by the end of its scope, as by a failed assertion
        ASSERT_TRUE(nobody.active());
    }
    EXPECT_EQ(account(), before);
}
