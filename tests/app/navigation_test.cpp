// Page navigation of the main window: GotoPage, Escape, the description panel, barred pages, the
// page menu with "Zurück", the back hint and the busy guard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <set>

#include "app/frame/navigation.h"
#include "app/frame/office_pager.h"
#include "app/frame/regscan_frame.h"
#include "app/frame/tray.h"
#include "app/pages/logbook_page.h"
#include "app/pages/settings_page.h"
#include "app/start_switches.h"
#include "base/profile_ini_file.h"
#include "frame_fixture.h"

using namespace vx::app;

namespace {

bool descriptionShownOn(TfmMain& frame, int page) {
    return frame.pnlDescriptionMain->isVisibleTo(frame.Page(page)) &&
           frame.pnlDescriptionMain->parentWidget() == frame.Page(page);
}

void clickTab(TfmMain& frame, int page) {
    QTabBar* bar = frame.aopMain_noTheming->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
}

}  // namespace

using Navigation = FrameTest;

TEST_F(Navigation, StartsOnHomeAndGotoTheActivePageDoesNothing) {
    auto frame = start();
    ASSERT_TRUE(frame->FInitialized);
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);
    EXPECT_EQ(frame->LastActivePanelIndex(), -1);

    const int changes = frame->FPageChangeCount;
    frame->GotoPage(pgHome, false, false);
    EXPECT_EQ(frame->FPageChangeCount, changes);
    EXPECT_FALSE(frame->pnlDescriptionMain->isVisible());
    for (int bad : {-1, PageCount, 99}) frame->GotoPage(bad, false, false);
    EXPECT_EQ(frame->FPageChangeCount, changes);
}

TEST_F(Navigation, EscapeReturnsToThePageLeftLastAndDoesNothingWithoutHistory) {
    auto frame = start();
    QTest::keyClick(frame.get(), Qt::Key_Escape);
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);

    frame->GotoPage(pgPlugins, true, false);
    frame->GotoPage(pgTreesize, true, false);
    EXPECT_EQ(frame->LastActivePanelIndex(), pgPlugins);
    QTest::keyClick(frame.get(), Qt::Key_Escape);
    EXPECT_EQ(frame->ActivePageIndex(), pgPlugins);
    EXPECT_EQ(frame->LastActivePanelIndex(), pgTreesize);

    frame->FbIsBusy = true;  // a running action: Escape does nothing
    QTest::keyClick(frame.get(), Qt::Key_Escape);
    EXPECT_EQ(frame->ActivePageIndex(), pgPlugins);
}

TEST_F(Navigation, BusyGuardBlocksGotoTabsAndThePageMenu) {
    auto frame = start();
    frame->FbIsBusy = true;
    frame->GotoPage(pgExplorer, false, false);
    clickTab(*frame, pgOnlineTraces);
    frame->PageMenuItemClick(pgLogbook);
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);

    frame->FbAniCalls = true;  // an action's own jump to the logbook passes
    frame->GotoPage(pgLogbook, true, false);
    EXPECT_EQ(frame->ActivePageIndex(), pgLogbook);
}

TEST_F(Navigation, DescriptionPanelShowsOnceAndTheTickedBoxSuppressesItAcrossARestart) {
    {
        auto frame = start();
        frame->GotoPage(pgExplorer, false, false);
        ASSERT_TRUE(descriptionShownOn(*frame, pgExplorer));
        EXPECT_EQ(frame->lblDescriptionTitle->text(), "Dateimanager");
        frame->btnCloseDescription_Click();  // box clear: gone for this run only
        EXPECT_FALSE(frame->pnlDescriptionMain->isVisible());

        frame->GotoPage(pgHome, false, false);
        frame->GotoPage(pgExplorer, false, false);
        EXPECT_FALSE(frame->pnlDescriptionMain->isVisible());

        frame->GotoPage(pgPlugins, false, false);
        ASSERT_TRUE(descriptionShownOn(*frame, pgPlugins));
        frame->cbDescriptionDoNotShow->setChecked(true);
        QTest::mouseClick(frame->btnCloseDescription, Qt::LeftButton);
        EXPECT_FALSE(frame->pnlDescriptionMain->isVisible());
    }
    auto restarted = start();
    restarted->GotoPage(pgPlugins, false, false);
    EXPECT_FALSE(restarted->pnlDescriptionMain->isVisible()) << "ticked: stays away for good";
    restarted->GotoPage(pgExplorer, false, false);
    EXPECT_TRUE(descriptionShownOn(*restarted, pgExplorer)) << "left clear: back after a restart";

    vx::base::TProfileIniFile ini(restarted->FIniName);
    EXPECT_EQ(ini.ReadString("InfoPanels", "4", ""), "0");
    EXPECT_EQ(ini.ReadString("InfoPanels", "1", ""), "1");
}

TEST_F(Navigation, SkippingTheEnterActionShowsNoDescription) {
    auto frame = start();
    frame->GotoPage(pgDirectories, true, false);
    EXPECT_EQ(frame->ActivePageIndex(), pgDirectories);
    EXPECT_FALSE(frame->pnlDescriptionMain->isVisible());
}

TEST_F(Navigation, PagesThePortableCopySwitchedOffRefuseWithTheMessage) {
    ASSERT_TRUE(AppendPortableMarker(programFile));
    auto frame = start();
    ASSERT_TRUE(frame->IsPortable());
    frame->GotoPage(pgSecureZones, false, false);
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);
    EXPECT_TRUE(messages.empty()) << "GotoPage ignores a barred page silently";

    clickTab(*frame, pgSecureZones);
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Diese Funktion ist in der Portable Version nicht verfügbar");
    EXPECT_TRUE(frame->aopMain_noTheming->tabText(pgSecureZones).endsWith(" M "));

    // The message is suppressible under id 0.
    tickSuppressBox = true;
    clickTab(*frame, pgMobileUsage);
    clickTab(*frame, pgMobileUsage);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(frame->Settings().MessageIDArray[0]);
    EXPECT_EQ(frame->ActivePageIndex(), pgHome);
}

TEST_F(Navigation, EnabledAgainAfterSwitchingOff) {
    auto frame = start();
    frame->SetPageEnabled(pgSecureZones, false);
    frame->SetPageEnabled(pgSecureZones, true);
    EXPECT_TRUE(frame->PageEnabled(pgSecureZones));
    EXPECT_EQ(frame->aopMain_noTheming->tabText(pgSecureZones), "Lösch&zonen");
}

TEST_F(Navigation, PageMenuJumpToTheLogbookAndBack) {
    auto frame = start();
    frame->GotoPage(pgDuplicateFinder, true, false);

    QMenu* menu = frame->BuildCategoriesMenu();
    QStringList captions;
    for (QAction* a : menu->actions()) captions << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(captions.first(), "&Home");
    EXPECT_FALSE(captions.contains("Aufgaben&planer")) << "its tab is not visible";
    EXPECT_EQ(captions.mid(captions.size() - 4),
              QStringList({"Einstellungen", "-", "Hilfe", "Beenden"}));
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == pgDuplicateFinder) {
            EXPECT_TRUE(a->isChecked());
        }
    }

    frame->PageMenuItemClick(pgLogbook);
    EXPECT_EQ(frame->ActivePageIndex(), pgLogbook);
    EXPECT_EQ(frame->FGoto, pgDuplicateFinder);
    ASSERT_TRUE(frame->aopLogbook->lblGoto->isVisibleTo(frame->aopLogbook));

    QTest::mouseClick(frame->aopLogbook->lblGoto, Qt::LeftButton);
    EXPECT_EQ(frame->ActivePageIndex(), pgDuplicateFinder);
    EXPECT_FALSE(frame->pnlDescriptionMain->isVisible()) << "back without the description";
    EXPECT_FALSE(frame->aopLogbook->lblGoto->isVisibleTo(frame->aopLogbook));
}

TEST_F(Navigation, PageListButtonOpensTheSettingsTabOfTheActivePage) {
    auto frame = start();
    frame->GotoPage(pgADSScanner, true, false);
    frame->aopMain_noThemingPageListClick();
    EXPECT_EQ(frame->ActivePageIndex(), pgSettings);
    EXPECT_EQ(frame->aopSettings->ActiveTabName(), "tsADSScannerSettings");
    EXPECT_EQ(frame->FGoto, 0);
}

// "Einstellungen..." of the two scanner pages shows their own options on their tab, and the
// tab's link leads back to the page.
TEST_F(Navigation, ScannerPagesAndTheirSettingsTabsLeadToEachOther) {
    auto frame = start();
    struct Case {
        int page;
        const char *link, *tab, *list, *back;
    } cases[] = {{pgDuplicateFinder, "HTMLabel9", "tsDupSettingsFinder", "lbDFIgnorePath", "hlblGotoDupFinder"},
                 {pgADSScanner, "HTMLabel10", "tsADSScannerSettings", "lbADSIgnorePath", "hlblGotoADSStream"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        frame->GotoPage(c.page, true, false);
        auto* link = frame->Page(c.page)->findChild<QLabel*>(c.link);
        ASSERT_NE(link, nullptr);
        emit link->linkActivated("s");
        EXPECT_EQ(frame->ActivePageIndex(), pgSettings);
        EXPECT_EQ(frame->aopSettings->ActiveTabName(), c.tab);
        QWidget* tab = frame->aopSettings->findChild<QWidget*>(c.tab);
        ASSERT_NE(tab, nullptr);
        auto* list = tab->findChild<QWidget*>(c.list);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        emit tab->findChild<QLabel*>(c.back)->linkActivated("x");
        EXPECT_EQ(frame->ActivePageIndex(), c.page);
    }
}

TEST_F(Navigation, BackHintNamesThePageLeftWhileShortHelpIsOn) {
    auto frame = start();
    ASSERT_TRUE(frame->isVisible());
    frame->GotoPage(pgTreesize, true, false);
    EXPECT_EQ(frame->FLastBackHint, "Mit ESC gelangen Sie zurück zu Home");
    EXPECT_EQ(frame->FRookie, 1);

    frame->FLastBackHint.clear();
    frame->aopSettings->cbShortHelp->setChecked(false);
    frame->GotoPage(pgPlugins, true, false);
    EXPECT_TRUE(frame->FLastBackHint.isEmpty());
}

TEST_F(Navigation, DescriptionLinksLeadToTheirPages) {
    auto frame = start();
    frame->GotoPage(pgExplorer, false, false);
    frame->hstDescriptionTextAnchorClick("recycler");
    EXPECT_EQ(frame->ActivePageIndex(), pgPlugins);
    frame->hstDescriptionTextAnchorClick("boot");
    EXPECT_EQ(frame->ActivePageIndex(), pgDiskAndPartition);
}

TEST_F(Navigation, GotoActionsOpenTheirPages) {
    auto frame = start();
    ASSERT_NE(frame->Action("acGotoDriveAnalyse"), nullptr);
    EXPECT_EQ(frame->Action("acGotoDriveAnalyse")->text(), "Laufwerksbelegung");
    frame->Action("acGotoDriveAnalyse")->trigger();
    EXPECT_EQ(frame->ActivePageIndex(), pgTreesize);
    frame->Action("acGotoSettings")->trigger();
    EXPECT_EQ(frame->ActivePageIndex(), pgSettings);
    EXPECT_FALSE(frame->Action("acGotoMobile")->isEnabled());
}

TEST_F(Navigation, AClickOnADisabledTabChangesNothingAndSaysNothing) {
    auto frame = start();
    frame->GotoPage(pgExplorer, true, false);
    frame->SetPageEnabled(pgSecureZones, false);  // as on a server edition: no tag 2
    clickTab(*frame, pgSecureZones);
    EXPECT_EQ(frame->ActivePageIndex(), pgExplorer);
    EXPECT_EQ(frame->LastActivePanelIndex(), pgHome) << "no change was recorded";
    EXPECT_TRUE(messages.empty());
}

// The widget a real click at the middle of a tab would reach: the tab bar only where the strip
// shows that tab.
QWidget* widgetUnderTab(TfmMain& frame, int page) {
    QTabBar* bar = frame.aopMain_noTheming->tabBar();
    return frame.childAt(frame.mapFromGlobal(bar->mapToGlobal(bar->tabRect(page).center())));
}

TEST_F(Navigation, TheScrollButtonsBringTheLaterTabsIntoViewAndBack) {
    auto frame = start();
    ASSERT_TRUE(frame->isVisible());
    TOfficePager* pager = frame->aopMain_noTheming;
    QTabBar* bar = pager->tabBar();
    // Narrow enough that a few tabs fit, whatever the font.
    frame->setMinimumWidth(0);
    const int corner = pager->cornerWidget() ? pager->cornerWidget()->sizeHint().width() : 0;
    pager->setFixedWidth(bar->tabRect(pgHome).width() * 4 + pager->btnScrollBack->width() * 6 + corner);
    QCoreApplication::processEvents();
    frame->SetWizardActive(false);  // the first start's setup wizard lies over the pages
    ASSERT_GT(pager->maxScrollOffset(), 0);
    ASSERT_NE(widgetUnderTab(*frame, pgLogbook), bar) << "the logbook's tab starts out of view";
    EXPECT_FALSE(pager->btnScrollBack->isEnabled());

    // "vor" one tab at a time until the last visible tab is shown; the hidden last page (the
    // settings) does not keep the row from scrolling.
    int clicks = 0;
    while (pager->visibleTabRect(pgLogbook) != bar->tabRect(pgLogbook) && clicks < PageCount) {
        const int before = pager->scrollOffset();
        QTest::mouseClick(pager->btnScrollForward, Qt::LeftButton);
        ASSERT_GT(pager->scrollOffset(), before);
        ++clicks;
    }
    EXPECT_GT(clicks, 1) << "one tab per click";
    EXPECT_EQ(widgetUnderTab(*frame, pgLogbook), bar);
    EXPECT_NE(widgetUnderTab(*frame, pgHome), bar);
    EXPECT_FALSE(pager->btnScrollForward->isEnabled());
    EXPECT_FALSE(pager->btnScrollEnd->isEnabled());

    // A click on the tab that came into view opens its page.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(pgLogbook).center());
    EXPECT_EQ(frame->ActivePageIndex(), pgLogbook);

    QTest::mouseClick(pager->btnScrollBack, Qt::LeftButton);
    EXPECT_LT(pager->scrollOffset(), pager->maxScrollOffset());
    QTest::mouseClick(pager->btnScrollHome, Qt::LeftButton);
    EXPECT_EQ(pager->scrollOffset(), 0);
    EXPECT_EQ(widgetUnderTab(*frame, pgHome), bar);
    QTest::mouseClick(pager->btnScrollEnd, Qt::LeftButton);
    EXPECT_EQ(pager->scrollOffset(), pager->maxScrollOffset());

    // A page changed from code brings its tab into view; the settings page has no tab to show.
    frame->GotoPage(pgExplorer, true, false);
    EXPECT_EQ(widgetUnderTab(*frame, pgExplorer), bar);
    frame->GotoPage(pgSettings, true, false);
    EXPECT_EQ(widgetUnderTab(*frame, pgExplorer), bar);
    for (QToolButton* button : {pager->btnScrollBack, pager->btnScrollForward,
                                pager->btnScrollHome, pager->btnScrollEnd})
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
    EXPECT_EQ(pager->btnScrollForward->toolTip(), "vor");
    EXPECT_EQ(pager->btnScrollEnd->toolTip(), "Ende");
}

// What a user at 1024 by 768 sees of the tab row, and at the first start on the screen there is:
// at every scroll position each tab is shown whole or not at all (a real click at either end of
// its caption reaches the tab bar, or neither does), every caption fits its tab (also the
// scanner's with its count badge), and scrolling shows every tab.
TEST_F(Navigation, EveryTabCaptionShowsWholeAtEveryScrollPosition) {
    auto frame = start();
    frame->show();
    // The first start's wizard covers the tabs: it is closed as a user would.
    QCoreApplication::processEvents();
    frame->SetWizardActive(false);
    QCoreApplication::processEvents();
    ASSERT_FALSE(frame->FbWizardActive);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(frame->width(), work.width()) << "the first window fits the work area";
    EXPECT_LE(frame->height(), work.height());
    TOfficePager* pager = frame->aopMain_noTheming;
    QTabBar* bar = pager->tabBar();
    RegScanHost(*frame).SetPageBadge(QStringLiteral("2"));
    const auto hitsBar = [&](int page, int x) {
        const QPoint at = bar->mapToGlobal(QPoint(x, bar->tabRect(page).center().y()));
        return frame->childAt(frame->mapFromGlobal(at)) == bar ||
               (frame->childAt(frame->mapFromGlobal(at)) &&
                bar->isAncestorOf(frame->childAt(frame->mapFromGlobal(at))));
    };
    for (const QSize size : {frame->size(), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        frame->resize(size);
        QCoreApplication::processEvents();
        std::set<int> seenWhole;
        pager->scrollHome();
        for (int step = 0; step <= PageCount; ++step) {
            QCoreApplication::processEvents();
            for (int page = 0; page < bar->count(); ++page) {
                if (!bar->isTabVisible(page)) continue;
                const QRect tab = bar->tabRect(page);
                const bool left = hitsBar(page, tab.left() + 2), right = hitsBar(page, tab.right() - 2);
                EXPECT_EQ(left, right) << "tab " << page << " is cut at offset " << pager->scrollOffset();
                if (left && right) seenWhole.insert(page);
                const QWidget* badge = bar->tabButton(page, QTabBar::RightSide);
                const int needed = bar->fontMetrics().horizontalAdvance(bar->tabText(page)) +
                                   (badge ? badge->width() : 0);
                EXPECT_GE(tab.width(), needed) << "the caption of tab " << page << " is cut";
            }
            if (!pager->btnScrollForward->isEnabled()) break;
            pager->scrollForward();
        }
        int visible = 0;
        for (int page = 0; page < bar->count(); ++page) visible += bar->isTabVisible(page) ? 1 : 0;
        EXPECT_EQ(int(seenWhole.size()), visible);
    }
}

TEST_F(Navigation, TheBackHintStaysItsThreeSecondsThroughTheClickAndTheFocusChange) {
    auto frame = start();
    ASSERT_TRUE(frame->isVisible());
    TBalloonHint* hint = frame->BalloonHint1;
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());

    // A real click on a tab: press changes the page, release and the focus follow.
    clickTab(*frame, pgOnlineTraces);
    ASSERT_EQ(frame->ActivePageIndex(), pgOnlineTraces);
    QTest::keyClick(frame->btnCloseDescription, Qt::Key_Tab);
    QTest::mouseClick(frame->aopMain_noTheming->tabBar(), Qt::LeftButton, {},
                      frame->aopMain_noTheming->tabBar()->tabRect(pgOnlineTraces).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Mit ESC gelangen Sie zurück zu Home");
    EXPECT_TRUE(hint->HideTimer.isActive());
    EXPECT_EQ(hint->HideTimer.interval(), 3000);
    EXPECT_TRUE(hint->HideTimer.isSingleShot());
    // Centred just above the window: its anchor sits right above the top edge.
    const QRect window(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    EXPECT_LE(std::abs(hint->geometry().center().x() - window.center().x()), 2);
    EXPECT_EQ(hint->geometry().top(), window.top());

    // The three seconds are up.
    QMetaObject::invokeMethod(&hint->HideTimer, "timeout");
    EXPECT_FALSE(hint->isVisible());

    // A window that goes takes its hint along.
    frame->GotoPage(pgPlugins, true, false);
    ASSERT_TRUE(hint->isVisible());
    frame->hide();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_FALSE(hint->HideTimer.isActive());
}

// The portable-version page of an installed copy needs a stored build beside the program.
TEST_F(Navigation, ThePortableVersionPageIsBarredWithoutAStoredBuild) {
    const struct {
        const char* folder;
        bool open;
    } cases[] = {{nullptr, false}, {"install/ver32", true}, {"install/ver64", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder ? c.folder : "no stored build");
        const auto& box = vxtest::Sandbox::current();
        const QString stored = c.folder ? QString::fromStdString(box.makeDir(c.folder)) : QString();
        messages.clear();
        {
            auto frame = start();
            ASSERT_FALSE(frame->IsPortable());
            clickTab(*frame, pgMobileUsage);
            frame->PageMenuItemClick(pgMobileUsage);
            frame->GotoPage(pgMobileUsage, false, false);
            EXPECT_EQ(frame->ActivePageIndex() == pgMobileUsage, c.open);
            EXPECT_EQ(frame->PageEnabled(pgMobileUsage), c.open);
            if (c.open) {
                EXPECT_TRUE(messages.empty());
            } else {
                ASSERT_EQ(messages.size(), 1u) << "only the click on the tab says why";
                EXPECT_EQ(messages[0],
                          "Die Daten, die zum Erstellen einer mobilen Version nötig sind, wurden "
                          "entfernt! Sie müssen Vellumtrex Rirozere neu installieren!");
                EXPECT_TRUE(frame->aopMain_noTheming->tabText(pgMobileUsage).endsWith(" M "));
            }
        }
        if (!stored.isEmpty()) QDir(stored).removeRecursively();
    }
}

// The hints of the jumps to the drive-usage and hidden-data pages, where the user meets them: the
// home page's buttons answer a hover with them, and the tray's functions carry them.
TEST_F(Navigation, TheJumpsToDriveUsageAndHiddenDataExplainThemselves) {
    start({"-HIDE"})->SaveSettings();  // a run before: the setup wizard stays away
    auto frame = start();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const struct {
        const char* action;
        const char* hint;
    } jumps[] = {{"acGotoDriveAnalyse", "Welche Dateien belegen den meisten Platz?"},
                 {"acGotoADSStream", "Verborgene Daten in Dateien finden"}};
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.action);
        auto* button = frame->findChild<QToolButton*>(QStringLiteral("CategoryButton_%1").arg(jump.action));
        ASSERT_TRUE(button);
        // Its group opened, the mouse rests on the button.
        QWidget* group = button->parentWidget();
        group->show();
        ASSERT_TRUE(waitFor([&] { return button->isVisible(); }));
        const QPoint at = button->rect().center();
        QTest::mouseMove(button, at);
        QHelpEvent hover(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &hover);
        EXPECT_TRUE(waitFor([] { return QToolTip::isVisible(); }, 2000));
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(jump.hint));
        QToolTip::hideText();

        QAction* entry = frame->Tray()->pmTray->findChild<QMenu*>("miFunktionen")
                             ->findChild<QAction*>(QString::fromLatin1(jump.action));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->toolTip(), QString::fromUtf8(jump.hint));
    }
    // A jump without a hint of its own keeps its caption.
    EXPECT_EQ(frame->Action("acGotoDrives")->toolTip(), "Datenträger");
}

// The width the first window is given for its tabs, reckoned before the window was ever shown,
// is the width at which the row needs no scrolling, and not more.
TEST_F(Navigation, TheWidthForAllTabsIsKnownBeforeTheFirstShow) {
    auto frame = start({"-HIDE"});
    TOfficePager* pager = frame->aopMain_noTheming;
    const int wanted = pager->widthForAllTabs();
    frame->show();
    frame->SetWizardActive(false);
    frame->setMinimumSize(0, 0);
    QCoreApplication::processEvents();
    for (const auto& [width, scrolls] : {std::pair{wanted, false}, std::pair{wanted - 30, true}}) {
        SCOPED_TRACE(width);
        // The pager alone: a top-level window cannot grow past the test's screen.
        pager->resize(width, pager->height());
        ASSERT_EQ(pager->width(), width);
        pager->scrollHome();
        EXPECT_EQ(pager->btnScrollEnd->isEnabled(), scrolls);
    }
}
