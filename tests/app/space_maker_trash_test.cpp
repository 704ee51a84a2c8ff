// The space maker empties the Trash in mode "aggressiv" as a ticked recycle-bin node does: every
// item wiped through the wiping library, so nothing of it stays on the medium.
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "app/frame/space_maker_timer.h"
#include "platform/trash.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/images.h"
#include "tests/support/scoped_env.h"

TEST_F(FrameTest, TheSpaceMakerWipesTheTrashItEmpties) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    // The home Trash lies on the image: its data folder is there.
    const std::string data = image.mountPoint() + "/data";
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    vxtest::ScopedEnv dataHome("XDG_DATA_HOME", data);
    const std::string marker = "VX-PAPIERKORB-MARKE-64";
    std::string text;
    while (text.size() < 200000) text += marker;
    const std::string deleted = image.mountPoint() + "/brief.txt";
    {
        QFile f(QString::fromStdString(deleted));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
    }
    const auto trashed = vx::platform::moveToTrash(deleted);
    ASSERT_TRUE(trashed.ok());
    ASSERT_EQ(trashed.trashedPath.rfind(data + "/Trash/", 0), 0u) << trashed.trashedPath;
    // A file of a listed folder makes the cleaning pass.
    const std::string room = vxtest::Sandbox::current().writeFile("room/old.tmp", "alt");

    auto frame = start();
    vx::app::TRoomMakerFrame* maker = frame->RoomMaker();
    ASSERT_NE(maker, nullptr);
    frame->Settings().RoomMakerDaysTillDelete = 0;
    frame->Settings().RoomMakerCleansRecycler = true;
    maker->Rows() = {{QFileInfo(QString::fromStdString(room)).absolutePath(), "aggressiv"}};
    maker->SetRoomMakerMode(2);
    maker->SetRoomMakerActive(true);
    maker->tmrRoommakerTimer();
    ASSERT_TRUE(waitFor([&] { return logLines(*frame).contains("Platzschaffer Aktionen: Ende"); }, 20000));

    EXPECT_FALSE(QFile::exists(QString::fromStdString(trashed.trashedPath)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(trashed.infoPath)));
    EXPECT_TRUE(logLines(*frame).contains(QString::fromStdString("Papierkorb: " + data + "/Trash")))
        << logLines(*frame).join('\n').toStdString();
    ::sync();
    EXPECT_FALSE(image.imageContains(marker)) << "the Trash's data is still on the medium";
}
