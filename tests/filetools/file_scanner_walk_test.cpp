// Where the walk goes: links, mounts inside the tree, drives, deep paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "filetools/file_scanner.h"
#include "platform/volumes.h"
#include "tests/filetools/scan_support.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;
using vxtest::ScanLog;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

ScanLog scanFolder(const std::string& dir, TFileAttributes rule,
                   TScanStrategy strategy = ssSpecifiedDir) {
    TBaseScanner scanner;
    ScanLog log;
    vxtest::Attach(scanner, log);
    scanner.SetScanStrategy(strategy);
    scanner.SetDirectory(q(dir));
    scanner.SetAttributes(rule);
    EXPECT_TRUE(vxtest::RunScan(scanner));
    EXPECT_FALSE(scanner.ScanFailed()) << scanner.ScanError().toStdString();
    return log;
}

std::set<QString> nameSet(const ScanLog& log) {
    auto names = log.names();
    return {names.begin(), names.end()};
}

}  // namespace

TEST(ScannerWalk, LinksAreReportedAsThemselvesAndNeverFollowed) {
    const auto& box = vxtest::Sandbox::current();
    const std::string root = box.makeDir("links"), outside = box.makeDir("outside");
    box.writeFile(root + "/real.txt", "r");
    box.writeFile(outside + "/secret.txt", "s");
    ASSERT_EQ(symlink(root.c_str(), (root + "/loop").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (root + "/out").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (root + "/file-link").c_str()), 0);

    ScanLog log = scanFolder(root, {tfaAnyFile, tfaDirectory});
    EXPECT_EQ(nameSet(log), (std::set<QString>{"real.txt", "loop", "out", "file-link"}));
    EXPECT_EQ(log.announced, std::vector<QString>{q(root)});
    for (const char* link : {"loop", "out", "file-link"}) {
        EXPECT_TRUE(log.find(link)->attr & 0x400) << link;
        EXPECT_FALSE(log.find(link)->attr & 0x10) << link;
    }

    // A folder named through a link at its end is not walked either.
    log = scanFolder(root + "/out", {tfaAnyFile});
    EXPECT_TRUE(log.found.empty());
    EXPECT_EQ(log.announced, std::vector<QString>{q(root + "/out")});
}

TEST(ScannerWalk, PathsBeyondThePathLimitAreWalked) {
    const auto& box = vxtest::Sandbox::current();
    const std::string root = box.makeDir("deep");
    const std::string part(200, 'd');
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < 25; ++level) {
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
        int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    int file = openat(fd, "ganz-unten.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    ScanLog log = scanFolder(root, {tfaAnyFile});
    ASSERT_EQ(log.found.size(), 1u);
    EXPECT_EQ(log.found[0].name, QStringLiteral("ganz-unten.txt"));
    EXPECT_GT(log.found[0].path.size(), 4096);
    EXPECT_EQ(log.announced.size(), 26u);
}

TEST(ScannerWalk, FoldersWhoseNamesAreNotUtf8AreEntered) {
    const auto& box = vxtest::Sandbox::current();
    const std::string root = box.makeDir("bytes");
    box.writeFile(root + "/ordner-\xff\xfe/drin.txt", "d");
    ScanLog log = scanFolder(root, {tfaAnyFile});
    EXPECT_EQ(log.names(), std::vector<QString>{QStringLiteral("drin.txt")});
    EXPECT_EQ(log.announced.size(), 2u);
}

TEST(ScannerWalk, AVolumeMountedInsideTheTreeIsNotEntered) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const auto& box = vxtest::Sandbox::current();
    box.writeFile(image.mountPoint() + "/inner.txt", "inner");
    const std::string parent = image.mountPoint().substr(0, image.mountPoint().rfind('/'));
    box.writeFile(parent + "/beside.txt", "b");

    ScanLog log = scanFolder(parent, {tfaAnyFile, tfaDirectory});
    const auto names = nameSet(log);
    EXPECT_TRUE(names.count("beside.txt"));
    EXPECT_FALSE(names.count("inner.txt"));
    EXPECT_FALSE(names.count("lost+found"));
    EXPECT_FALSE(names.count("mnt"));
    EXPECT_EQ(log.announced, std::vector<QString>{q(parent)});
}

TEST(ScannerWalk, SpecifiedDiskWalksTheWholeDriveOfTheDirectory) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const auto& box = vxtest::Sandbox::current();
    box.writeFile(image.mountPoint() + "/top.txt", "t");
    box.writeFile(image.mountPoint() + "/x/y/inside.txt", "i");

    ScanLog log = scanFolder(image.mountPoint() + "/x/y", {tfaAnyFile}, ssSpecifiedDisk);
    ASSERT_FALSE(log.announced.empty());
    EXPECT_EQ(log.announced.front(), q(image.mountPoint()));
    ASSERT_TRUE(log.find("top.txt"));
    EXPECT_EQ(log.find("top.txt")->path, q(image.mountPoint()));
    ASSERT_TRUE(log.find("inside.txt"));
    EXPECT_EQ(log.find("inside.txt")->path, q(image.mountPoint() + "/x/y"));
}

TEST(ScannerWalk, GlobalWalksTheDrivesOfTheChosenKindsInMountOrder) {
    std::set<QString> ramDrives;
    for (const auto& volume : vx::platform::listVolumes()) {
        std::string folder = volume.mountPoint;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (volume.kind == vx::platform::DriveKind::Ram) ramDrives.insert(q(folder));
    }
    if (ramDrives.empty()) GTEST_SKIP() << "no tmpfs drive here";

    vxtest::EnsureQtApp();
    TBaseScanner scanner;
    ScanLog log;
    vxtest::Attach(scanner, log);
    scanner.SetScanStrategy(ssGlobal);
    scanner.SetScanDrives({sdRAM});
    scanner.SetAttributes({tfaAnyFile});
    scanner.Scan();
    // Stopped before the first entry: every drive is announced once and nothing is walked.
    scanner.Stop();
    ASSERT_TRUE(vxtest::PumpUntilDone(scanner));
    EXPECT_TRUE(log.found.empty());
    ASSERT_FALSE(log.announced.empty());
    EXPECT_TRUE(std::is_sorted(log.announced.begin(), log.announced.end()));
    for (const QString& drive : log.announced)
        EXPECT_TRUE(ramDrives.count(drive)) << drive.toStdString();
    EXPECT_EQ(std::count(log.announced.begin(), log.announced.end(), QStringLiteral("/")), 0);
}
