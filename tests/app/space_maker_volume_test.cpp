// The space maker in the main window on a real volume: a timer run with the shipped plug-in for
// temporary files, whose files lie in the listed folder, frees what the home panel announced
// (each file counted once), and nothing of the old data stays on the medium.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include <filesystem>

#include "app/frame/space_maker_timer.h"
#include "app/pages/home_page.h"
#include "base/text_utils.h"
#include "cleaning/plugin_tree.h"
#include "cleaning/plugins_page.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/images.h"
#include "tests/support/scoped_env.h"

namespace {

void writeBytes(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
    ASSERT_EQ(f.write(data.data(), qint64(data.size())), qint64(data.size()));
}

void setTimes(const std::string& path, const QDateTime& atime, const QDateTime& mtime) {
    timespec ts[2] = {{atime.toSecsSinceEpoch(), 0}, {mtime.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

int64_t freeBytes(const std::string& mountPoint) {
    struct statvfs st {};
    if (statvfs(mountPoint.c_str(), &st) != 0) return -1;
    return int64_t(st.f_bfree) * int64_t(st.f_frsize);
}

}  // namespace

TEST_F(FrameTest, ARunWithAShippedPluginFreesWhatTheHomePanelAnnounced) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string listed = image.mountPoint() + "/cache";
    // What "Temporäre Dateien" cleans lies inside the listed folder.
    const std::string temp = listed + "/tmp";
    const std::string marker = "ROOMMAKER-BAR-MARKER-51";
    std::string oldData, youngData;
    for (int i = 0; i < 3000; ++i) oldData += marker;
    for (int i = 0; i < 900; ++i) youngData += "young-bytes-";
    // Old for both: the folder walk lists them, the plug-in must not count them again.
    const std::vector<std::string> oldFiles = {listed + "/a.log", listed + "/deep/b.bin",
                                               temp + "/x.tmp", temp + "/sub/y.tmp"};
    // Read long ago but written yesterday: young for the folder walk and the plug-in alike.
    const std::string writtenLately = temp + "/z.tmp";
    for (const auto& path : oldFiles) writeBytes(path, oldData);
    const std::vector<std::string> youngFiles = {listed + "/young.txt", temp + "/young.tmp",
                                                 temp + "/notes.txt", writtenLately};
    for (const auto& path : youngFiles) writeBytes(path, youngData);
    // Both the folder walk and the plug-in age a file by its newest time on the space maker's
    // clock, three days after today. Young files were used "yesterday" by that clock.
    struct stat made {};
    ASSERT_EQ(stat(listed.c_str(), &made), 0);
    const QDate today = QDateTime::fromSecsSinceEpoch(made.st_ctime).date();
    const QDateTime clock(today.addDays(3), QTime(13, 0));
    const QDateTime monthAgo(today.addDays(-30), QTime(1, 0));
    const QDateTime yesterday(today.addDays(2), QTime(9, 0));
    for (const auto& path : oldFiles) setTimes(path, monthAgo, monthAgo);
    for (const auto& path : youngFiles) setTimes(path, yesterday, yesterday);
    setTimes(writtenLately, monthAgo, yesterday);

    // The shipped plug-ins beside the program; only "Temporäre Dateien" ticked.
    const QString plugins = QFileInfo(programFile).absolutePath() + QStringLiteral("/Plugins/");
    QDir().mkpath(plugins);
    const QDir shipped(qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/resources/Plugins"));
    ASSERT_FALSE(shipped.entryList(QDir::Files).isEmpty()) << "VX_SOURCE_DIR names the sources";
    for (const QString& name : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), plugins + name));
    vxtest::ScopedEnv tmpdir("TMPDIR", temp);

    auto frame = start({QStringLiteral("-HIDE")});
    vx::app::TRoomMakerFrame* maker = frame->RoomMaker();
    ASSERT_NE(maker, nullptr);
    frame->aopPlugins->EnsurePluginsLoaded();
    vx::cleaning::TPluginTree& tree = frame->aopPlugins->Tree();
    int ticked = 0;
    tree.ForEach([&](vx::cleaning::TPluginNode& node) {
        const bool wanted = node.Action() && node.Action()->ActionName == QStringLiteral("Temporäre Dateien");
        ticked += wanted;
        if (node.Action()) tree.SetState(&node, wanted ? vx::cleaning::StateChecked : vx::cleaning::StateUnchecked);
    });
    ASSERT_EQ(ticked, 1);
    frame->Settings().RoomMakerAllSelectedPlugins = true;
    frame->Settings().RoomMakerNoPlugins = false;
    frame->Settings().RoomMakerDaysTillDelete = 2;
    maker->Hooks.Now = [clock] { return clock; };
    maker->Rows() = {{QString::fromStdString(listed), QStringLiteral("normal")}};
    maker->SetRoomMakerMode(1);
    sync();
    const int64_t before = freeBytes(image.mountPoint());

    maker->SetRoomMakerActive(true);
    maker->tmrRoommakerTimer();
    ASSERT_TRUE(waitFor([&] { return logLines(*frame).contains("Platzschaffer Aktionen: Ende"); }, 30000));
    const int64_t expected = int64_t(oldFiles.size() * oldData.size());
    EXPECT_EQ(frame->aopHome->lblRoomMakerSize->text().toStdString(),
              (QStringLiteral("Demnächst: ") + vx::base::FormatByteSize(expected, true)).toStdString());
    EXPECT_TRUE(logLines(*frame).contains(QStringLiteral("Plugin: Temporäre Dateien")));
    for (const auto& path : oldFiles) EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path))) << path;
    for (const auto& path : youngFiles) EXPECT_EQ(vxtest::readFile(path), youngData) << path;
    sync();
    EXPECT_GE(freeBytes(image.mountPoint()) - before, expected);
    frame.reset();
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}
