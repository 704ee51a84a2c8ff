#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using vx::platform::moveToTrash;
using vx::platform::TrashError;

namespace {

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void expectInfo(const std::string& infoPath, const std::string& encodedPath) {
    const std::string info = vxtest::readFile(infoPath);
    EXPECT_TRUE(std::regex_match(
        info,
        std::regex("\\[Trash "
                   "Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;
    EXPECT_NE(info.find("\nPath=" + encodedPath + "\n"), std::string::npos) << info;
}

}  // namespace

TEST(Trash, HomeVolumeGoesToTheHomeTrashWithAnEncodedRecord) {
    const auto& box = vxtest::Sandbox::current();
    const std::string file = box.writeFile("tmp/Bericht 100% für Anna.txt", "alt");
    const auto outcome = moveToTrash(file);
    ASSERT_TRUE(outcome.ok()) << outcome.sysError;
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(outcome.trashedPath, box.dataHome() + "/Trash/files/Bericht 100% für Anna.txt");
    EXPECT_EQ(vxtest::readFile(outcome.trashedPath), "alt");
    EXPECT_EQ(outcome.infoPath, box.dataHome() + "/Trash/info/Bericht 100% für Anna.txt.trashinfo");
    expectInfo(outcome.infoPath, vx::platform::trashInfoEncodePath(file));
    EXPECT_NE(vxtest::readFile(outcome.infoPath).find("/Bericht%20100%25%20f%C3%BCr%20Anna.txt"),
              std::string::npos);

    // The same name again gets a free name; the first stays.
    box.writeFile("tmp/Bericht 100% für Anna.txt", "neu");
    const auto second = moveToTrash(file);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.trashedPath, box.dataHome() + "/Trash/files/Bericht 100% für Anna.2.txt");
    EXPECT_EQ(vxtest::readFile(outcome.trashedPath), "alt");
    EXPECT_EQ(vxtest::readFile(second.trashedPath), "neu");
}

TEST(Trash, FoldersMoveWholeAndBadPathsAreRefused) {
    const auto& box = vxtest::Sandbox::current();
    const std::string inner = box.writeFile("tmp/Ordner/a/b.txt", "b");
    const std::string folder = inner.substr(0, inner.size() - std::string("/a/b.txt").size());
    const auto outcome = moveToTrash(folder + "/");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(vxtest::readFile(outcome.trashedPath + "/a/b.txt"), "b");
    EXPECT_FALSE(exists(folder));

    EXPECT_EQ(moveToTrash(folder).error, TrashError::NotFound);
    EXPECT_EQ(moveToTrash(vx::platform::homeTrashPath()).error, TrashError::Refused);
    EXPECT_EQ(moveToTrash(outcome.trashedPath).error, TrashError::Refused);
    EXPECT_TRUE(exists(outcome.trashedPath));
}

TEST(Trash, OtherVolumesUseTheirOwnTrashWithARelativePath) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string top = image.mountPoint();
    const std::string uid = std::to_string(geteuid());
    ASSERT_EQ(mkdir((top + "/Daten").c_str(), 0755), 0);
    const std::string file = top + "/Daten/x.bin";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    fputs("x", f);
    fclose(f);

    const auto outcome = moveToTrash(file);
    ASSERT_TRUE(outcome.ok()) << static_cast<int>(outcome.error) << " " << outcome.sysError;
    EXPECT_EQ(outcome.trashedPath, top + "/.Trash-" + uid + "/files/x.bin");
    expectInfo(outcome.infoPath, "Daten/x.bin");
    struct stat st {};
    ASSERT_EQ(stat((top + "/.Trash-" + uid).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An administrator's shared, sticky .Trash is preferred; each user has a folder in it.
    ASSERT_EQ(mkdir((top + "/.Trash").c_str(), 01777), 0);
    ASSERT_EQ(chmod((top + "/.Trash").c_str(), 01777), 0);
    const std::string second = top + "/Daten/y.bin";
    fclose(fopen(second.c_str(), "w"));
    const auto shared = moveToTrash(second);
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(shared.trashedPath, top + "/.Trash/" + uid + "/files/y.bin");

    // A .Trash without the sticky bit is not trusted.
    ASSERT_EQ(chmod((top + "/.Trash").c_str(), 0777), 0);
    const std::string third = top + "/Daten/z.bin";
    fclose(fopen(third.c_str(), "w"));
    EXPECT_EQ(moveToTrash(third).trashedPath, top + "/.Trash-" + uid + "/files/z.bin");
}

TEST(Trash, AnElevatedRunFillsTheInvokingUsersTrashAndLeavesItTheirs) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    vxtest::ScopedEnv noPkexec("PKEXEC_UID", nullptr);
    vxtest::ScopedEnv noSudo("SUDO_UID", nullptr);
    vxtest::ScopedEnv user("VELLUMTREX_INVOKING_UID", "65534");
    const std::string trash = box.dataHome() + "/Trash";
    auto ownerOf = [](const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
    };

    const auto first = moveToTrash(box.writeFile("tmp/erste.txt", "1"));
    ASSERT_TRUE(first.ok()) << static_cast<int>(first.error) << " " << first.sysError;
    // A Trash made by root would lock its user out of it.
    for (const std::string& made : {trash, trash + "/files", trash + "/info", first.infoPath})
        EXPECT_EQ(ownerOf(made), 65534u) << made;

    // The user's own Trash is the one to use.
    const auto second = moveToTrash(box.writeFile("tmp/zweite.txt", "2"));
    ASSERT_TRUE(second.ok()) << static_cast<int>(second.error);
    EXPECT_EQ(second.trashedPath, trash + "/files/zweite.txt");
}
