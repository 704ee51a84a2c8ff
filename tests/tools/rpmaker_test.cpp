// Rpmaker as a process against the sandbox's registry store: which values of "Create RP" make a
// point, what the point holds, numbering within one second, failures that leave nothing behind,
// a copy taken while another process writes, and the owners of an elevated run's files.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;
namespace reg = vx::platform::registry;

namespace {

constexpr char kGeneral[] = "Software\\Vellumtrex\\Quillmark\\General";

std::string pointsRoot() { return vxtest::Sandbox::current().registryDir() + "/restore-points"; }

std::vector<fs::path> points() {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(pointsRoot(), ec)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

reg::Key general() {
    reg::Key key;
    EXPECT_EQ(reg::createKey(reg::HKEY_CURRENT_USER, kGeneral, reg::KEY_ALL_ACCESS, key), reg::ERROR_SUCCESS);
    return key;
}

void mark(const char* name) {
    reg::Key key = general();
    ASSERT_EQ(reg::setDword(key, name, 7), reg::ERROR_SUCCESS);
}

vxtest::CommandResult runRpmaker() {
    reg::closeConnections();
    return vxtest::runCommand({VX_RPMAKER});
}

// One answer of a statement on a copied hive.
std::string ask(const std::string& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    std::string answer;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            answer = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return answer;
}

bool holdsValue(const fs::path& point, const char* name) {
    return ask((point / "user.db").string(),
               "SELECT count(*) FROM vals WHERE name='" + std::string(name) + "'") == "1";
}

}  // namespace

TEST(Rpmaker, OnlyAnIntegerOneMakesAPoint) {
    struct Case {
        const char* what;
        int kind;  // 0 missing, 1 REG_DWORD, 2 REG_SZ
        uint32_t number;
        bool point;
    } const cases[] = {
        {"missing", 0, 0, false}, {"dword 0", 1, 0, false}, {"dword 2", 1, 2, false},
        {"sz \"1\"", 2, 0, false}, {"dword 1", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reg::Key key = general();
        reg::deleteValue(key, "Create RP");
        reg::deleteValue(key, "After");
        if (c.kind == 1) {
            ASSERT_EQ(reg::setDword(key, "Create RP", c.number), reg::ERROR_SUCCESS);
        } else if (c.kind == 2) {
            ASSERT_EQ(reg::setString(key, "Create RP", "1"), reg::ERROR_SUCCESS);
        }
        mark("Before");
        const auto result = runRpmaker();
        EXPECT_EQ(result.exitCode, 0) << result.output;
        mark("After");
        const auto made = points();
        ASSERT_EQ(made.size(), c.point ? 1u : 0u);
        if (!c.point) continue;
        EXPECT_TRUE(holdsValue(made[0], "Before"));
        EXPECT_FALSE(holdsValue(made[0], "After"));
        const std::string ini = vxtest::readFile((made[0] / "RestorePoint.ini").string());
        EXPECT_NE(ini.find("Description=Vellumtrex Rirozere\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("EventType=101\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("RestorePointType=0\n"), std::string::npos);
        EXPECT_NE(ini.find("State=complete\n"), std::string::npos);
        // A point stands on its own: no write-ahead files beside the copy.
        EXPECT_EQ(ask((made[0] / "user.db").string(), "PRAGMA journal_mode"), "delete");
    }
}

TEST(Rpmaker, TwoRunsMakeTwoNumberedPoints) {
    reg::Key key = general();
    ASSERT_EQ(reg::setDword(key, "Create RP", 1), reg::ERROR_SUCCESS);
    ASSERT_EQ(runRpmaker().exitCode, 0);
    ASSERT_EQ(runRpmaker().exitCode, 0);
    const auto made = points();
    ASSERT_EQ(made.size(), 2u);
    std::vector<std::string> sequences;
    for (const auto& point : made) {
        const std::string ini = vxtest::readFile((point / "RestorePoint.ini").string());
        sequences.push_back(ini.substr(ini.find("Sequence=") + 9, 1));
    }
    std::sort(sequences.begin(), sequences.end());
    EXPECT_EQ(sequences, (std::vector<std::string>{"1", "2"}));
}

TEST(Rpmaker, AFolderReachedThroughALinkIsRefused) {
    reg::Key key = general();
    ASSERT_EQ(reg::setDword(key, "Create RP", 1), reg::ERROR_SUCCESS);
    const std::string elsewhere = vxtest::Sandbox::current().makeDir("elsewhere");
    fs::create_directory_symlink(elsewhere, pointsRoot());
    const auto result = runRpmaker();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Rpmaker:"), std::string::npos) << result.output;
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(Rpmaker, AHalfMadePointIsRemoved) {
    VX_SKIP_UNLESS_MOUNT();
    reg::Key key = general();
    ASSERT_EQ(reg::setDword(key, "Create RP", 1), reg::ERROR_SUCCESS);
    // A hive larger than the space the points have: the folder and its note fit, the copy not.
    const std::vector<uint8_t> big(512 * 1024, 0x5A);
    ASSERT_EQ(reg::setValue(key, "Big", reg::REG_BINARY, big.data(), uint32_t(big.size())),
              reg::ERROR_SUCCESS);
    fs::create_directory(pointsRoot());
    ASSERT_EQ(::mount("tmpfs", pointsRoot().c_str(), "tmpfs", 0, "size=64k,mode=0700"), 0)
        << std::strerror(errno);
    const auto result = runRpmaker();
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Rpmaker:"), std::string::npos);
    EXPECT_TRUE(points().empty());
    ::umount2(pointsRoot().c_str(), 0);
}

TEST(Rpmaker, ACopyTakenWhileAnotherProcessWritesIsWhole) {
    reg::Key key = general();
    ASSERT_EQ(reg::setDword(key, "Create RP", 1), reg::ERROR_SUCCESS);
    reg::closeConnections();
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        reg::Key busy;
        reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Busy", reg::KEY_ALL_ACCESS, busy);
        const std::string filler(2000, 'x');
        for (int i = 0; i < 4000; ++i)
            reg::setString(busy, "v" + std::to_string(i % 500), filler + std::to_string(i));
        ::_exit(0);
    }
    int made = 0;
    for (int run = 0; run < 3; ++run) made += runRpmaker().exitCode == 0;
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(made, 3);
    for (const auto& point : points())
        EXPECT_EQ(ask((point / "user.db").string(), "PRAGMA integrity_check"), "ok") << point;
}

TEST(Rpmaker, AnElevatedRunGivesTheUsersPartToTheUser) {
    VX_SKIP_UNLESS_ROOT();
    reg::Key key = general();
    ASSERT_EQ(reg::setDword(key, "Create RP", 1), reg::ERROR_SUCCESS);
    reg::Key machine;
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, "Software\\Vellumtrex", reg::KEY_ALL_ACCESS, machine),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::setDword(machine, "Probe", 1), reg::ERROR_SUCCESS);
    vxtest::ScopedEnv invoking("PKEXEC_UID", "65534");
    const auto result = runRpmaker();
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto made = points();
    ASSERT_EQ(made.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(made[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((made[0] / "user.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((made[0] / "RestorePoint.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The machine's hive is the administrator's, wherever its copy lies.
    ASSERT_EQ(::stat((made[0] / "machine.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
