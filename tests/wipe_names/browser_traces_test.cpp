// The browser-trace exports: the index file keeps its header and size and loses its body; the
// trace keys of the current user go from the registry store, each only when asked for.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ipc.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "wipe/browser_traces.h"
#include "wipe/include/Rirozere.h"

namespace {

namespace reg = vx::platform::registry;

int32_t wipeIndexDat(const std::string& path) {
    return fnWipeIndexDat(vx::platform::utf8ToUtf16(path).c_str());
}

std::string patterned(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('A' + i % 23);
    return s;
}

TEST(WipeIndexDat, KeepsHeaderAndSizeAndZeroesTheBody) {
    const auto& box = vxtest::Sandbox::current();
    for (size_t size : {size_t{20064}, size_t{65}, size_t{10064}, size_t{10065}}) {
        SCOPED_TRACE(size);
        const std::string original = patterned(size);
        const std::string path = box.writeFile("ie/index" + std::to_string(size) + ".dat", original);
        EXPECT_EQ(wipeIndexDat(path), 0);
        const std::string now = vxtest::readFile(path);
        ASSERT_EQ(now.size(), size);
        EXPECT_EQ(now.substr(0, 64), original.substr(0, 64));
        EXPECT_EQ(now.substr(64), std::string(size - 64, '\0'));
    }
    // 64 bytes or less: only the header, nothing is written.
    for (size_t size : {size_t{0}, size_t{10}, size_t{64}}) {
        const std::string original = patterned(size);
        const std::string path = box.writeFile("ie/small" + std::to_string(size) + ".dat", original);
        EXPECT_EQ(wipeIndexDat(path), 0);
        EXPECT_EQ(vxtest::readFile(path), original);
    }
}

TEST(WipeIndexDat, WhatIsNoWritableFileGivesMinusOne) {
    const auto& box = vxtest::Sandbox::current();
    EXPECT_EQ(wipeIndexDat(box.tmpDir() + "/gibt es nicht/index.dat"), -1);
    EXPECT_EQ(wipeIndexDat(""), -1);
    EXPECT_EQ(fnWipeIndexDat(nullptr), -1);
    EXPECT_EQ(wipeIndexDat(box.makeDir("ordner")), -1);
    const std::string fifo = box.tmpDir() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(wipeIndexDat(fifo), -1);  // and does not wait for a reader
    EXPECT_EQ(wipeIndexDat("/dev/null"), -1);
}

TEST(WipeIndexDat, FailedWriteIsReported) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 8u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    // A file whose body is a hole needs new blocks for the zeros: on a full volume there are none.
    const std::string path = image.mountPoint() + "/index.dat";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, patterned(64).data(), 64), 64);
    ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
    close(fd);
    const int filler = open((image.mountPoint() + "/filler").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(filler, 0);
    const std::string block(1 << 16, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    for (size_t n = 4096; n > 0; n /= 2)
        while (write(filler, block.data(), n) > 0) {
        }
    fsync(filler);
    close(filler);
    EXPECT_EQ(wipeIndexDat(path), -1);
}

// ---- fnClearHistory on the registry store ----

const std::string kIe = "Software\\Microsoft\\Internet Explorer";
const std::string kPs = "Software\\Microsoft\\Protected Storage System Provider\\";
const std::string kItem = "\\Data\\e161255a-37c3-11d2-bcaa-00c04fd929db";

bool exists(reg::RootKey root, const std::string& path) {
    reg::Key k;
    return reg::openKey(root, path, reg::KEY_READ, k) == reg::ERROR_SUCCESS;
}

void create(reg::RootKey root, const std::string& path) {
    reg::Key k;
    ASSERT_EQ(reg::createKey(root, path, reg::KEY_ALL_ACCESS, k), reg::ERROR_SUCCESS) << path;
    ASSERT_EQ(reg::setString(k, "Wert", "https://example.invalid/geheim"), reg::ERROR_SUCCESS);
}

TEST(ClearHistory, EachFlagClearsItsOwnTracesOnly) {
    const std::string sid = vx::wipe::UserSidText(vx::platform::invokingUserId());
    EXPECT_EQ(sid, "S-1-22-1-" + std::to_string(vx::platform::invokingUserId()));
    const std::string typed = kIe + "\\TypedURLs";
    const std::string forms = kIe + "\\IntelliForms\\Storage2\\Eintrag";
    const std::string storage = kPs + sid + kItem + "\\Schluessel";
    const std::string keptMain = kIe + "\\Main";
    const std::string keptData = kPs + sid + "\\Data\\anderer";

    struct Case {
        int32_t typed, storage, forms, history;
        bool typedGone, storageGone, formsGone;
    };
    const Case cases[] = {
        {0, 0, 0, 0, false, false, false},  {1, 0, 0, 0, true, false, false},
        {0, 1, 0, 0, false, true, false},   {0, 0, 1, 0, false, false, true},
        {0, 0, 0, 1, false, false, false},  {-1, -5, -1, -1, false, false, false},
        {1, 1, 1, 1, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << c.storage << c.forms << c.history);
        for (const auto& k : {typed, forms, storage, keptMain, keptData}) create(reg::HKEY_CURRENT_USER, k);
        EXPECT_EQ(fnClearHistory(c.typed, c.storage, c.forms, c.history), 0);
        EXPECT_EQ(exists(reg::HKEY_CURRENT_USER, typed), !c.typedGone);
        EXPECT_EQ(exists(reg::HKEY_CURRENT_USER, kIe + "\\IntelliForms"), !c.formsGone);
        EXPECT_EQ(exists(reg::HKEY_CURRENT_USER, kPs + sid + kItem), !c.storageGone);
        EXPECT_TRUE(exists(reg::HKEY_CURRENT_USER, keptMain));
        EXPECT_TRUE(exists(reg::HKEY_CURRENT_USER, keptData));
    }
}

TEST(ClearHistory, ProtectedStorageOfTheMachineHiveUnderTheLogonName) {
    VX_SKIP_UNLESS_ROOT();  // the machine hive is written by an administrator only
    const uid_t uid = vx::platform::invokingUserId();
    const passwd* pw = getpwuid(uid);
    ASSERT_NE(pw, nullptr);
    const std::string item = kPs + pw->pw_name + kItem;
    create(reg::HKEY_LOCAL_MACHINE, item + "\\Unterschluessel");
    create(reg::HKEY_LOCAL_MACHINE, kPs + pw->pw_name + "\\Data\\anderer");
    EXPECT_EQ(fnClearHistory(0, 0, 0, 0), 0);
    EXPECT_TRUE(exists(reg::HKEY_LOCAL_MACHINE, item));
    EXPECT_EQ(fnClearHistory(0, 1, 0, 0), 0);
    EXPECT_FALSE(exists(reg::HKEY_LOCAL_MACHINE, item));
    EXPECT_TRUE(exists(reg::HKEY_LOCAL_MACHINE, kPs + pw->pw_name + "\\Data\\anderer"));
}

TEST(ClearHistory, MissingKeysAreNoFailure) {
    EXPECT_EQ(fnClearHistory(1, 1, 1, 1), 0);
    EXPECT_FALSE(exists(reg::HKEY_CURRENT_USER, kIe));
}

}  // namespace
