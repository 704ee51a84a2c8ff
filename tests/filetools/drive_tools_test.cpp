// The widget-free helpers of the drives page: the drive list's filters, the TRIM timer's states,
// the mkfs argument vectors, a format of an image through the elevation launcher, the refusal of
// a mounted device, and the DBAN images beside the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "filetools/dban_image.h"
#include "filetools/drive_format.h"
#include "filetools/drive_list.h"
#include "filetools/trim_state.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::filetools;
using vx::platform::DriveKind;
using vx::platform::Volume;

namespace {

Volume mounted(const std::string& point, DriveKind kind, dev_t dev, const std::string& fs,
               bool system = false) {
    Volume v;
    v.mountPoint = point;
    v.kind = kind;
    v.mountDevice = dev;
    v.fsName = fs;
    v.system = system;
    v.mounted = true;
    return v;
}

QStringList roots(const std::vector<TDriveEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.Root + "=" + e.FileSystem;
    return out;
}

}  // namespace

TEST(DriveList, EachTabFiltersTheDriveTable) {
    const auto& box = vxtest::Sandbox::current();
    const std::string a = box.makeDir("a") + "/", b = box.makeDir("b") + "/",
                      c = box.makeDir("c") + "/", d = box.makeDir("d") + "/",
                      e = box.makeDir("e") + "/";
    const std::string file = box.writeFile("bound", "x");
    const std::vector<Volume> table = {
        mounted(a, DriveKind::Fixed, 1, "ext4", true),   // the system's
        mounted(b, DriveKind::Fixed, 2, ""),             // file system unknown
        mounted(c, DriveKind::Network, 3, "nfs4"),
        mounted(d, DriveKind::Ram, 4, "tmpfs"),
        mounted(e, DriveKind::Removable, 2, "ext4"),     // b's volume again
        mounted(file, DriveKind::Fixed, 5, "ext4"),      // a file bound over a file
    };
    Volume part;
    part.device = "/dev/vxsdz1";
    part.fsName = "vfat";
    Volume swap = part;
    swap.device = "/dev/vxsdz2";
    swap.fsName = "swap";
    Volume bare = part;
    bare.device = "/dev/vxsdz3";
    bare.fsName = "";
    const QString qa = QString::fromStdString(a), qb = QString::fromStdString(b);

    EXPECT_EQ(roots(FilterDrives(TDriveTab::Structures, table, {part}, {})),
              QStringList({qa + "=ext4", qb + "=unbekannt"}));
    EXPECT_EQ(roots(FilterDrives(TDriveTab::Partitions, table, {part, swap, bare}, {})),
              QStringList({qb + "=unbekannt", "/dev/vxsdz1=vfat"}));
    EXPECT_EQ(roots(FilterDrives(TDriveTab::SSD, table, {part},
                                 [&](const QString& r) { return r == qa; })),
              QStringList({qa + "=ext4"}));
}

TEST(TrimState, TheTimerAnswerIsOnOffOrTellsNothing) {
    const std::vector<std::pair<const char*, TTrimState>> cases = {
        {"enabled\n", TTrimState::On},         {"enabled-runtime", TTrimState::On},
        {"disabled\n", TTrimState::Off},       {"masked\n", TTrimState::Off},
        {"static\n", TTrimState::Unknown},     {"indirect", TTrimState::Unknown},
        {"", TTrimState::Unknown},             {"Failed to get unit file state", TTrimState::Unknown},
        {"enabledX", TTrimState::Unknown},     {"  enabled\nWarning: unit changed", TTrimState::On},
    };
    for (const auto& [text, state] : cases) EXPECT_EQ(ParseTrimTimerState(text), state) << text;
    EXPECT_EQ(TrimSwitchCommand(true, false).mid(1),
              QStringList({"enable", "--now", "fstrim.timer"}));
    vxtest::ScopedEnv launcher("VELLUMTREX_ELEVATE", "/opt/vx/launcher");
    const QStringList elevated = TrimSwitchCommand(false, true);
    EXPECT_EQ(elevated.first(), "/opt/vx/launcher");
    EXPECT_EQ(elevated.mid(elevated.size() - 3), QStringList({"disable", "--now", "fstrim.timer"}));
}

TEST(DriveFormat, CommandsNameTheVolumeWithoutPromptAndPresetTheTypeItHad) {
    EXPECT_EQ(FormatCommand("/sbin/mkfs.ext4", "ext4", "Daten", "/dev/sdz1"),
              QStringList({"/sbin/mkfs.ext4", "-F", "-t", "ext4", "-L", "Daten", "--", "/dev/sdz1"}));
    EXPECT_EQ(FormatCommand("/sbin/mkfs.vfat", "vfat", "usb stick 2024", "-odd"),
              QStringList({"/sbin/mkfs.vfat", "-I", "-n", "USB STICK 2", "--", "-odd"}));
    EXPECT_EQ(FormatCommand("/sbin/mkfs.ntfs", "ntfs", "", "/dev/sdz2"),
              QStringList({"/sbin/mkfs.ntfs", "-F", "-Q", "--", "/dev/sdz2"}));
    const QStringList installed{"ext4", "ntfs", "vfat"};
    EXPECT_EQ(PresetFormatType("fuseblk", installed), "ntfs");
    EXPECT_EQ(PresetFormatType("msdos", installed), "vfat");
    EXPECT_EQ(PresetFormatType("xfs", installed), "ext4");
    EXPECT_EQ(PresetFormatType("xfs", {"vfat"}), "vfat");
}

TEST(DriveFormat, AnImageIsFormattedThroughTheLauncherAndAMountedOneRefused) {
    if (!vxtest::haveProgram("mkfs.ext4") || !vxtest::haveProgram("blkid"))
        GTEST_SKIP() << "needs mkfs.ext4 and blkid (e2fsprogs, util-linux)";
    const auto& box = vxtest::Sandbox::current();
    const std::string image = box.writeFile("wiped.img", "");
    ASSERT_EQ(truncate(image.c_str(), 8 << 20), 0);
    const std::string record = box.tmpDir() + "/launcher.args";
    const std::string launcher =
        box.writeFile("bin/launcher", "#!/bin/sh\necho \"$@\" > '" + record + "'\nexec \"$@\"\n");
    chmod(launcher.c_str(), 0755);
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", launcher);

    QString output, refusal;
    const int status = RunFormat({true}, "ext4", "VXNEU", QString::fromStdString(image),
                                 [&](const QString& t) { output += t; }, &refusal);
    EXPECT_EQ(status, 0) << output.toStdString() << refusal.toStdString();
    EXPECT_NE(vxtest::readFile(record).find("-F -t ext4 -L VXNEU -- " + image), std::string::npos);
    const auto probe = vxtest::runCommand({"blkid", "-o", "value", "-s", "TYPE", image});
    EXPECT_EQ(probe.output, "ext4\n");

    EXPECT_EQ(RunFormat({false}, "ext4", "", "/nonexistent/vx.img", {}, &refusal), -2);
    EXPECT_FALSE(refusal.isEmpty());

    std::string why;
    if (!vxtest::canMount(&why)) GTEST_SKIP() << "mounting not permitted: " << why;
    vxtest::VolumeImage volume(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(volume.ok()) << volume.error();
    const TFormatTarget target = PrepareFormatTarget(QString::fromStdString(volume.mountPoint() + "/"));
    EXPECT_EQ(target.FsType, "ext4");
    EXPECT_EQ(target.Label, "VXTEST");
    const QString device = ResolveFormatDevice(target);
    ASSERT_FALSE(device.isEmpty());
    EXPECT_TRUE(FormatRefusal(device).contains("eingehängt")) << FormatRefusal(device).toStdString();
    EXPECT_FALSE(FormatRefusal(QString::fromStdString(volume.image())).isEmpty());
    EXPECT_EQ(RunFormat({false}, "ext4", "", device, {}, &refusal), -2);
    EXPECT_FALSE(FormatRefusal("/dev/null").isEmpty());
}

TEST(DbanImage, ImagesBesideTheProgramAreCopiedWhole) {
    const auto& box = vxtest::Sandbox::current();
    const QString program = QString::fromStdString(box.makeDir("prog"));
    EXPECT_TRUE(DbanImagePath(program, true).isEmpty());
    std::string iso(300000, '\0');
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = char(i * 7);
    box.writeFile("prog/DBAN2/dban-2.2.6_i586.iso", iso);
    const QString image = DbanImagePath(program, true);
    ASSERT_FALSE(image.isEmpty());
    EXPECT_TRUE(DbanImagePath(program, false).isEmpty());
    const QString target = QString::fromStdString(box.makeDir("ziel"));
    ASSERT_TRUE(CopyDbanImage(image, target));
    EXPECT_EQ(vxtest::readFile(QDir(target).filePath("dban.iso").toStdString()), iso);
    QString error;
    EXPECT_FALSE(CopyDbanImage(image, target + "/fehlt", &error));
    EXPECT_FALSE(error.isEmpty());
}
