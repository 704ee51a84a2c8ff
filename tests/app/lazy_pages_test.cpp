// Pages no step of the start needs (file manager, folder lists, planner, drives, drive usage,
// zones, the two search pages) are built when first shown or reached. Built late, a page has what a page built with the window has: its settings,
// its start state, the window's style; and a save while it was never built keeps its settings.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTreeWidget>

#include "app/frame/office_pager.h"
#include "app/frame/setup_wizard.h"
#include "app/pages/secure_zones_page.h"
#include "app/pages/task_planer_page.h"
#include "base/ui/style_manager.h"
#include "filetools/ads_scanner_page.h"
#include "filetools/directories_page.h"
#include "filetools/disk_and_partition_page.h"
#include "filetools/duplicate_finder_page.h"
#include "filetools/explorer_page.h"
#include "frame_fixture.h"

using namespace vx::app;

namespace {

class LazyPages : public StyledFrameTest {};

TEST_P(LazyPages, APageBuiltLateHasItsSettingsAndStyleAndAnEarlierSaveKeepsThem) {
    bool clustertips = false;
    {
        auto frame = start({QStringLiteral("-HIDE")});
        frame->aopExplorer->cbFilterText->setCurrentText(QStringLiteral("*.tmp"));
        frame->aopDiskAndPartition->cbClustertips->setChecked(
            !frame->aopDiskAndPartition->cbClustertips->isChecked());
        clustertips = frame->aopDiskAndPartition->cbClustertips->isChecked();
        TZoneList& zones = frame->aopSecureZones->Zones();
        ASSERT_TRUE(zones.AddZone(QStringLiteral("Akten"), QDir::homePath(), QStringLiteral("*.doc"), 27));
        ASSERT_TRUE(zones.Save(zones.ZoneFileName()));
        frame->SaveSettings();
    }
    {
        // A run that never shows the page saves what it read.
        auto frame = start({QStringLiteral("-HIDE")});
        EXPECT_FALSE(frame->aopExplorer.IsBuilt());
        EXPECT_FALSE(frame->aopDiskAndPartition.IsBuilt());
        EXPECT_FALSE(frame->aopSecureZones.IsBuilt());
        frame->SaveSettings();
        // The wizard finds the zones page's list though nothing has built the page yet.
        QWidget* list = frame->SetupWizard()->FindControl(QStringLiteral("hlbSecureZone"));
        EXPECT_NE(list, nullptr);
        EXPECT_EQ(list, frame->aopSecureZones->hlbSecureZone);
    }
    auto frame = start();
    frame->SetActiveStyle(style);
    frame->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->aopExplorer.IsBuilt());
    EXPECT_FALSE(frame->aopDirectories.IsBuilt());
    EXPECT_FALSE(frame->aopTaskPlaner.IsBuilt());
    EXPECT_FALSE(frame->aopDiskAndPartition.IsBuilt());
    EXPECT_FALSE(frame->aopTreesize.IsBuilt());
    EXPECT_FALSE(frame->aopSecureZones.IsBuilt());
    EXPECT_FALSE(frame->aopDuplicateFinder.IsBuilt());
    EXPECT_FALSE(frame->aopADSScanner.IsBuilt());

    // Shown through its tab, as a click on it shows it.
    frame->aopMain_noTheming->setCurrentIndex(pgExplorer);
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame->aopExplorer.IsBuilt());
    TExplorerPage* page = frame->aopExplorer;
    EXPECT_EQ(frame->Page(pgExplorer), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(frame->aopMain_noTheming->widget(pgExplorer)->isAncestorOf(page));
    // Laid out only now, it fills its place all the same, and so does its description over it.
    EXPECT_EQ(page->geometry(), frame->aopMain_noTheming->widget(pgExplorer)->rect());
    ASSERT_EQ(frame->pnlDescriptionMain->parentWidget(), page);
    EXPECT_TRUE(frame->pnlDescriptionMain->isVisible());
    EXPECT_EQ(frame->pnlDescriptionMain->geometry(), page->rect());
    EXPECT_EQ(page->cbFilterText->currentText(), QStringLiteral("*.tmp"));
    // Its buttons in the style's colours, drawn by the window's sheet as the other pages' are.
    int styled = 0;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        if (b->property("vxAdapt").toString() != QLatin1String("button")) continue;
        ++styled;
        EXPECT_EQ(b->palette().color(QPalette::Active, QPalette::ButtonText),
                  vx::ui::TStyleManager::ActiveStyle().FontColor(vx::ui::TStyleFont::sfButtonTextNormal))
            << b->objectName().toStdString();
    }
    EXPECT_GT(styled, 0);
    save(*frame, QStringLiteral("Dateimanager beim ersten Zeigen gebaut"));

    // Reached by code before it was ever shown: the planner's button, as the tray starts it.
    TTaskPlanerPage* planner = frame->aopTaskPlaner;
    ASSERT_NE(planner, nullptr);
    EXPECT_EQ(frame->Page(pgTaskPlaner), planner);
    EXPECT_FALSE(planner->isVisible());
    frame->GotoPage(pgTaskPlaner, true, true);
    EXPECT_TRUE(planner->isVisible());

    // The drive page reached late has its stored choice and a drive list read as a refresh reads it.
    frame->GotoPage(pgDiskAndPartition, false, false);
    QCoreApplication::processEvents();
    TDiskAndPartitionPage* drives = frame->aopDiskAndPartition;
    EXPECT_TRUE(drives->isVisible());
    EXPECT_EQ(drives->geometry(), frame->aopMain_noTheming->widget(pgDiskAndPartition)->rect());
    save(*frame, QStringLiteral("Laufwerke beim ersten Zeigen gebaut"));
    // A page built with the window but shown only now fills its place too.
    frame->GotoPage(pgLogbook, false, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Page(pgLogbook)->geometry(), frame->aopMain_noTheming->widget(pgLogbook)->rect());
    EXPECT_EQ(drives->cbClustertips->isChecked(), clustertips);
    const int listed = drives->DriveList->topLevelItemCount();
    EXPECT_GT(listed, 0);
    drives->RefreshDriveList(0);
    EXPECT_EQ(drives->DriveList->topLevelItemCount(), listed);

    // The settings page shows the search pages' options on its tabs: going there builds them.
    frame->GotoPage(pgSettings, false, false);
    ASSERT_TRUE(frame->aopDuplicateFinder.IsBuilt());
    ASSERT_TRUE(frame->aopADSScanner.IsBuilt());
    EXPECT_EQ(frame->aopDuplicateFinder->pnlDFSettings->parentWidget()->objectName(), "tsDupSettingsFinder");
    EXPECT_EQ(frame->aopADSScanner->pnlADSSettings->parentWidget()->objectName(), "tsADSScannerSettings");
    EXPECT_FALSE(frame->aopDuplicateFinder->pnlDFSettings->isHidden());

    // The zones page reached late lists the zones stored before.
    frame->GotoPage(pgSecureZones, false, false);
    ASSERT_EQ(frame->aopSecureZones->Zones().Count(), 1);
    EXPECT_EQ(frame->aopSecureZones->Zones().Zones()[0].Zone, QDir::homePath() + QStringLiteral("/*.doc"));
}

INSTANTIATE_TEST_SUITE_P(Themes, LazyPages, ::testing::ValuesIn(shippedStyles()),
                         [](const auto& info) {
                             return QString::fromStdString(info.param).remove(' ').toStdString();
                         });

}  // namespace
