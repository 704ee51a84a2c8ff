#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/extents.h"
#include "platform/files.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/cluster_tips.h"
#include "wipe/engine.h"
#include "wipe/include/Rirozere.h"
#include "wipe/overwrite_notice.h"

namespace {

using vxtest::ImageFs;
using vxtest::ShredCall;
using vxtest::VolumeImage;

struct PlantedFile {
    std::string path;
    std::string content;
    uint64_t slackOffset = 0;  // byte offset of the slack in the image
    uint64_t slackLength = 0;
    struct stat before {};
};

// Where the last block of the file lies in the image, and how much of it the file leaves unused.
bool locateSlack(const std::string& path, uint64_t unit, PlantedFile& f) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<vx::platform::Extent> extents;
    uint64_t from = 0;
    vx::platform::Extent lastExtent;
    bool found = false;
    for (;;) {
        if (vx::platform::readExtents(fd, from, 64, extents) != vx::platform::ExtentStatus::Ok ||
            extents.empty())
            break;
        lastExtent = extents.back();
        found = true;
        if (lastExtent.last) break;
        from = lastExtent.logical + lastExtent.length;
    }
    close(fd);
    if (!found) return false;
    const uint64_t size = f.content.size();
    const uint64_t tail = size % unit;
    if (tail == 0) return true;  // no slack
    const uint64_t lastBlockLogical = size - tail;
    f.slackOffset = lastExtent.physical + (lastBlockLogical - lastExtent.logical) + tail;
    f.slackLength = unit - tail;
    return true;
}

bool writeAt(const std::string& image, uint64_t offset, const std::string& bytes) {
    int fd = open(image.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
              static_cast<ssize_t>(bytes.size());
    close(fd);
    return ok;
}

std::string readAt(const std::string& image, uint64_t offset, size_t length) {
    std::string out(length, '\0');
    int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    ssize_t n = pread(fd, out.data(), length, static_cast<off_t>(offset));
    close(fd);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Files of the sizes that matter around one allocation unit, each with a remnant planted in its
// slack on the unmounted image; a wipe must replace every remnant and change nothing else.
TEST(ClusterTipWipe, OverwritesTheSlackAndKeepsContentsSizesAndTimes) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 64 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &vfs), 0);
    const uint64_t unit = vfs.f_bsize;

    const std::string tree = image.mountPoint() + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0755), 0);
    std::vector<PlantedFile> files;
    const uint64_t sizes[] = {1, unit - 1, unit, (1 << 20) + 1, unit + 100};
    int n = 0;
    for (uint64_t size : sizes) {
        PlantedFile f;
        f.path = tree + (n % 2 ? "/sub/f" : "/f") + std::to_string(n);
        f.content = vxtest::markerContent("content" + std::to_string(n) + "|", size);
        ASSERT_TRUE(vxtest::writeSynced(f.path, f.content));
        ++n;
        files.push_back(f);
    }
    ASSERT_EQ(chmod(files[4].path.c_str(), 0400), 0);  // read-only: still handled, mode kept
    // A link to a file outside the tree is never followed.
    PlantedFile outside;
    outside.path = image.mountPoint() + "/outside.txt";
    outside.content = "x";
    ASSERT_TRUE(vxtest::writeSynced(outside.path, outside.content));
    ASSERT_EQ(symlink(outside.path.c_str(), (tree + "/link").c_str()), 0);
    sync();
    for (auto& f : files) ASSERT_TRUE(locateSlack(f.path, unit, f)) << f.path;
    ASSERT_TRUE(locateSlack(outside.path, unit, outside));

    const std::string remnant = vxtest::uniqueMarker();
    ASSERT_TRUE(image.unmount());
    for (const auto* f : {&files[0], &files[3], &files[4], &outside}) {
        ASSERT_GE(f->slackLength, remnant.size());
        ASSERT_TRUE(writeAt(image.image(), f->slackOffset, remnant));
    }
    ASSERT_TRUE(writeAt(image.image(), files[1].slackOffset, "Z"));
    ASSERT_TRUE(image.mount()) << image.error();
    for (auto& f : files) ASSERT_EQ(lstat(f.path.c_str(), &f.before), 0);
    ASSERT_EQ(lstat(outside.path.c_str(), &outside.before), 0);

    ShredCall call;
    EXPECT_EQ(call.run(tree, SHRED_METHOD_VSITR, 1, 0, /*clusterTips=*/1), SHRED_OK);

    // Each file is announced once, as a notice, before it is opened.
    for (const auto& f : files) {
        int notices = 0;
        for (const auto& e : call.errors)
            if (e.text == f.path && e.kind == 0 && e.code == 0) ++notices;
        EXPECT_EQ(notices, 1) << f.path;
    }
    for (const auto& e : call.errors) EXPECT_EQ(e.kind, 0) << e.text;
    EXPECT_EQ(call.progress.back().percent, 100u);

    for (const auto& f : files) {
        struct stat after {};
        ASSERT_EQ(lstat(f.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, f.before.st_size) << f.path;
        EXPECT_TRUE(sameTime(after.st_mtim, f.before.st_mtim)) << f.path;
        EXPECT_TRUE(sameTime(after.st_atim, f.before.st_atim)) << f.path;
        EXPECT_EQ(after.st_mode, f.before.st_mode) << f.path;
        EXPECT_EQ(vxtest::readFile(f.path), f.content) << f.path;
    }
    struct stat outsideAfter {};
    ASSERT_EQ(lstat(outside.path.c_str(), &outsideAfter), 0);
    EXPECT_TRUE(sameTime(outsideAfter.st_ctim, outside.before.st_ctim));

    ASSERT_TRUE(image.unmount());
    EXPECT_TRUE(image.imageContains(remnant));  // only in the untouched outside file
    EXPECT_EQ(readAt(image.image(), outside.slackOffset, remnant.size()), remnant);
    for (const auto& f : files) {
        const std::string slack = readAt(image.image(), f.slackOffset, f.slackLength);
        ASSERT_EQ(slack.size(), f.slackLength);
        // VSITR ends with 0xAA; the kernel may zero the tail again when the file is cut back.
        for (char c : slack)
            ASSERT_TRUE(c == '\xAA' || c == '\0') << f.path << " holds " << int(c);
    }
}

TEST(ClusterTipWipe, ReportsProtectedFilesAndKeepsTheWorstOutcome) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string tree = image.mountPoint() + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/b").c_str(), 0755), 0);
    const std::string locked = tree + "/a/locked.txt";
    ASSERT_TRUE(vxtest::writeSynced(locked, "locked"));
    ASSERT_TRUE(vxtest::writeSynced(tree + "/b/fine.txt", "fine"));
    int fd = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ASSERT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    flags |= FS_IMMUTABLE_FL;
    const bool immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    if (!immutable) GTEST_SKIP() << "cannot set the immutable flag here";
    struct stat before {};
    ASSERT_EQ(stat(locked.c_str(), &before), 0);

    ShredCall call;
    // The good subfolder "b" comes after "a": it must not turn the failure into success.
    EXPECT_EQ(call.run(tree, SHRED_METHOD_DEFAULT, 1, 0, 1), SHRED_FAILED);
    bool reported = false, fineAnnounced = false;
    for (const auto& e : call.errors) {
        if (e.text == locked) {
            EXPECT_EQ(e.kind, 1);
            EXPECT_EQ(e.code, SHRED_FILE_PROTECTED);
            reported = true;
        }
        if (e.text == tree + "/b/fine.txt" && e.kind == 0) fineAnnounced = true;
    }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(fineAnnounced);
    struct stat after {};
    ASSERT_EQ(stat(locked.c_str(), &after), 0);
    EXPECT_TRUE(sameTime(after.st_ctim, before.st_ctim));

    fd = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
}

TEST(ClusterTipWipe, MissingPathsFilesAndSparseFiles) {
    const auto& box = vxtest::Sandbox::current();
    ShredCall missing;
    EXPECT_EQ(missing.run(box.tmpDir() + "/nothing/here", SHRED_METHOD_DEFAULT, 1, 0, 1),
              SHRED_PATH_MISSING);
    EXPECT_TRUE(missing.progress.empty());
    EXPECT_TRUE(missing.errors.empty());

    // A file as the path: nothing below it to walk, nothing touched.
    const std::string file = box.writeFile("single.txt", "single");
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ShredCall single;
    EXPECT_EQ(single.run(file, SHRED_METHOD_DEFAULT, 1, 0, 1), SHRED_OK);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_TRUE(sameTime(after.st_ctim, before.st_ctim));

    // A sparse file is left alone without a report.
    const std::string folder = box.makeDir("sparse");
    const std::string sparse = folder + "/holes.bin";
    int fd = open(sparse.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "end", 3, 8 << 20), 3);
    close(fd);
    vx::platform::FileAttributes attributes;
    ASSERT_TRUE(vx::platform::readFileAttributes(sparse, attributes));
    if (!attributes.sparse) GTEST_SKIP() << "the temp folder's file system keeps no holes";
    ASSERT_EQ(stat(sparse.c_str(), &before), 0);
    ShredCall walk;
    EXPECT_EQ(walk.run(folder, SHRED_METHOD_DEFAULT, 1, 0, 1), SHRED_OK);
    // (A solid-state drive under the temp folder adds its one drive notice.)
    for (const auto& e : walk.errors) EXPECT_EQ(e.text.find(sparse), std::string::npos) << e.text;
    ASSERT_EQ(stat(sparse.c_str(), &after), 0);
    EXPECT_TRUE(sameTime(after.st_ctim, before.st_ctim));
}

TEST(ClusterTipWipe, SystemFilesCountAsProtected) {
    vx::platform::FileAttributes a;
    a.regular = true;
    a.owner = 0;
    EXPECT_TRUE(vx::wipe::IsSystemProtectedFile("/usr/bin/true", a, 0));
    EXPECT_TRUE(vx::wipe::IsSystemProtectedFile("/etc/hostname", a, 0));
    a.owner = 4242;
    EXPECT_FALSE(vx::wipe::IsSystemProtectedFile("/usr/bin/true", a, 0));
    a.immutable = true;
    EXPECT_TRUE(vx::wipe::IsSystemProtectedFile(vxtest::Sandbox::current().tmpDir(), a, 0));
}

}  // namespace

namespace {

// A small tree on an ext4 image with a file outside it that the walk must never reach.
struct TipTree {
    VolumeImage image{ImageFs::Ext4, 16 << 20};
    std::string tree, outside;
    bool prepare() {
        if (!image.ok()) return false;
        tree = image.mountPoint() + "/tree";
        outside = image.mountPoint() + "/outside";
        return mkdir(tree.c_str(), 0755) == 0 && mkdir(outside.c_str(), 0755) == 0 &&
               vxtest::writeSynced(outside + "/f2", "outside, with a tip") &&
               vxtest::writeSynced(outside + "/kept", "kept");
    }
    struct stat statOf(const std::string& path) const {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st;
    }
};

bool untouched(const struct stat& before, const struct stat& after) {
    return before.st_ino == after.st_ino && sameTime(before.st_ctim, after.st_ctim);
}

std::string swapFolder, swapMoved, swapTarget;
bool swapDone = false;

void swapOnFirstNotice(const char16_t* name, uint64_t, uint64_t, uint32_t, intptr_t, intptr_t) {
    // After the first file of the folder was handled, the folder is moved away and a link to
    // another folder takes its name.
    if (swapDone || vx::platform::utf16ToUtf8(name) != swapFolder + "/f1") return;
    swapDone = true;
    ASSERT_EQ(rename(swapFolder.c_str(), swapMoved.c_str()), 0);
    ASSERT_EQ(symlink(swapTarget.c_str(), swapFolder.c_str()), 0);
}

TEST(ClusterTipWipe, AFolderSwappedForALinkMidWayDoesNotLeadTheWalkElsewhere) {
    VX_SKIP_UNLESS_MOUNT();
    TipTree t;
    ASSERT_TRUE(t.prepare()) << t.image.error();
    swapFolder = t.tree + "/a";
    swapMoved = t.tree + "/moved";
    swapTarget = t.outside;
    swapDone = false;
    ASSERT_EQ(mkdir(swapFolder.c_str(), 0755), 0);
    ASSERT_TRUE(vxtest::writeSynced(swapFolder + "/f1", "first"));
    ASSERT_TRUE(vxtest::writeSynced(swapFolder + "/f2", "second"));
    const struct stat before = t.statOf(t.outside + "/f2");

    vx::wipe::CVXShredder engine(false, false);
    ASSERT_EQ(engine.InitEngine(), 0);
    engine.SetCallbacks(&swapOnFirstNotice, nullptr, 0, 0);
    EXPECT_EQ(vx::wipe::WipeClusterTips(engine, t.tree, SHRED_METHOD_DEFAULT), SHRED_OK);
    ASSERT_TRUE(swapDone);
    EXPECT_TRUE(untouched(before, t.statOf(t.outside + "/f2")));
    EXPECT_EQ(vxtest::readFile(t.outside + "/f2"), "outside, with a tip");
    EXPECT_EQ(vxtest::readFile(swapMoved + "/f2"), "second");
}

// Where rewriting a file's last block does not reach the old one (copy-on-write, solid state), the
// tip wipe says so once, as the free-space wipe does, and still handles every file.
TEST(OverwriteNotice, CopyOnWriteVolumesAreNamedOnce) {
    vx::platform::Volume btrfs;
    btrfs.fsName = "btrfs";
    btrfs.mountPoint = "/mnt/cow/";
    vx::platform::Volume ext4;
    ext4.fsName = "ext4";
    ext4.mountPoint = vxtest::Sandbox::current().tmpDir() + "/nicht/eingehaengt/";
    EXPECT_TRUE(vx::wipe::OverwriteMayMissOldBlocks(btrfs));
    EXPECT_FALSE(vx::wipe::OverwriteMayMissOldBlocks(ext4));

    vx::wipe::CVXShredder engine(false, false);
    ASSERT_EQ(engine.InitEngine(), 0);
    ShredCall call;
    ShredCall::current() = &call;
    engine.SetCallbacks(nullptr, ShredCall::errorCallback, 0, 0);
    vx::wipe::ReportOverwriteMayMissOldBlocks(engine, btrfs, "weiter");
    vx::wipe::ReportOverwriteMayMissOldBlocks(engine, ext4, "weiter");
    ShredCall::current() = nullptr;
    ASSERT_EQ(call.errors.size(), 1u);
    EXPECT_EQ(call.errors[0].kind, 0);
    EXPECT_EQ(call.errors[0].code, 0);
    EXPECT_EQ(call.errors[0].text,
              "Laufwerk /mnt/cow/: Copy-on-Write-Dateisysteme und SSDs legen neu geschriebene Daten "
              "nicht sicher über jeden freien Block; weiter");
}

// A made-up sysfs tells the drive of the image apart: solid state, then rotational.
TEST(ClusterTipWipe, ASolidStateDriveIsNamedOnceAndItsFilesAreStillHandled) {
    VX_SKIP_UNLESS_MOUNT();
    TipTree t;
    ASSERT_TRUE(t.prepare()) << t.image.error();
    ASSERT_TRUE(vxtest::writeSynced(t.tree + "/f1", "first"));
    ASSERT_TRUE(vxtest::writeSynced(t.tree + "/f2", "second"));
    vx::platform::Volume volume;
    ASSERT_TRUE(vx::platform::volumeOfPath(t.image.mountPoint(), volume));
    ASSERT_NE(volume.major, 0u);
    const auto& box = vxtest::Sandbox::current();
    const std::string sys = box.makeDir("sys");
    box.makeDir("sys/dev");
    box.makeDir("sys/dev/block");
    const std::string id = std::to_string(volume.major) + ":" + std::to_string(volume.minor);
    ASSERT_EQ(symlink("../../block/disk", (sys + "/dev/block/" + id).c_str()), 0);
    struct SysfsRoot {
        explicit SysfsRoot(const std::string& root) { setenv("VELLUMTREX_SYSFS_ROOT", root.c_str(), 1); }
        ~SysfsRoot() { unsetenv("VELLUMTREX_SYSFS_ROOT"); }
    } sysfs(sys);
    auto driveNotices = [&](const ShredCall& call) {
        int n = 0;
        for (const auto& e : call.errors) {
            if (e.text.find("Copy-on-Write-Dateisysteme und SSDs") == std::string::npos) continue;
            ++n;
            EXPECT_EQ(e.kind, 0);
            EXPECT_EQ(e.code, 0);
            EXPECT_EQ(e.text.rfind("Laufwerk " + t.image.mountPoint(), 0), 0u) << e.text;
            EXPECT_NE(e.text.find("Cluster-Tips"), std::string::npos) << e.text;
        }
        return n;
    };
    auto announced = [](const ShredCall& call, const std::string& file) {
        int n = 0;
        for (const auto& e : call.errors) n += e.text == file && e.kind == 0 && e.code == 0;
        return n;
    };

    box.writeFile(sys + "/block/disk/queue/rotational", "0\n");
    ShredCall ssd;
    EXPECT_EQ(ssd.run(t.tree, SHRED_METHOD_DEFAULT, 1, 0, 1), SHRED_OK);
    EXPECT_EQ(driveNotices(ssd), 1);
    EXPECT_EQ(announced(ssd, t.tree + "/f1"), 1);
    EXPECT_EQ(announced(ssd, t.tree + "/f2"), 1);
    EXPECT_EQ(vxtest::readFile(t.tree + "/f2"), "second");

    box.writeFile(sys + "/block/disk/queue/rotational", "1\n");
    ShredCall disk;
    EXPECT_EQ(disk.run(t.tree, SHRED_METHOD_DEFAULT, 1, 0, 1), SHRED_OK);
    EXPECT_EQ(driveNotices(disk), 0);
    EXPECT_EQ(announced(disk, t.tree + "/f1"), 1);
}

TEST(ClusterTipWipe, LeavesOtherMountsHardLinkedSystemFilesAndProgramCapabilitiesAlone) {
    VX_SKIP_UNLESS_MOUNT();
    TipTree t;
    ASSERT_TRUE(t.prepare()) << t.image.error();
    ASSERT_TRUE(vxtest::writeSynced(t.tree + "/own", "own file"));
    // A folder of the same volume bound into the tree, and another volume mounted in it.
    const std::string bound = t.tree + "/bound";
    ASSERT_EQ(mkdir(bound.c_str(), 0755), 0);
    ASSERT_EQ(mount(t.outside.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
    const std::string other = t.tree + "/other";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    ASSERT_EQ(mount("vxtest", other.c_str(), "tmpfs", 0, "size=1m"), 0);
    ASSERT_TRUE(vxtest::writeSynced(other + "/on-tmpfs", "elsewhere"));
    // A program file with capabilities: a write would make the kernel drop them.
    const std::string capable = t.tree + "/capable";
    ASSERT_TRUE(vxtest::writeSynced(capable, "program"));
    const struct {
        uint32_t magic = 0x02000001;  // revision 2, effective
        uint32_t data[4] = {1u << 13, 0, 0, 0};  // CAP_NET_RAW permitted
    } caps;
    const bool haveCaps = setxattr(capable.c_str(), "security.capability", &caps, sizeof caps, 0) == 0;
    // A second name of a system-owned file outside the tree.
    ASSERT_EQ(link((t.outside + "/kept").c_str(), (t.tree + "/hardlink").c_str()), 0);
    const struct stat outsideBefore = t.statOf(t.outside + "/f2");
    const struct stat keptBefore = t.statOf(t.outside + "/kept");
    const struct stat tmpfsBefore = t.statOf(other + "/on-tmpfs");

    ShredCall call;
    const int32_t result = call.run(t.tree, SHRED_METHOD_DEFAULT, 1, 0, 1);
    umount2(bound.c_str(), 0);
    umount2(other.c_str(), 0);

    EXPECT_TRUE(untouched(outsideBefore, t.statOf(t.outside + "/f2")));
    EXPECT_TRUE(untouched(keptBefore, t.statOf(t.outside + "/kept")));
    EXPECT_EQ(tmpfsBefore.st_size, 9);
    bool ownAnnounced = false, linkProtected = false;
    for (const auto& e : call.errors) {
        EXPECT_EQ(e.text.find("/bound/"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("/other/"), std::string::npos) << e.text;
        if (e.text == t.tree + "/own" && e.kind == 0) ownAnnounced = true;
        if (e.text == t.tree + "/hardlink" && e.kind == 1 && e.code == SHRED_FILE_PROTECTED)
            linkProtected = true;
    }
    EXPECT_TRUE(ownAnnounced);
    // A root-owned file with another name somewhere else may be a system file: protected.
    EXPECT_TRUE(linkProtected);
    if (haveCaps) {
        EXPECT_GT(getxattr(capable.c_str(), "security.capability", nullptr, 0), 0);
        bool capableProtected = false;
        for (const auto& e : call.errors)
            if (e.text == capable && e.kind == 1 && e.code == SHRED_FILE_PROTECTED) capableProtected = true;
        EXPECT_TRUE(capableProtected);
    }
    EXPECT_EQ(result, SHRED_FAILED);
}

}  // namespace

namespace {

// A folder of the tree the caller may not enter keeps its tips: the walk says so and is not a
// success. Run as an ordinary user (root enters every folder).
TEST(ClusterTipWipe, AsAnOrdinaryUserReportsFoldersItCannotEnterAndKeepsReadOnlyFiles) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    const std::string tree = box.makeDir("user-tree");
    ASSERT_TRUE(vxtest::letOthersReach(tree));
    const std::string own = box.writeFile("user-tree/mine/file.txt", "mine");
    const std::string locked = box.makeDir("user-tree/locked");
    box.writeFile("user-tree/locked/hidden.txt", "hidden");
    ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
    ASSERT_EQ(chown(tree.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((tree + "/mine").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    // The user's own read-only file is handled and stays read-only.
    const std::string readOnly = box.writeFile("user-tree/mine/read-only.txt", "read only");
    ASSERT_EQ(chown(readOnly.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(readOnly.c_str(), 0400), 0);

    const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
        ShredCall call;
        std::string report = std::to_string(call.run(tree, SHRED_METHOD_DEFAULT, 1, 0, 1)) + "\n";
        return report + call.errorLines();
    });
    const std::string& report = run.output;
    ASSERT_TRUE(run.ran) << report;
    EXPECT_EQ(report.substr(0, report.find('\n')), std::to_string(SHRED_FAILED)) << report;
    EXPECT_NE(report.find("1 400 " + locked + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("0 0 " + own + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("0 0 " + readOnly + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("1 400 " + readOnly + "\n"), std::string::npos) << report;
    struct stat st {};
    ASSERT_EQ(stat(readOnly.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    EXPECT_EQ(vxtest::readFile(readOnly), "read only");
}

}  // namespace
