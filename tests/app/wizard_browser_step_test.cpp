// The setup wizard's step "Browserspuren" in the real window, in each shipped style: it lends the
// online-traces tree and the switch of automatic deletion, a click on the switch turns the
// watchers on at once, and after the wizard both are back on their page as they were, with the
// choice kept in the settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>

#include "app/frame/browser_watch.h"
#include "app/frame/setup_wizard.h"
#include "app/pages/activity_indicator.h"
#include "app/pages/home_page.h"
#include "base/profile_ini_file.h"
#include "base/ui/style_manager.h"
#include "cleaning/online_traces_page.h"
#include "tests/app/frame_fixture.h"

namespace {

using namespace vx::app;
using vx::ui::TStyleManager;

class WizardBrowserStep : public StyledFrameTest {
protected:
    static void next(TSetupWizard& wizard) {
        QTest::mouseClick(wizard.btnNextAssistent, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

TEST_P(WizardBrowserStep, LendsTheTreeAndTheSwitchWhichWatchesAtOnceAndGoesBack) {
    auto frame = start();
    frame->SetActiveStyle(style);
    frame->show();
    QCoreApplication::processEvents();
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    QWidget* tree = page.pnltvOnlineTree;
    QCheckBox* option = page.cbAutoOnline;
    const QWidget* treeParent = tree->parentWidget();
    const auto* splitter = qobject_cast<const QSplitter*>(treeParent);
    ASSERT_NE(splitter, nullptr);
    const int treePane = splitter->indexOf(tree);
    const QWidget* optionParent = option->parentWidget();
    const int treeMaxHeight = tree->maximumHeight();
    const int treeMinHeight = tree->minimumHeight();

    frame->ShowSetupWizard();
    TSetupWizard& wizard = *frame->SetupWizard();
    for (int press = 0; press < 3; ++press) next(wizard);
    ASSERT_EQ(wizard.ActiveCard(), 3);
    EXPECT_TRUE(wizard.lblWizardTitle->text().contains(QStringLiteral("Browserspuren")));
    for (QWidget* lent : {tree, static_cast<QWidget*>(option)}) {
        EXPECT_TRUE(wizard.isAncestorOf(lent)) << lent->objectName().toStdString();
        EXPECT_TRUE(lent->isVisible()) << lent->objectName().toStdString();
    }
    EXPECT_EQ(tree->height(), 250);
    for (const char* label : {"hlblWizardSubtitle1", "hlblWizardSubSub4", "hlblWizardSubSub1", "hlblWizardSubSub2"})
        EXPECT_TRUE(wizard.WizardLabel(QString::fromLatin1(label))->isVisible()) << label;
    // No Edge to prepare on this system: its paragraph stays away.
    EXPECT_FALSE(wizard.WizardLabel(QStringLiteral("hlblWizardSubSub3"))->isVisible());

    // The user ticks the switch in the wizard: watching starts at once.
    wizard.sbWizard->ensureWidgetVisible(option);
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
    EXPECT_TRUE(option->isChecked());
    EXPECT_TRUE(frame->BrowserWatch()->AutoOnline());
    EXPECT_TRUE(frame->aopHome->acpOnlineActivity_notheming->Busy());
    save(*frame, QStringLiteral("Browserspuren"));

    while (wizard.Active()) next(wizard);
    EXPECT_EQ(tree->parentWidget(), treeParent);
    EXPECT_EQ(splitter->indexOf(tree), treePane) << "the tree keeps its side of the page";
    EXPECT_EQ(option->parentWidget(), optionParent);
    EXPECT_EQ(tree->maximumHeight(), treeMaxHeight) << "the tree keeps no height of the wizard's";
    EXPECT_EQ(tree->minimumHeight(), treeMinHeight);
    EXPECT_TRUE(option->isChecked());
    frame->SaveSettings();
    EXPECT_TRUE(frame->SettingsFile()->ReadBool(QStringLiteral("General"), QStringLiteral("AutoOnlineWatch"), false));
    // Firefox, Chrome and Opera open: their images beside "Browser Überwachung".
    TBrowserWatch& watch = *frame->BrowserWatch();
    watch.FBrowserBitField = (1 << 2) | (1 << 3) | (1 << 4);
    watch.UpdateOnlineWatchStatus();
    frame->GotoPage(pgHome, true, false);
    QCoreApplication::processEvents();
    ASSERT_NE(watch.nghtmlBrowsers, nullptr);
    EXPECT_TRUE(watch.nghtmlBrowsers->isVisible());
    EXPECT_EQ(watch.nghtmlBrowsers->pixmap().width(), 3 * 18);
    save(*frame, QStringLiteral("Home"));
    // A click on the images leads to the online-traces page.
    QTest::mouseClick(watch.nghtmlBrowsers, Qt::LeftButton);
    EXPECT_EQ(frame->ActivePageIndex(), pgOnlineTraces);
    QCoreApplication::processEvents();
    if (frame->btnCloseDescription->isVisible()) QTest::mouseClick(frame->btnCloseDescription, Qt::LeftButton);
    QCoreApplication::processEvents();
    save(*frame, QStringLiteral("Online-Spuren"));
    // Both sides of the page are there again: the tree and the options with the run button.
    for (int size : splitter->sizes()) EXPECT_GT(size, 0);
    EXPECT_TRUE(option->isVisible());
    EXPECT_TRUE(page.SpeedButton7->isVisible());
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, WizardBrowserStep, ::testing::ValuesIn(shippedStyles()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
