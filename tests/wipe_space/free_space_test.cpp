#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "platform/volumes.h"
#include "wipe/folder_removal.h"
#include "wipe/free_space.h"
#include "wipe/include/Rirozere.h"

namespace {

using vxtest::ImageFs;
using vxtest::ShredCall;
using vxtest::VolumeImage;

using vxtest::exists;

// Writes files of several sizes that hold the marker in every block, then deletes them.
void plantDeletedMarkers(const std::string& folder, const std::string& marker) {
    // 300 bytes stay inside the file record on NTFS.
    const size_t sizes[] = {300, 3000, 70000, 1 << 20, 3 << 20};
    int n = 0;
    for (size_t size : sizes) {
        const std::string path = folder + "/secret" + std::to_string(n++) + ".txt";
        ASSERT_TRUE(vxtest::writeSynced(path, vxtest::markerContent(marker, size)));
    }
    sync();
    for (int i = 0; i < n; ++i) ASSERT_EQ(unlink((folder + "/secret" + std::to_string(i) + ".txt").c_str()), 0);
    sync();
}

bool anyCaptionContains(const ShredCall& call, const std::string& part) {
    for (const auto& p : call.progress)
        if (p.name.find(part) != std::string::npos) return true;
    return false;
}

TEST(FreeSpaceWipe, LeavesNoDeletedDataOnAnExt4Volume) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 64 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = vxtest::uniqueMarker();
    const std::string kept = vxtest::uniqueMarker();
    ASSERT_TRUE(vxtest::writeSynced(image.mountPoint() + "/kept.txt", kept));
    plantDeletedMarkers(image.mountPoint(), marker);

    ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint() + "/kept.txt", SHRED_METHOD_RANDOM, 1, /*freeSpace=*/1,
                       /*clusterTips=*/1),
              SHRED_OK);
    EXPECT_TRUE(anyCaptionContains(call, "Freispeicher Laufwerk " + image.mountPoint() + "/"));
    EXPECT_FALSE(anyCaptionContains(call, "(MFT)"));
    for (const auto& e : call.errors) EXPECT_NE(e.kind, 1) << e.text;
    EXPECT_FALSE(exists(image.mountPoint() + "/~SUMER.TMP"));
    EXPECT_EQ(vxtest::readFile(image.mountPoint() + "/kept.txt"), kept);

    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
    EXPECT_TRUE(image.imageContains(kept));
}

TEST(FreeSpaceWipe, FastModeWritesTheFillersForReal) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 32 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = vxtest::uniqueMarker();
    plantDeletedMarkers(image.mountPoint(), marker);

    ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_FAST_RANDOM, 1, 1), SHRED_OK);
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

TEST(FreeSpaceWipe, EveryMethodLeavesNoDeletedData) {
    VX_SKIP_UNLESS_MOUNT();
    for (int32_t method : {SHRED_METHOD_DEFAULT, SHRED_METHOD_GUTMANN, SHRED_METHOD_VSITR,
                           SHRED_METHOD_BSI_VERIFY, SHRED_METHOD_CRYPTO_RANDOM_FF}) {
        VolumeImage image(ImageFs::Ext4, 8 << 20);
        ASSERT_TRUE(image.ok()) << image.error();
        const std::string marker = vxtest::uniqueMarker();
        ASSERT_TRUE(vxtest::writeSynced(image.mountPoint() + "/secret.txt",
                                        vxtest::markerContent(marker, 1 << 20)));
        sync();
        ASSERT_EQ(unlink((image.mountPoint() + "/secret.txt").c_str()), 0);
        sync();
        ShredCall call;
        EXPECT_EQ(call.run(image.mountPoint(), method, 1, 1), SHRED_OK) << method;
        // The read-back of the verifying method finds what was written.
        for (const auto& e : call.errors) EXPECT_NE(e.code, SHRED_VERIFY_MISMATCH) << method;
        ASSERT_TRUE(image.unmount());
        EXPECT_FALSE(image.imageContains(marker)) << method;
    }
}

TEST(FreeSpaceWipe, StopDuringTheFillStillRemovesTheFolder) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 64 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    ShredCall call;
    call.onProgress = [](ShredCall&, size_t n) {
        if (n == 5) fnShredderStop(-1);
    };
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DEFAULT, 1, 1), SHRED_STOPPED);
    EXPECT_FALSE(exists(image.mountPoint() + "/~SUMER.TMP"));
    EXPECT_TRUE(anyCaptionContains(call, "Beseitige temporäre Dateien Laufwerk"));
}

TEST(FreeSpaceWipe, AFolderThatCannotBeMadeIsAFailure) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    // A file of the user's that happens to carry the folder's name is neither removed nor used.
    const std::string squatter = image.mountPoint() + "/~SUMER.TMP";
    ASSERT_TRUE(vxtest::writeSynced(squatter, "mine"));
    ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DEFAULT, 1, 1), SHRED_FAILED);
    ASSERT_FALSE(call.errors.empty());
    EXPECT_EQ(call.errors.back().kind, 1);
    EXPECT_NE(call.errors.back().text.find("~SUMER.TMP"), std::string::npos);
    EXPECT_EQ(vxtest::readFile(squatter), "mine");
}

// An ordinary user cannot write into the blocks ext4 keeps for root: the wipe fills what it can
// and then says how much stayed unwritten instead of calling itself complete.
TEST(FreeSpaceWipe, AnOrdinaryUserIsToldWhatTheRootReserveKeeps) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(chmod(image.mountPoint().c_str(), 0777), 0);
    // The user must be able to reach the mount point through the sandbox's private folders.
    ASSERT_TRUE(vxtest::letOthersReach(image.mountPoint()));
    // A folder the user may not look into names no volume: the wipe must not take another one.
    const std::string hidden = image.mountPoint() + "/private";
    ASSERT_EQ(mkdir(hidden.c_str(), 0700), 0);
    const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
        ShredCall call;
        const int32_t r = call.run(image.mountPoint(), SHRED_METHOD_RANDOM, 1, 1);
        ShredCall blocked;
        const int32_t b = blocked.run(hidden + "/inner/folder", SHRED_METHOD_RANDOM, 1, 1);
        std::string report = std::to_string(r) + "\n" + std::to_string(b) + " " +
                             (blocked.errors.empty() ? "" : blocked.errors[0].text) + "\n";
        return report + call.errorLines();
    });
    const std::string& report = run.output;
    ASSERT_TRUE(run.ran) << report;
    EXPECT_EQ(report.substr(0, report.find('\n')), std::to_string(SHRED_FAILED)) << report;
    EXPECT_NE(report.find("\n-1 Der Pfad " + hidden + "/inner/folder ist nicht zugänglich"),
              std::string::npos)
        << report;
    // The reserve has a code of its own, so the caller can offer the administrator's repeat.
    EXPECT_NE(report.find("1 " + std::to_string(SHRED_RESERVED_FOR_ADMIN) + " Laufwerk " +
                          image.mountPoint() + "/: "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Bytes des Freispeichers sind dem Administrator vorbehalten"),
              std::string::npos)
        << report;
    EXPECT_FALSE(exists(image.mountPoint() + "/~SUMER.TMP"));
}

TEST(FreeSpaceWipe, TheFolderGoesWhereTheCallerMayWriteOnTheVolume) {
    const auto& box = vxtest::Sandbox::current();
    struct stat home {}, tmp {};
    ASSERT_EQ(stat(box.home().c_str(), &home), 0);
    ASSERT_EQ(stat(box.tmpDir().c_str(), &tmp), 0);
    vx::platform::Volume volume;
    // The mount point first; where it cannot be used, the home folder, then the temp folder, as
    // long as they lie on the volume.
    volume.mountPoint = box.makeDir("volume-root") + "/";
    volume.mountDevice = home.st_dev;
    EXPECT_EQ(vx::wipe::FreeSpaceTempFolder(volume), volume.mountPoint + "~SUMER.TMP");
    volume.mountPoint = "/no/such/mount/";
    EXPECT_EQ(vx::wipe::FreeSpaceTempFolder(volume), box.home() + "/~SUMER.TMP");
    volume.mountDevice = makedev(4095, 4095);  // a volume none of them lies on
    EXPECT_EQ(vx::wipe::FreeSpaceTempFolder(volume), "");
}

TEST(FreeSpaceWipe, PathsOffALocalVolumeAreRefused) {
    for (const std::string path : {"relative/folder", "\\\\server\\share\\x", ""}) {
        ShredCall call;
        const int32_t r = call.run(path, SHRED_METHOD_DEFAULT, 1, 1);
        if (path.empty())
            EXPECT_EQ(r, SHRED_FAILED);
        else
            EXPECT_EQ(r, SHRED_NO_LOCAL_VOLUME) << path;
        EXPECT_TRUE(call.progress.empty());
    }
}

TEST(FreeSpaceWipe, RunsTheRecordPhaseOnNtfsAndLeavesNoDeletedData) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    VolumeImage image(ImageFs::Ntfs, 48 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = vxtest::uniqueMarker();
    plantDeletedMarkers(image.mountPoint(), marker);
    // Many small files: more file records than the fillers take for themselves.
    const std::string small = image.mountPoint() + "/small";
    ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
    for (int i = 0; i < 800; ++i)
        ASSERT_TRUE(vxtest::writeSynced(small + "/" + std::to_string(i), vxtest::markerContent(marker, 300)));
    sync();
    for (int i = 0; i < 800; ++i) ASSERT_EQ(unlink((small + "/" + std::to_string(i)).c_str()), 0);
    sync();

    ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_RANDOM, 1, 1), SHRED_OK);
    EXPECT_TRUE(anyCaptionContains(call, "Bereinige Dateisystemstruktur(MFT) Laufwerk"));
    EXPECT_FALSE(exists(image.mountPoint() + "/~SUMER.TMP"));
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

}  // namespace

namespace {

// An ext4 volume made for one test on a loop device. With `backingBytes` its image lies on a
// tmpfs of that size, smaller than the volume: once the tmpfs is full, every write into a block
// the image does not hold yet ends in an I/O error, as on a failing disk. Everything is taken
// down again.
struct Ext4Volume {
    std::string backing, image, loop, mountPoint, why;
    Ext4Volume(uint64_t bytes, const std::vector<std::string>& mkfsOptions, uint64_t backingBytes = 0) {
        const auto& box = vxtest::Sandbox::current();
        static int serial = 0;
        const std::string name = "vxfill" + std::to_string(serial++);
        std::string folder = box.tmpDir();
        if (backingBytes != 0) {
            backing = box.makeDir(name + "-backing");
            const std::string size = "size=" + std::to_string(backingBytes);
            if (::mount("vxtest", backing.c_str(), "tmpfs", 0, size.c_str()) != 0) {
                backing.clear();
                fail("cannot mount tmpfs");
                return;
            }
            folder = backing;
        }
        image = folder + "/" + name + ".img";
        mountPoint = box.makeDir(name);
        const int fd = open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes)) == 0;
        if (fd >= 0) close(fd);
        if (!sized) { fail("cannot make the image"); return; }
        auto attach = vxtest::runCommand({"losetup", "--find", "--show", image});
        if (attach.exitCode != 0) { fail("losetup: " + attach.output); return; }
        loop = attach.output.substr(0, attach.output.find('\n'));
        std::vector<std::string> mkfs{"mkfs.ext4", "-q", "-F"};
        mkfs.insert(mkfs.end(), mkfsOptions.begin(), mkfsOptions.end());
        mkfs.push_back(loop);
        if (auto r = vxtest::runCommand(mkfs); r.exitCode != 0) { fail("mkfs: " + r.output); return; }
        if (auto r = vxtest::runCommand({"mount", "-o", "errors=continue", loop, mountPoint});
            r.exitCode != 0)
            fail("mount: " + r.output);
    }
    ~Ext4Volume() {
        vxtest::runCommand({"umount", mountPoint});
        if (!loop.empty()) vxtest::runCommand({"losetup", "-d", loop});
        unlink(image.c_str());
        if (!backing.empty()) umount2(backing.c_str(), 0);
    }
    void fail(const std::string& what) { why = what; }
    bool ok() const { return why.empty(); }
};

bool reportsFailure(const ShredCall& call, const std::string& part) {
    for (const auto& e : call.errors)
        if (e.kind == 1 && e.text.find(part) != std::string::npos) return true;
    return false;
}

// A disk that answers with I/O errors is not full: the wipe fails instead of calling itself done,
// and its fillers still go.
TEST(FreeSpaceWipe, AnIoErrorIsAFailureNotAFullVolume) {
    VX_SKIP_UNLESS_MOUNT();
    // Without a journal a failed metadata write does not turn the volume read-only at once.
    Ext4Volume volume(64 << 20, {"-b", "4096", "-O", "^has_journal"}, /*backingBytes=*/24 << 20);
    if (!volume.ok()) GTEST_SKIP() << volume.why;
    ShredCall call;
    EXPECT_EQ(call.run(volume.mountPoint, SHRED_METHOD_RANDOM, 1, 1), SHRED_FAILED);
    std::string errors;
    for (const auto& e : call.errors) errors += e.text + "\n";
    EXPECT_TRUE(reportsFailure(call, "Schreibfehler")) << errors;
    EXPECT_FALSE(exists(volume.mountPoint + "/~SUMER.TMP"));
}

// A volume that runs out of file names before it runs out of clusters keeps free space nobody
// overwrote: that is said, and the wipe is not complete.
TEST(FreeSpaceWipe, FreeSpaceLeftWhenNoMoreFilesFitIsAFailure) {
    VX_SKIP_UNLESS_MOUNT();
    Ext4Volume volume(64 << 20, {"-b", "4096", "-N", "64"});
    if (!volume.ok()) GTEST_SKIP() << volume.why;
    // Take the inodes that are left, but hardly any clusters.
    for (int i = 0;; ++i) {
        const std::string path = volume.mountPoint + "/empty" + std::to_string(i);
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) break;
        close(fd);
        if (i > 100000) FAIL() << "inodes never ran out";
    }
    unlink((volume.mountPoint + "/empty0").c_str());  // room for the folder
    unlink((volume.mountPoint + "/empty1").c_str());  // and a few fillers
    unlink((volume.mountPoint + "/empty2").c_str());
    unlink((volume.mountPoint + "/empty3").c_str());
    ShredCall call;
    EXPECT_EQ(call.run(volume.mountPoint, SHRED_METHOD_RANDOM, 1, 1), SHRED_FAILED);
    EXPECT_TRUE(reportsFailure(call, "Bytes des Freispeichers konnten nicht überschrieben werden"));
    EXPECT_FALSE(exists(volume.mountPoint + "/~SUMER.TMP"));
}

}  // namespace

namespace {

std::string g_fillFolder, g_fillMoved, g_elsewhere;

// The folder of the fillers is moved away during the fill and a link to a folder on another
// volume takes its name: the fillers must stay on their volume and still be removed.
TEST(FreeSpaceWipe, AFolderSwappedForALinkKeepsTheFillersOnTheVolume) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 32 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    g_elsewhere = vxtest::Sandbox::current().makeDir("other-volume");
    if (mount("vxtest", g_elsewhere.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here";
    g_fillFolder = image.mountPoint() + "/~SUMER.TMP";
    g_fillMoved = image.mountPoint() + "/moved";
    ShredCall call;
    call.onProgress = [](ShredCall&, size_t n) {
        if (n != 3) return;
        ASSERT_EQ(rename(g_fillFolder.c_str(), g_fillMoved.c_str()), 0);
        ASSERT_EQ(symlink(g_elsewhere.c_str(), g_fillFolder.c_str()), 0);
    };
    call.run(image.mountPoint(), SHRED_METHOD_RANDOM, 1, 1);
    std::vector<std::string> left;
    for (const std::string& folder : {g_elsewhere, g_fillMoved})
        for (const auto& name : vx::wipe::FolderEntryNames(folder)) left.push_back(folder + "/" + name);
    umount2(g_elsewhere.c_str(), 0);
    EXPECT_TRUE(left.empty()) << left.front();
    // The name that is not the folder any more is said, not passed over.
    EXPECT_TRUE(reportsFailure(call, "~SUMER.TMP"));
}

}  // namespace
