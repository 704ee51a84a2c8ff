// Nesting of keys: the 512-level cap, and keys opened below open keys (which start from where
// their parent was found) staying right when keys go away and come back.
#include "platform/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sandbox.h"

using namespace vx::platform::registry;

namespace {

// "k\k\...\k" with n levels.
std::string chain(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += i ? "\\k" : "k";
    return out;
}

}  // namespace

TEST(RegistryDepth, KeysNestAtMost512Levels) {
    Key k;
    EXPECT_EQ(createKey(HKEY_CURRENT_USER, chain(512), KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    EXPECT_EQ(createKey(HKEY_CURRENT_USER, chain(513), KEY_ALL_ACCESS, k), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(k.isOpen());
    // Counted from the root, also when the path is given below an open key.
    Key mid;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, chain(500), KEY_ALL_ACCESS, mid), ERROR_SUCCESS);
    EXPECT_EQ(createKey(mid, chain(12) + "\\x", KEY_ALL_ACCESS, k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(createKey(mid, chain(11) + "\\x", KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    // A class key lies two levels deeper in the user's hive (Software\Classes\...).
    EXPECT_EQ(createKey(HKEY_CLASSES_ROOT, chain(511), KEY_ALL_ACCESS, k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(createKey(HKEY_CLASSES_ROOT, chain(510), KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    EXPECT_TRUE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Classes\\" + chain(510)));
    // Nothing of a refused path was made; a path that cannot exist is simply not found.
    EXPECT_FALSE(keyExists(Key::root(HKEY_CURRENT_USER), chain(512) + "\\k"));
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, chain(10000), KEY_READ, k), ERROR_FILE_NOT_FOUND);
}

// Every level opened below the one above it, down to 512 and back up: each handle reads its own
// key, whatever became of the keys around it meanwhile.
TEST(RegistryDepth, KeysOpenedBelowOpenKeysFollowChanges) {
    std::vector<Key> levels(1);
    ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS, levels[0]), ERROR_SUCCESS);
    for (int depth = 2; depth <= 512; ++depth) {
        Key next;
        ASSERT_EQ(createKey(levels.back(), "L" + std::to_string(depth), KEY_ALL_ACCESS, next), ERROR_SUCCESS) << depth;
        ASSERT_EQ(setDword(next, "depth", static_cast<uint32_t>(depth)), ERROR_SUCCESS);
        levels.push_back(next);
    }
    Key deeper;
    EXPECT_EQ(createKey(levels.back(), "L513", KEY_ALL_ACCESS, deeper), ERROR_INVALID_PARAMETER);
    uint32_t v = 0;
    ASSERT_EQ(getDword(levels[511], "depth", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 512u);

    // Deleted and made again at the same path: the old handle finds the new key, a handle to a
    // key that is gone answers that it is gone.
    Key parent = levels[299];
    ASSERT_EQ(deleteTree(parent, "L301"), ERROR_SUCCESS);
    EXPECT_EQ(getDword(levels[300], "depth", v), ERROR_KEY_DELETED);
    EXPECT_EQ(getDword(levels[400], "depth", v), ERROR_KEY_DELETED);
    Key again;
    ASSERT_EQ(createKey(parent, "L301", KEY_ALL_ACCESS, again), ERROR_SUCCESS);
    ASSERT_EQ(setDword(again, "depth", 9301), ERROR_SUCCESS);
    ASSERT_EQ(getDword(levels[300], "depth", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 9301u);
    Key below;
    EXPECT_EQ(openKey(levels[300], "L302", KEY_READ, below), ERROR_FILE_NOT_FOUND);
}

// A key made inside a group that is rolled back is gone, and its handle must not take over the
// key that is made next (the store may hand out the same row again).
TEST(RegistryDepth, HandleOfARolledBackKeyNeverTakesOverAnother) {
    Key ghost;
    Status s = runInTransaction([&]() -> Status {
        Status st = createKey(HKEY_CURRENT_USER, "Software\\Ghost", KEY_ALL_ACCESS, ghost);
        return st ? st : ERROR_CANTWRITE;
    });
    ASSERT_EQ(s, ERROR_CANTWRITE);
    ASSERT_TRUE(ghost.isOpen());
    Key other;
    ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Other", KEY_ALL_ACCESS, other), ERROR_SUCCESS);
    ASSERT_EQ(setDword(other, "mine", 1), ERROR_SUCCESS);
    uint32_t v = 0;
    EXPECT_EQ(getDword(ghost, "mine", v), ERROR_KEY_DELETED);
    EXPECT_EQ(setDword(ghost, "x", 1), ERROR_KEY_DELETED);
    EXPECT_FALSE(valueExists(other, "x"));
}

// Another process deletes and remakes a key below a handle this process keeps open.
TEST(RegistryDepth, HandlesFollowChangesOfOtherProcesses) {
    Key top;
    ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Shared\\A\\B", KEY_ALL_ACCESS, top), ERROR_SUCCESS);
    Key b;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, "Software\\Shared\\A\\B", KEY_ALL_ACCESS, b), ERROR_SUCCESS);
    ASSERT_EQ(setDword(b, "v", 1), ERROR_SUCCESS);
    closeConnections();
    const pid_t child = fork();
    if (child == 0) {
        Key s, k;
        if (openKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_ALL_ACCESS, s) || deleteTree(s, "A") ||
            createKey(s, "A\\B", KEY_ALL_ACCESS, k) || setDword(k, "v", 2))
            _exit(1);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    uint32_t v = 0;
    ASSERT_EQ(getDword(b, "v", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
}
