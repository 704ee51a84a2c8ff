// The space maker in the main window: a tick runs both passes, the home panel shows what was
// found, switching off clears it, a list that cannot be saved is logged, the end waits for a
// running pass, the bar outlives the program, and the setup wizard lends its controls.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <QComboBox>
#include <QSpinBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QGroupBox>
#include <QScrollArea>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/frame/space_maker_timer.h"
#include "app/frame/space_maker_tab.h"
#include "app/frame/setup_wizard.h"
#include "base/profile_ini_file.h"
#include "base/ui/path_edit.h"
#include "app/pages/category_panel.h"
#include "app/pages/activity_indicator.h"
#include "app/pages/home_page.h"
#include "app/pages/settings_page.h"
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
    // The unit follows the number the box shows.
    EXPECT_EQ(tab->sedtRoomMakerIntervall->text(), "3 Minuten");
    tab->sedtRoomMakerIntervall->setValue(1);
    EXPECT_EQ(tab->sedtRoomMakerIntervall->text(), "1 Minute");
}

// The program's end stops the timer, cancels the run and returns only once both passes ended,
// whichever pass it meets in progress.
TEST_F(FrameTest, TheEndWaitsForAPassHeldInProgress) {
    for (int holdAt : {1, 2}) {  // the clock is read once by each pass: 1 collection, 2 cleaning
        SCOPED_TRACE(holdAt == 1 ? "collection" : "cleaning");
        auto frame = start();
        vx::app::TRoomMakerFrame* maker = frame->RoomMaker();
        ASSERT_NE(maker, nullptr);
        const auto& box = vxtest::Sandbox::current();
        const std::string folder = box.makeDir("held" + std::to_string(holdAt));
        const std::string file = box.writeFile("held" + std::to_string(holdAt) + "/f", "kept");
        frame->Settings().RoomMakerDaysTillDelete = 0;
        frame->Settings().RoomMakerNoPlugins = true;
        maker->Rows() = {{QString::fromStdString(folder), "moderat"}};
        std::atomic<int> reads{0};
        std::atomic<bool> held{false}, released{false};
        std::atomic<bool>& cancelled = frame->Flags.FbCancelCollector;
        maker->Hooks.Now = [&] {
            if (++reads == holdAt) {
                held = true;
                while (!cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Long enough that an end which did not wait would have returned by now.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                released = true;
            }
            return QDateTime::currentDateTime();
        };
        maker->SetRoomMakerActive(true);
        maker->tmrRoommakerTimer();
        ASSERT_TRUE(waitFor([&] { return held.load(); }));
        frame->StopTimersAndWait();
        EXPECT_TRUE(released);
        EXPECT_TRUE(frame->Flags.FCollectionThreadFinished && frame->Flags.FCleanerThreadFinished);
        EXPECT_FALSE(maker->tmrRoommaker.isActive());
        EXPECT_EQ(vxtest::readFile(file), "kept");
        EXPECT_FALSE(logLines(*frame).contains("Platzschaffer Aktionen: Ende"));
    }
}

// The bar's totals outlive the program in [SRStatistik]; a position above the stored maximum
// raises the maximum.
TEST_F(FrameTest, TheBarsTotalsAreKeptInTheStatistics) {
    QString ini;
    {
        auto frame = start();
        frame->aopHome->pbRoomMaker->setMaximum(40);
        frame->aopHome->pbRoomMaker->setValue(25);
        ini = frame->FIniName;
    }
    {
        vx::base::TProfileIniFile file(ini);
        EXPECT_EQ(file.ReadInteger("SRStatistik", "RoommakerAll", -1), 40);
        EXPECT_EQ(file.ReadInteger("SRStatistik", "RoommakerDone", -1), 25);
    }
    auto again = start();
    EXPECT_EQ(again->aopHome->pbRoomMaker->maximum(), 40);
    EXPECT_EQ(again->aopHome->pbRoomMaker->value(), 25);
    again.reset();
    {
        vx::base::TProfileIniFile file(ini);
        file.WriteInteger("SRStatistik", "RoommakerAll", 3);
        file.WriteInteger("SRStatistik", "RoommakerDone", 9);
    }
    auto third = start();
    EXPECT_EQ(third->aopHome->pbRoomMaker->maximum(), 9);
    EXPECT_EQ(third->aopHome->pbRoomMaker->value(), 9);
}

// What the user set is in force from the next start on: the tab shows it, the switch and mode of
// the home panel stand as left, the timer runs at the stored interval, and that start's end writes
// the same values back.
TEST_F(FrameTest, TheStoredSettingsAreInForceAfterARestart) {
    QString ini;
    {
        auto frame = start();
        frame->show();
        vx::app::THomePage* home = frame->aopHome;
        vx::app::TRoomMakerTab* tab = frame->RoomMaker()->Tab();
        QTest::mouseClick(home->btnRoomOn, Qt::LeftButton);
        QTest::mouseClick(home->btnRoomAggressiv, Qt::LeftButton);
        tab->sedtRoomMakerIntervall->setValue(1);
        tab->edtDaysTillDelete->setValue(0);
        tab->cbRoomMakerCleanRecycler->setChecked(true);
        tab->rgRoommakerNoPlugIns->setChecked(true);
        ini = frame->FIniName;
    }
    const auto stored = [&] {
        vx::base::TProfileIniFile file(ini);
        return QStringList{file.ReadString("General", "RoomMaker", ""), file.ReadString("General", "RoomMakerMode", ""),
                           file.ReadString("General", "RoomMakerInterval", ""),
                           file.ReadString("General", "RoomMakerDaysTillDelete", ""),
                           file.ReadString("General", "RoomMakerCleansRecycler", ""),
                           file.ReadString("General", "RoomMakerNoPlugins", "")}
            .join(QLatin1Char(','))
            .toStdString();
    };
    const std::string first = stored();
    EXPECT_EQ(first, "1,2,1,0,1,1");

    auto again = start();
    again->show();
    vx::app::TRoomMakerTab* tab = again->RoomMaker()->Tab();
    EXPECT_EQ(tab->sedtRoomMakerIntervall->value(), 1);
    EXPECT_EQ(tab->edtDaysTillDelete->value(), 0);
    EXPECT_TRUE(tab->cbRoomMakerCleanRecycler->isChecked());
    EXPECT_TRUE(tab->rgRoommakerNoPlugIns->isChecked());
    EXPECT_TRUE(again->aopHome->btnRoomOn->isChecked());
    EXPECT_TRUE(again->aopHome->btnRoomAggressiv->isChecked());
    EXPECT_TRUE(again->aopHome->pnlRoommakersetting->isEnabled());
    EXPECT_TRUE(again->RoomMaker()->tmrRoommaker.isActive());
    EXPECT_EQ(again->RoomMaker()->tmrRoommaker.interval(), 60000);
    again.reset();
    EXPECT_EQ(stored(), first) << "the second start wrote back what it found";
}

// The wizard's "Platzschaffer" step shows the real switch, mode group, deletion options and
// interval, and what is clicked there acts on the space maker and reaches the settings.
TEST_F(FrameTest, TheWizardsSpaceMakerStepSwitchesAndSetsTheSpaceMaker) {
    auto frame = start();
    frame->show();
    // A first start brings the wizard up by itself, once the window is shown.
    QCoreApplication::processEvents();
    if (!frame->SetupWizard() || !frame->SetupWizard()->Active()) frame->ShowSetupWizard();
    vx::app::TSetupWizard* wizard = frame->SetupWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(wizard->Active());
    // A step that holds the user back must fail the test, not keep it clicking for ever.
    for (int click = 0; click < 8 && wizard->ActiveCard() < 4; ++click)
        QTest::mouseClick(wizard->btnNextAssistent, Qt::LeftButton);
    ASSERT_EQ(wizard->ActiveCard(), 4);
    QCoreApplication::processEvents();
    auto* home = frame->aopHome;
    vx::app::TRoomMakerTab* tab = frame->RoomMaker()->Tab();
    for (QWidget* w : std::initializer_list<QWidget*>{home->pnlRoomMakerSwitch, home->gbPlatzschaffer,
                                                      tab->gbRoommakerDeletionOptions,
                                                      tab->gbRoommakerIntervall}) {
        EXPECT_TRUE(wizard->sbWizard->widget()->isAncestorOf(w)) << w->objectName().toStdString();
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(wizard->WizardLabel("hlblWizardSubtitle4")->isVisible());
    if (const char* dir = std::getenv("VX_RENDER_DIR"))
        frame->grab().save(QString::fromUtf8(dir) + QStringLiteral("/wizard Platzschaffer.png"));

    // The mode buttons wait for the switch.
    EXPECT_FALSE(home->btnRoomAggressiv->isEnabled());
    QTest::mouseClick(home->btnRoomOn, Qt::LeftButton);
    EXPECT_TRUE(frame->RoomMaker()->tmrRoommaker.isActive());
    ASSERT_TRUE(home->btnRoomAggressiv->isEnabled());
    QTest::mouseClick(home->btnRoomAggressiv, Qt::LeftButton);
    EXPECT_EQ(frame->RoomMaker()->GetRoomMakerMode(), 2);
    tab->edtDaysTillDelete->setFocus();
    tab->edtDaysTillDelete->selectAll();
    QTest::keyClicks(tab->edtDaysTillDelete, "5");
    QTest::mouseClick(tab->cbRoomMakerCleanRecycler, Qt::LeftButton);
    tab->sedtRoomMakerIntervall->setFocus();
    tab->sedtRoomMakerIntervall->selectAll();
    QTest::keyClicks(tab->sedtRoomMakerIntervall, "7");
    EXPECT_EQ(frame->Settings().RoomMakerDaysTillDelete, 5);
    EXPECT_TRUE(frame->Settings().RoomMakerCleansRecycler);
    EXPECT_EQ(frame->RoomMaker()->tmrRoommaker.interval(), 7 * 60000);

    // Closed, every control is back where it lives.
    QTest::mouseClick(wizard->btnCancelWizard, Qt::LeftButton);
    EXPECT_TRUE(home->cpRoommaker->isAncestorOf(home->pnlRoomMakerSwitch));
    EXPECT_TRUE(home->cpRoommaker->isAncestorOf(home->gbPlatzschaffer));
    EXPECT_TRUE(tab->isAncestorOf(tab->gbRoommakerDeletionOptions));
    EXPECT_TRUE(tab->isAncestorOf(tab->gbRoommakerIntervall));
    frame->RoomMaker()->SetRoomMakerActive(false);

    // The home panel's ways to the settings lead to the space maker's own tab.
    QLabel* status = home->findChild<QLabel*>("lblRoomMakerStatus");
    ASSERT_NE(status, nullptr);
    const std::pair<QWidget*, Qt::MouseButton> ways[] = {
        {home->btnRoomMakerSettings, Qt::LeftButton},
        {status, Qt::LeftButton},
        {home->acpRoomMakerActivity_notheming, Qt::RightButton}};
    for (const auto& [way, button] : ways) {
        frame->GotoPage(vx::app::pgHome, true, false);
        frame->aopSettings->SelectTab("tsGeneral");
        QTest::mouseClick(way, button);
        EXPECT_EQ(frame->ActivePageIndex(), vx::app::pgSettings) << way->objectName().toStdString();
        EXPECT_EQ(frame->aopSettings->ActiveTabName(), "tsRoomMaker") << way->objectName().toStdString();
    }
}
