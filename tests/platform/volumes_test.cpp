#include "platform/volumes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using namespace vx::platform;

namespace {

// A made-up sysfs: sda (solid state) with partition sda1, sdb (spinning), nvme0n1 (solid state),
// dm-0 over sda1 and sdb, dm-1 over sda1 only, and a disk that says nothing.
std::string makeSysfs() {
    const auto& box = vxtest::Sandbox::current();
    std::string root = box.makeDir("sys");
    auto dir = [&](const std::string& rel) {
        std::string p = root;
        size_t start = 0;
        while (start < rel.size()) {
            size_t end = rel.find('/', start);
            if (end == std::string::npos) end = rel.size();
            p += "/" + rel.substr(start, end - start);
            mkdir(p.c_str(), 0755);
            start = end + 1;
        }
    };
    auto file = [&](const std::string& rel, const std::string& text) { box.writeFile(root + "/" + rel, text + "\n"); };
    auto link = [&](const std::string& target, const std::string& rel) {
        EXPECT_EQ(symlink(target.c_str(), (root + "/" + rel).c_str()), 0) << rel;
    };
    dir("dev/block");
    dir("block/sda/sda1");
    file("block/sda/queue/rotational", "0");
    file("block/sda/queue/logical_block_size", "4096");
    file("block/sda/sda1/partition", "1");
    dir("block/sdb/queue");
    file("block/sdb/queue/rotational", "1");
    file("block/nvme0n1/queue/rotational", "0");
    dir("block/dm-0/slaves");
    file("block/dm-0/queue/rotational", "0");  // device-mapper says 0 whatever lies below
    link("../../sda/sda1", "block/dm-0/slaves/sda1");
    link("../../sdb", "block/dm-0/slaves/sdb");
    dir("block/dm-1/slaves");
    link("../../sda/sda1", "block/dm-1/slaves/sda1");
    dir("block/mute");
    link("../../block/sda", "dev/block/8:0");
    link("../../block/sda/sda1", "dev/block/8:1");
    link("../../block/sdb", "dev/block/8:16");
    link("../../block/nvme0n1", "dev/block/259:0");
    link("../../block/dm-0", "dev/block/253:0");
    link("../../block/dm-1", "dev/block/253:1");
    link("../../block/mute", "dev/block/8:32");
    return root;
}

}  // namespace

TEST(Volumes, SeekPenaltyWalksPartitionsAndSlavesToEveryLeaf) {
    const std::string sys = makeSysfs();
    struct Case {
        unsigned major, minor;
        int expected;
    } cases[] = {
        {8, 0, 0},    // solid-state disk
        {8, 1, 0},    // its partition answers for the disk
        {8, 16, 1},   // spinning disk
        {259, 0, 0},  // NVMe
        {253, 0, 1},  // one spinning leaf below the mapper is enough
        {253, 1, 0},  // every leaf solid state
        {8, 32, -1},  // a disk without an answer
        {9, 9, -1},   // no such device
    };
    for (const auto& c : cases)
        EXPECT_EQ(seekPenaltyOfDevice(c.major, c.minor, sys), c.expected) << c.major << ":" << c.minor;
    EXPECT_EQ(seekPenalty("/gibt/es/nicht", sys), -1);
}

TEST(Volumes, DriveTableHoldsTheRootAndNoPseudoFileSystems) {
    auto volumes = listVolumes();
    bool haveRoot = false;
    for (const auto& v : volumes) {
        EXPECT_EQ(v.mountPoint.back(), '/');
        EXPECT_NE(v.fsType, "proc");
        EXPECT_NE(v.fsType, "sysfs");
        EXPECT_NE(v.fsType, "cgroup2");
        EXPECT_NE(v.fsType, "devpts");
        if (v.mountPoint == "/") {
            haveRoot = true;
            EXPECT_TRUE(v.system);
            EXPECT_GT(v.clusterSize, 0u);
            EXPECT_GT(v.totalBytes, 0u);
        }
    }
    EXPECT_TRUE(haveRoot);
    Volume tmp;
    ASSERT_TRUE(volumeOfPath(vxtest::Sandbox::current().tmpDir(), tmp));
    EXPECT_FALSE(volumeOfPath(vxtest::Sandbox::current().tmpDir() + "/fehlt", tmp));
}

TEST(Volumes, Ext4ImageIsADriveWithItsFacts) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string root = image.mountPoint() + "/";
    const std::string file = vxtest::Sandbox::current().writeFile(root + "daten/a.txt", "a");

    Volume v;
    ASSERT_TRUE(volumeOfPath(file, v));
    EXPECT_EQ(v.mountPoint, root);
    EXPECT_EQ(v.fileSystemKind, FsExt);
    EXPECT_EQ(v.fsName, "ext4");
    EXPECT_EQ(v.label, "VXTEST");
    EXPECT_FALSE(v.uuid.empty());
    EXPECT_GE(v.clusterSize, 1024u);  // small images get 1 KiB blocks
    EXPECT_EQ(v.major, 7u);  // a loop device
    EXPECT_EQ(v.device.rfind("/dev/loop", 0), 0u);
    EXPECT_GT(v.totalBytes, 40ull << 20);
    EXPECT_GE(v.freeBytes, v.availableBytes);
    EXPECT_FALSE(v.system);
    EXPECT_TRUE(extentsAreDeviceOffsets(v));
    EXPECT_FALSE(isCopyOnWrite(v));
    // A path that does not exist yet belongs to the drive of its nearest folder.
    EXPECT_EQ(driveRootOf(root + "daten/neu/b.txt"), root);

    // A loop device answers the seek-penalty question for the drive of its image file.
    Volume host;
    ASSERT_TRUE(volumeOfPath(image.image(), host));
    EXPECT_EQ(seekPenalty(root), seekPenalty(host.mountPoint));

    // The device opens at the file system's offsets: the ext4 superblock magic at 1080.
    File device;
    uint64_t offset = 0;
    int error = 0;
    ASSERT_TRUE(openVolumeDevice(v, device, offset, &error)) << errorText(error);
    AlignedBuffer head;
    ASSERT_TRUE(head.allocate(4096));
    ASSERT_EQ(pread(device.fd(), head.data(), 4096, static_cast<off_t>(offset)), 4096);
    EXPECT_EQ(head.data()[1080], 0x53);
    EXPECT_EQ(head.data()[1081], 0xEF);
}

TEST(Volumes, NtfsImageMountedByNtfs3gIsNtfs) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 32ull << 20, true, "AKTEN");
    ASSERT_TRUE(image.ok()) << image.error();
    Volume v;
    ASSERT_TRUE(volumeOfPath(image.mountPoint(), v));
    EXPECT_EQ(v.fileSystemKind, FsNtfs);
    EXPECT_EQ(v.label, "AKTEN");
    EXPECT_TRUE(v.device.empty());  // an image file behind FUSE, no block device
    EXPECT_FALSE(extentsAreDeviceOffsets(v));
}

TEST(Volumes, UnmountedPartitionsComeFromTheirSuperblocks) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16ull << 20, /*mount=*/false, "FREI");
    ASSERT_TRUE(image.ok()) << image.error();
    auto attach = vxtest::runCommand({"losetup", "-f", "--show", image.image()});
    if (attach.exitCode != 0) GTEST_SKIP() << "no loop device: " << attach.output;
    std::string device = attach.output.substr(0, attach.output.find('\n'));
    struct Detach {
        std::string device;
        ~Detach() { vxtest::runCommand({"losetup", "-d", device}); }
    } detach{device};

    bool found = false;
    for (const auto& v : listUnmountedPartitions()) {
        if (v.device != device) continue;
        found = true;
        EXPECT_EQ(v.fsName, "ext4");
        EXPECT_EQ(v.label, "FREI");
        EXPECT_EQ(v.fileSystemKind, FsExt);
        EXPECT_EQ(v.totalBytes, 16ull << 20);
        EXPECT_FALSE(v.mounted);
        EXPECT_TRUE(v.mountPoint.empty());
    }
    EXPECT_TRUE(found) << device;
}

// A path below a folder the caller may not enter has no known drive: the folder may be a mount
// point of another volume, so answering with the drive of some ancestor would be a guess.
TEST(Volumes, DriveRootIsUnknownBelowAFolderThatCannotBeEntered) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    chmod(box.root().c_str(), 0755);  // let the other user reach the sandbox's folders
    chmod(box.tmpDir().c_str(), 0755);
    const std::string closed = box.makeDir("verschlossen");
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    const std::string open = box.makeDir("offen");
    const vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&] {
        std::string faults;
        if (!driveRootOf(closed + "/innen/datei.txt").empty()) faults += "guessed a drive;";
        if (driveRootOf(open + "/neu/datei.txt").empty())  // missing is fine
            faults += "a missing path found none;";
        return faults;
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "");
}
