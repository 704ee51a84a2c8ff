#include "platform/file_save.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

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
