// A free-space wipe lowers ext4's reserved cluster pool for its fill. Whatever ends it (the end of
// the fill, a stop, SIGTERM, kill -9), the pool gets its old value back, at the latest from the
// record of the next run, and never takes the lowered value for the old one. A sync that fails
// makes the wipe a failure that the caller is told about.
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/fs_reserve.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/include/Rirozere.h"
#include "wipe/jobs.h"

namespace {

using vxtest::ImageFs;
using vxtest::ShredCall;
using vxtest::VolumeImage;

using vxtest::exists;

// The kernel's setting of the pool of the ext4 volume mounted at `mountPoint`.
std::string reserveSetting(const std::string& mountPoint) {
    struct stat st {};
    if (stat(mountPoint.c_str(), &st) != 0) return {};
    char buf[PATH_MAX];
    const std::string link = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                             std::to_string(minor(st.st_dev));
    if (!realpath(link.c_str(), buf)) return {};
    const std::string name = std::string(buf).substr(std::string(buf).rfind('/') + 1);
    return "/sys/fs/ext4/" + name + "/reserved_clusters";
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The record files of lowered pools in the suite's state folder.
std::vector<std::string> reserveRecords() {
    std::vector<std::string> found;
    const std::string folder = vx::platform::suiteStateFolder();
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("ext4-reserve-", 0) == 0) found.push_back(folder + "/" + e->d_name);
        closedir(d);
    }
    return found;
}

int g_halfPipe = -1;
bool g_waitForStop = false;

// The child's wipe: once half the free space is written it says so and waits for its end.
[[noreturn]] void wipeUntilKilled(const std::string& mountPoint, bool waitForStop) {
    g_waitForStop = waitForStop;
    ShredCall call;
    call.onProgress = [](ShredCall& c, size_t n) {
        const auto& p = c.progress[n];
        if (p.name.rfind("Freispeicher Laufwerk", 0) != 0 || p.percent < 50 || g_halfPipe < 0) return;
        (void)!write(g_halfPipe, "h", 1);
        close(g_halfPipe);
        g_halfPipe = -1;
        // SIGTERM only notes itself: the wipe goes on from here, stops, tidies up and then ends.
        while (!g_waitForStop || !vx::wipe::StopRequested()) usleep(1000);
    };
    call.run(mountPoint, SHRED_METHOD_RANDOM, 1, 1);
    _exit(7);
}

struct KilledChild {
    pid_t pid = -1;
    int status = 0;
};

// Starts the wipe in a child, waits until half of the fill is written, checks that the pool is
// lowered and recorded, and sends `signal`.
KilledChild killAtHalf(const std::string& mountPoint, const std::string& setting,
                       const std::string& before, int signal, bool waitForStop) {
    KilledChild child;
    int fds[2];
    if (pipe(fds) != 0) return child;
    child.pid = fork();
    if (child.pid == 0) {
        close(fds[0]);
        g_halfPipe = fds[1];
        wipeUntilKilled(mountPoint, waitForStop);
    }
    close(fds[1]);
    char c = 0;
    const bool half = read(fds[0], &c, 1) == 1;
    close(fds[0]);
    EXPECT_TRUE(half) << "the child ended before half of the fill";
    if (half) {
        EXPECT_EQ(trimmed(vxtest::readFile(setting)), "0") << "the pool is lowered during the fill";
        const auto records = reserveRecords();
        EXPECT_EQ(records.size(), 1u);
        if (!records.empty()) {
            EXPECT_EQ(trimmed(vxtest::readFile(records[0])), before);
        }
    }
    kill(child.pid, signal);
    while (waitpid(child.pid, &child.status, 0) < 0 && errno == EINTR) {
    }
    return child;
}

class FreeSpaceReserve : public ::testing::Test {
protected:
    void SetUp() override {
        VX_SKIP_UNLESS_MOUNT();
        image_ = std::make_unique<VolumeImage>(ImageFs::Ext4, 48 << 20);
        ASSERT_TRUE(image_->ok()) << image_->error();
        setting_ = reserveSetting(image_->mountPoint());
        before_ = trimmed(vxtest::readFile(setting_));
        if (before_.empty() || before_ == "0") GTEST_SKIP() << "no reserved cluster pool on this volume";
    }
    std::unique_ptr<VolumeImage> image_;
    std::string setting_, before_;
};

TEST_F(FreeSpaceReserve, AKilledWipeLeavesARecordThatTheNextRunRestores) {
    const KilledChild child = killAtHalf(image_->mountPoint(), setting_, before_, SIGKILL, false);
    ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL);
    // Nobody put the pool back: the volume stays lowered, the record keeps the old value.
    EXPECT_EQ(trimmed(vxtest::readFile(setting_)), "0");
    ASSERT_EQ(reserveRecords().size(), 1u);

    // The next run takes the old value from the record, not the zero the volume shows now, and
    // puts it back at its end; it also clears the fillers the killed run left.
    ShredCall next;
    EXPECT_EQ(next.run(image_->mountPoint(), SHRED_METHOD_RANDOM, 1, 1), SHRED_OK) << next.errorLines();
    EXPECT_EQ(trimmed(vxtest::readFile(setting_)), before_);
    EXPECT_TRUE(reserveRecords().empty());
    EXPECT_FALSE(exists(image_->mountPoint() + "/~SUMER.TMP"));

    // A run that ends normally leaves the value it found and no record.
    ShredCall again;
    EXPECT_EQ(again.run(image_->mountPoint(), SHRED_METHOD_FAST_RANDOM, 1, 1), SHRED_OK);
    EXPECT_EQ(trimmed(vxtest::readFile(setting_)), before_);
    EXPECT_TRUE(reserveRecords().empty());
}

TEST_F(FreeSpaceReserve, SigtermStopsTheFillAndGivesTheVolumeBackBeforeTheProcessEnds) {
    const KilledChild child = killAtHalf(image_->mountPoint(), setting_, before_, SIGTERM, true);
    // The process still ends through the signal, as it would have without the wipe.
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "exit " << WEXITSTATUS(child.status);
    EXPECT_EQ(WTERMSIG(child.status), SIGTERM);
    EXPECT_EQ(trimmed(vxtest::readFile(setting_)), before_);
    EXPECT_TRUE(reserveRecords().empty());
    EXPECT_FALSE(exists(image_->mountPoint() + "/~SUMER.TMP"));
}

TEST_F(FreeSpaceReserve, StopFromTheCallerRestoresThePool) {
    ShredCall call;
    call.onProgress = [](ShredCall&, size_t n) {
        if (n == 4) fnShredderStop(-1);
    };
    EXPECT_EQ(call.run(image_->mountPoint(), SHRED_METHOD_RANDOM, 1, 1), SHRED_STOPPED);
    EXPECT_EQ(trimmed(vxtest::readFile(setting_)), before_);
    EXPECT_TRUE(reserveRecords().empty());
}

// Until the fill's data is synced it may never reach the medium: a failed sync fails the wipe, and
// the pool is not lowered when its old value cannot be recorded durably.
TEST_F(FreeSpaceReserve, AFailedSyncIsAFailureTheCallerIsToldAbout) {
    struct SyncFailure {
        SyncFailure() { vx::platform::failSyncsForTesting(EIO); }
        ~SyncFailure() { vx::platform::failSyncsForTesting(0); }
    };
    ShredCall call;
    {
        SyncFailure failing;
        EXPECT_EQ(call.run(image_->mountPoint(), SHRED_METHOD_RANDOM, 1, 1), SHRED_FAILED);
    }
    bool told = false;
    for (const auto& e : call.errors)
        if (e.kind == 1 && e.code == SHRED_FAILED &&
            e.text.find("Synchronisieren fehlgeschlagen") != std::string::npos &&
            e.text.find(vx::platform::errorText(EIO)) != std::string::npos)
            told = true;
    EXPECT_TRUE(told) << call.errorLines();
    EXPECT_EQ(trimmed(vxtest::readFile(setting_)), before_);
    EXPECT_TRUE(reserveRecords().empty());
    EXPECT_FALSE(exists(image_->mountPoint() + "/~SUMER.TMP"));
}

}  // namespace
