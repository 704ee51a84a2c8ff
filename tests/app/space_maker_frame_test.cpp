// The space maker in the main window: a tick runs both passes, the home panel shows what was
// found, switching off clears it, and a list that cannot be saved is logged.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QComboBox>
#include <QSpinBox>
#include <QRadioButton>
#include <QTableWidget>

#include "app/frame/space_maker.h"
#include "app/frame/space_maker_tab.h"
#include "base/ui/path_edit.h"
#include "app/pages/home_page.h"
#include "tests/app/frame_fixture.h"

TEST_F(FrameTest, ATickFreesTheRowsFilesAndTheHomePanelShowsIt) {
    auto frame = start();
    vx::app::TRoomMakerFrame* maker = frame->RoomMaker();
    ASSERT_NE(maker, nullptr);
    const auto& box = vxtest::Sandbox::current();
    const std::string file = box.writeFile("room/old.tmp", std::string(3 << 20, 'x'));
    frame->Settings().RoomMakerDaysTillDelete = 0;
    maker->Rows() = {{QString::fromStdString(box.tmpDir() + "/room"), "moderat"}};
    maker->SetRoomMakerActive(true);
    EXPECT_TRUE(frame->aopHome->btnRoomOn->isChecked());
    maker->tmrRoommakerTimer();
    EXPECT_FALSE(maker->tmrRoommaker.isActive());  // off for the whole run
    ASSERT_TRUE(waitFor([&] { return logLines(*frame).contains("Platzschaffer Aktionen: Ende"); }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    EXPECT_TRUE(logLines(*frame).contains(QString::fromStdString("Datei: " + file)));
    EXPECT_TRUE(frame->aopHome->lblRoomMakerSize->text().startsWith("Demnächst: "));
    EXPECT_EQ(frame->aopHome->pbRoomMaker->value(), 3);
    EXPECT_TRUE(maker->tmrRoommaker.isActive());
    EXPECT_FALSE(frame->Flags.FRoomMakerBusy);

    frame->aopHome->btnRoomOff->setChecked(true);
    EXPECT_FALSE(maker->tmrRoommaker.isActive());
    EXPECT_TRUE(frame->aopHome->lblRoomMakerSize->text().isEmpty());
    EXPECT_TRUE(frame->Flags.FbCancelCollector);
}

TEST_F(FrameTest, AListThatCannotBeSavedIsLogged) {
    auto frame = start();
    frame->FRoomMakerFile = QString::fromStdString(vxtest::Sandbox::current().tmpDir() +
                                                   "/missing/Roommaker.lst");
    frame->SaveRoomMakerList();
    bool logged = false;
    for (const QString& line : logLines(*frame))
        logged = logged || line.contains("konnte nicht gespeichert werden");
    EXPECT_TRUE(logged);
}

TEST_F(FrameTest, TheTabAddsDeletesAndResetsRowsAndItsControlsReachTheSettings) {
    auto frame = start();
    vx::app::TRoomMakerFrame* maker = frame->RoomMaker();
    ASSERT_NE(maker, nullptr);
    vx::app::TRoomMakerTab* tab = maker->Tab();
    ASSERT_NE(tab, nullptr);
    const size_t defaults = maker->Rows().size();
    const QString folder = QString::fromStdString(vxtest::Sandbox::current().makeDir("added"));
    tab->edtRoomMakerDir->SetPath(folder);
    tab->cbRoomMakerMode->setCurrentIndex(2);
    tab->btnToRoommakerDirectoriesClick();
    ASSERT_EQ(maker->Rows().size(), defaults + 1);
    EXPECT_EQ(maker->Rows().back(), (vx::filetools::TRoomMakerRow{folder, "aggressiv"}));
    EXPECT_EQ(tab->vleRoomMaker->rowCount(), int(defaults + 1));
    // An unknown mode text shows as "aggressiv" in the mode box.
    tab->vleRoomMaker->item(int(defaults), 1)->setText("irgendwas");
    EXPECT_EQ(maker->Rows().back().ModeText, "irgendwas");
    tab->cbRoomMakerMode->setCurrentIndex(0);
    tab->vleRoomMakerSelectCell(int(defaults));
    EXPECT_EQ(tab->cbRoomMakerMode->currentIndex(), 2);
    tab->vleRoomMaker->setCurrentCell(int(defaults), 0);
    tab->Lschen3Click();
    EXPECT_EQ(maker->Rows().size(), defaults);
    tab->btnToRoommakerDirectoriesClick();
    tab->btnResetRoomMakerDirectoriesClick();
    EXPECT_EQ(maker->Rows().size(), defaults);

    tab->edtDaysTillDelete->setValue(5);
    tab->rgRoommakerNoPlugIns->setChecked(true);
    tab->sedtRoomMakerIntervall->setValue(3);
    EXPECT_EQ(frame->Settings().RoomMakerDaysTillDelete, 5);
    EXPECT_TRUE(frame->Settings().RoomMakerNoPlugins);
    EXPECT_EQ(maker->tmrRoommaker.interval(), 3 * 60000);
}
