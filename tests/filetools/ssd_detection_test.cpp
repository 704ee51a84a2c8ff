// Whether a drive is an SSD, on made-up sysfs trees that stand behind the test's own drive, and
// the cache that keeps the answers per device of the mount.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "filetools/ssd_detection.h"
#include "platform/volumes.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::filetools;

namespace {

// A sysfs tree in which the block device `id` ("major:minor") is the folder `target` below
// block/; `files` are written relative to the tree.
class FakeSysfs {
public:
    FakeSysfs() : root_(vxtest::Sandbox::current().makeDir("sys" + std::to_string(++count_))) {
        mkdir((root_ + "/dev").c_str(), 0755);
        mkdir((root_ + "/dev/block").c_str(), 0755);
        mkdir((root_ + "/block").c_str(), 0755);
    }
    void file(const std::string& rel, const std::string& text) {
        vxtest::Sandbox::current().writeFile(root_ + "/block/" + rel, text + "\n");
    }
    void dir(const std::string& rel) {
        std::string p = root_ + "/block";
        size_t start = 0;
        while (start < rel.size()) {
            size_t end = rel.find('/', start);
            if (end == std::string::npos) end = rel.size();
            p += "/" + rel.substr(start, end - start);
            mkdir(p.c_str(), 0755);
            start = end + 1;
        }
    }
    void link(const std::string& target, const std::string& rel) {
        ASSERT_EQ(symlink(target.c_str(), (root_ + "/" + rel).c_str()), 0) << rel;
    }
    void device(const std::string& id, const std::string& target) {
        link("../../block/" + target, "dev/block/" + id);
    }
    const std::string& root() const { return root_; }

private:
    static inline int count_ = 0;
    std::string root_;
};

std::string deviceId(const std::string& path) {
    vx::platform::Volume v;
    if (!vx::platform::volumeOfPath(path, v) || v.major == 0) return {};
    return std::to_string(v.major) + ":" + std::to_string(v.minor);
}

}  // namespace

TEST(SSDDetection, LeafDevicesBehindTheDriveDecide) {
    const std::string drive = vxtest::Sandbox::current().tmpDir();
    const std::string id = deviceId(drive);
    if (id.empty()) GTEST_SKIP() << "the test's folder lies on no block device";
    const QString root = QString::fromStdString(drive);

    struct Case {
        const char* what;
        std::function<void(FakeSysfs&)> build;
        bool answered, ssd;
    } cases[] = {
        {"partition of a non-rotating disk",
         [&](FakeSysfs& s) {
             s.dir("sda/sda2");
             s.file("sda/queue/rotational", "0");
             s.file("sda/sda2/partition", "2");
             s.device(id, "sda/sda2");
         },
         true, true},
        {"NVMe",
         [&](FakeSysfs& s) {
             s.dir("nvme0n1/nvme0n1p1");
             s.file("nvme0n1/queue/rotational", "0");
             s.file("nvme0n1/nvme0n1p1/partition", "1");
             s.device(id, "nvme0n1/nvme0n1p1");
         },
         true, true},
        {"device mapper over a rotating slave",
         [&](FakeSysfs& s) {
             s.file("sda/queue/rotational", "0");
             s.file("sdb/queue/rotational", "1");
             s.dir("dm-0/slaves");
             s.file("dm-0/queue/rotational", "0");  // the mapper says 0 whatever lies below
             s.link("../../sda", "block/dm-0/slaves/sda");
             s.link("../../sdb", "block/dm-0/slaves/sdb");
             s.device(id, "dm-0");
         },
         true, false},
        {"rotating disk",
         [&](FakeSysfs& s) {
             s.file("sdc/queue/rotational", "1");
             s.device(id, "sdc");
         },
         true, false},
        {"virtio disk saying rotational",
         [&](FakeSysfs& s) {
             s.file("vda/queue/rotational", "1");
             s.device(id, "vda");
         },
         false, false},
        {"hypervisor's SCSI disk model",
         [&](FakeSysfs& s) {
             s.file("sdd/queue/rotational", "1");
             s.file("sdd/device/vendor", "QEMU    ");
             s.file("sdd/device/model", "QEMU HARDDISK   ");
             s.device(id, "sdd");
         },
         false, false},
    };
    for (const Case& c : cases) {
        FakeSysfs sys;
        c.build(sys);
        vxtest::ScopedEnv env("VELLUMTREX_SYSFS_ROOT", sys.root());
        bool ssd = !c.ssd;
        EXPECT_EQ(QueryDriveSSD(root, ssd), c.answered) << c.what;
        EXPECT_EQ(ssd, c.ssd) << c.what;
    }
}

TEST(SSDDetection, AnUnknownAnswerIsNotKeptAndAskedAgain) {
    const std::string drive = vxtest::Sandbox::current().tmpDir();
    const std::string id = deviceId(drive);
    if (id.empty()) GTEST_SKIP() << "the test's folder lies on no block device";
    FakeSysfs sys;
    sys.file("vda/queue/rotational", "1");
    sys.device(id, "vda");
    vxtest::ScopedEnv env("VELLUMTREX_SYSFS_ROOT", sys.root());

    TSSDDriveCache cache;
    const QString root = QString::fromStdString(drive);
    EXPECT_FALSE(cache.IsDriveSSD(root));
    EXPECT_EQ(cache.Count(), 0u);
    // The host now says the disk does not rotate: asked anew, then kept.
    sys.file("vda/queue/rotational", "0");
    EXPECT_TRUE(cache.IsDriveSSD(root));
    EXPECT_EQ(cache.Count(), 1u);
    sys.file("vda/queue/rotational", "1");
    EXPECT_TRUE(cache.IsDriveSSD(root));
}

TEST(SSDDetection, TheCacheKeepsOneAnswerPerDeviceOfTheMount) {
    int queries = 0;
    dev_t mounted = 1;
    TSSDDriveCache cache(
        [&](const QString& drive, bool& ssd) {
            ++queries;
            EXPECT_EQ(drive, "/mnt/stick/");
            ssd = mounted == 1;
            return true;
        },
        [&](const QString&, std::string& mountPoint, dev_t& device) {
            mountPoint = "/mnt/stick/";
            device = mounted;
            return true;
        });
    EXPECT_TRUE(cache.IsDriveSSD("/mnt/stick/a/b.txt"));
    EXPECT_TRUE(cache.IsDriveSSD("/mnt/stick/"));
    EXPECT_EQ(queries, 1);
    // Another medium at the same mount point.
    mounted = 2;
    EXPECT_FALSE(cache.IsDriveSSD("/mnt/stick/"));
    EXPECT_EQ(queries, 2);
    mounted = 1;
    EXPECT_TRUE(cache.IsDriveSSD("/mnt/stick/"));
    EXPECT_EQ(queries, 2);
}

TEST(SSDDetection, ALoopVolumeAnswersForTheDriveOfItsImageFile) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 32ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string loopId = deviceId(image.mountPoint());
    const std::string hostId = deviceId(image.image());
    ASSERT_FALSE(loopId.empty());
    if (hostId.empty()) GTEST_SKIP() << "the image file lies on no block device";

    FakeSysfs sys;
    sys.dir("loop9/loop");
    sys.file("loop9/queue/rotational", "1");  // loop devices say nothing about their medium
    sys.file("loop9/loop/backing_file", image.image());
    sys.device(loopId, "loop9");
    sys.file("nvme1n1/queue/rotational", "0");
    sys.device(hostId, "nvme1n1");
    vxtest::ScopedEnv env("VELLUMTREX_SYSFS_ROOT", sys.root());
    bool ssd = false;
    EXPECT_TRUE(QueryDriveSSD(QString::fromStdString(image.mountPoint()), ssd));
    EXPECT_TRUE(ssd);
    sys.file("nvme1n1/queue/rotational", "1");
    EXPECT_TRUE(QueryDriveSSD(QString::fromStdString(image.mountPoint() + "/"), ssd));
    EXPECT_FALSE(ssd);
}
