// The machine's hive as an ordinary user reads it: root owns the file and its folder, the WAL
// journal files are in whatever state the last writer left them, and the user's own hive must
// stay usable whatever becomes of the machine's.
#include "platform/registry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using namespace vx::platform::registry;

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Entries of a folder besides the link to the machine's file.
int dirEntries(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != ".." && std::string(e->d_name) != "machine.db")
                ++n;
        closedir(d);
    }
    return n;
}

// How the reader's folder sees the machine's file: user.db of its own beside a link to a
// machine.db in a folder only root may write, as /var/lib/vellumtrex/registry is.
class MachineHive : public ::testing::Test {
protected:
    void SetUp() override {
        VX_SKIP_UNLESS_ROOT();
        const auto& sb = vxtest::Sandbox::current();
        machineDir_ = sb.makeDir("machine-registry");
        readerDir_ = sb.makeDir("reader-registry");
        ASSERT_EQ(chmod(machineDir_.c_str(), 0755), 0);
        ASSERT_EQ(chown(readerDir_.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
        ASSERT_TRUE(vxtest::letOthersReach(machineDir_));
        ASSERT_TRUE(vxtest::letOthersReach(readerDir_));
        ASSERT_EQ(symlink((machineDir_ + "/machine.db").c_str(), (readerDir_ + "/machine.db").c_str()), 0);
        setenv("VELLUMTREX_REGISTRY_DIR", machineDir_.c_str(), 1);
        writeMachineValue("RootDir", "/opt/vx/");
        closeConnections();
    }
    void TearDown() override { closeConnections(); }

    static void writeMachineValue(const std::string& name, const std::string& text) {
        Key k;
        ASSERT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", KEY_ALL_ACCESS, k), ERROR_SUCCESS);
        ASSERT_EQ(setString(k, name, text), ERROR_SUCCESS);
    }

    std::string file(const char* suffix) const { return machineDir_ + "/machine.db" + suffix; }

    // What the ordinary user sees: its own key (written and read back), a class key of its own
    // through the merged view, and the machine's values, as "hkcu|hkcr|RootDir|Later".
    std::string readAsNobody() const {
        closeConnections();
        const std::string dir = readerDir_;
        vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [dir]() -> std::string {
            setenv("VELLUMTREX_REGISTRY_DIR", dir.c_str(), 1);
            setenv("TMPDIR", dir.c_str(), 1);  // room of its own for a copy of the machine's hive
            std::string out;
            Key k;
            Status s = createKey(HKEY_CURRENT_USER, "Software\\Classes\\.mine", KEY_ALL_ACCESS, k);
            if (s == ERROR_SUCCESS) s = setString(k, "", "mine");
            std::string v;
            Key r;
            if (s == ERROR_SUCCESS) s = openKey(HKEY_CURRENT_USER, "Software\\Classes\\.mine", KEY_READ, r);
            if (s == ERROR_SUCCESS) s = getString(r, "", v);
            out += s == ERROR_SUCCESS ? v : "error " + std::to_string(s);
            v.clear();
            s = openKey(HKEY_CLASSES_ROOT, ".mine", KEY_READ, r);
            if (s == ERROR_SUCCESS) s = getString(r, "", v);
            out += "|" + (s == ERROR_SUCCESS ? v : "error " + std::to_string(s));
            s = openKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", KEY_READ, r);
            for (const char* name : {"RootDir", "Later"}) {
                v.clear();
                Status vs = s == ERROR_SUCCESS ? getString(r, name, v) : s;
                out += "|" + (vs == ERROR_SUCCESS ? v : "error " + std::to_string(vs));
            }
            closeConnections();
            if (dirEntries(dir) != 3) out += "|copy left behind";  // user.db, its -wal and -shm
            return out;
        });
        EXPECT_TRUE(run.ran) << run.output;
        return run.output;
    }

    std::string machineDir_, readerDir_;
};

// Commits a value to the machine's hive in a process that then dies without closing it: the
// commit stays in the -wal.
bool commitAndDie(const std::string& value) {
    const pid_t child = fork();
    if (child == 0) {
        Key k;
        if (openKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", KEY_ALL_ACCESS, k) != ERROR_SUCCESS ||
            setString(k, "Later", value) != ERROR_SUCCESS)
            _exit(1);
        _exit(0);  // no close, no checkpoint
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST_F(MachineHive, ReadableWithItsJournalFilesInPlace) {
    ASSERT_TRUE(exists(file("-wal")));
    ASSERT_TRUE(exists(file("-shm")));
    EXPECT_EQ(readAsNobody(), "mine|mine|/opt/vx/|error 2");
}

TEST_F(MachineHive, ReadableWithoutJournalFiles) {
    ASSERT_EQ(unlink(file("-wal").c_str()), 0);
    ASSERT_EQ(unlink(file("-shm").c_str()), 0);
    EXPECT_EQ(readAsNobody(), "mine|mine|/opt/vx/|error 2");
    EXPECT_FALSE(exists(file("-wal")));  // the reader made nothing in root's folder
}

TEST_F(MachineHive, ReadableWithJournalFilesTheReaderCannotOpen) {
    for (const char* suffix : {"-wal", "-shm"}) ASSERT_EQ(chmod(file(suffix).c_str(), 0600), 0);
    EXPECT_EQ(readAsNobody(), "mine|mine|/opt/vx/|error 2");
}

// A writer that died after its commit leaves the commit in the -wal and a -shm behind; the reader
// sees the commit, with or without that -shm.
TEST_F(MachineHive, ReadableAfterAWriterDiedWithACommitInTheJournal) {
    ASSERT_TRUE(commitAndDie("committed"));
    struct stat st {};
    ASSERT_EQ(stat(file("-wal").c_str(), &st), 0);
    ASSERT_GT(st.st_size, 0);
    EXPECT_EQ(readAsNobody(), "mine|mine|/opt/vx/|committed");
    ASSERT_EQ(unlink(file("-shm").c_str()), 0);
    EXPECT_EQ(readAsNobody(), "mine|mine|/opt/vx/|committed");
}

// A reader that had to read through a copy sees what root commits later.
TEST_F(MachineHive, ReaderWithoutJournalAccessSeesLaterCommits) {
    ASSERT_TRUE(commitAndDie("first"));
    ASSERT_EQ(unlink(file("-shm").c_str()), 0);
    int toWriter[2], toReader[2];
    ASSERT_EQ(pipe(toWriter), 0);
    ASSERT_EQ(pipe(toReader), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        char c = 0;
        const bool ok = read(toWriter[0], &c, 1) == 1 && commitAndDie("second");
        _exit(write(toReader[1], ok ? "y" : "n", 1) == 1 ? 0 : 1);
    }
    const std::string dir = readerDir_;
    vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&]() -> std::string {
        setenv("VELLUMTREX_REGISTRY_DIR", dir.c_str(), 1);
        setenv("TMPDIR", dir.c_str(), 1);
        auto later = []() {
            Key k;
            std::string v;
            Status s = openKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", KEY_READ, k);
            if (s == ERROR_SUCCESS) s = getString(k, "Later", v);
            return s == ERROR_SUCCESS ? v : "error " + std::to_string(s);
        };
        std::string out = later();
        char c = 0;
        if (write(toWriter[1], "g", 1) != 1 || read(toReader[0], &c, 1) != 1 || c != 'y') return out + "|writer failed";
        out += "|" + later();
        closeConnections();
        return out;
    });
    waitpid(writer, nullptr, 0);
    for (int fd : {toWriter[0], toWriter[1], toReader[0], toReader[1]}) close(fd);
    EXPECT_TRUE(run.ran);
    EXPECT_EQ(run.output, "first|second");
}

// A machine hive that cannot be opened at all leaves the user's keys readable and writable; only
// the machine's keys report the failure.
TEST_F(MachineHive, UnopenableMachineHiveLeavesTheUsersKeysAlone) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"unreadable file", [&] { chmod(file("").c_str(), 0600); }},
        {"not a database", [&] {
             unlink(file("-wal").c_str());
             unlink(file("-shm").c_str());
             vxtest::Sandbox::current().writeFile(file(""), std::string(4096, 'J'));
             chmod(file("").c_str(), 0644);
         }},
        {"a folder", [&] {
             unlink(file("").c_str());
             mkdir(file("").c_str(), 0755);
         }},
    };
    for (const auto& c : cases) {
        c.spoil();
        const std::string seen = readAsNobody();
        EXPECT_EQ(seen.substr(0, 10), "mine|mine|") << c.what << ": " << seen;
        EXPECT_NE(seen.find("|error"), std::string::npos) << c.what << ": " << seen;
    }
}
