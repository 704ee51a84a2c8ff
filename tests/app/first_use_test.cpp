// What a new user meets in the main window: the search box keeps what is typed, the page's
// "Hinweis" box answers the keyboard, buttons that can do nothing on this system say so, the
// caption names the program once, the default size shows the page tabs, a chosen style is kept.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "app/frame/office_pager.h"
#include "app/frame/placement.h"
#include "app/pages/category_buttons.h"
#include "app/pages/home_page.h"
#include "app/pages/settings_page.h"
#include "base/profile_ini_file.h"
#include "base/quillmark_global_vars.h"
#include "base/ui/style_manager.h"
#include "frame_api/main_page.h"
#include "frame_api/page_table.h"
#include "frame_fixture.h"
#include "tests/support/scoped_env.h"

using vx::ui::TStyleManager;

namespace {

class FirstUse : public FrameTest {
protected:
    std::unique_ptr<vx::app::TfmMain> shown() {
        auto frame = start();
        frame->show();
        QApplication::setActiveWindow(frame.get());
        QCoreApplication::processEvents();
        return frame;
    }
};

TEST_F(FirstUse, TheSearchBoxKeepsEveryTypedLetter) {
    auto frame = shown();
    QLineEdit* box = frame->aopHome->searchCategory;
    box->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(box, QStringLiteral("Lauf"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->text(), QStringLiteral("Lauf"));
    EXPECT_TRUE(box->hasFocus()) << "the found button took the keyboard";
    // The find is marked all the same: "lauf" is a keyword of the drives page.
    EXPECT_GE(frame->aopHome->CategoryButtons1->SelectedCategory(), 0);
}

TEST_F(FirstUse, TheHintBoxOfAPageTakesTheKeyboardAndClosesWithEscapeOrEnter) {
    auto frame = shown();
    int closed = 0;
    for (int page = 1; page < vx::app::PageCount && closed < 2; ++page) {
        frame->GotoPage(page, false, false);
        QCoreApplication::processEvents();
        if (!frame->pnlDescriptionMain->isVisible()) continue;
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && frame->pnlDescriptionMain->isAncestorOf(focused))
            << "page " << page << ": the keyboard is not in the box";
        QTest::keyClick(focused, closed == 0 ? Qt::Key_Escape : Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame->pnlDescriptionMain->isVisible()) << "page " << page;
        ++closed;
    }
    EXPECT_EQ(closed, 2) << "two pages with a hint box were expected";
}

TEST_F(FirstUse, ButtonsThatCanDoNothingHereSaySo) {
    // A PATH where no tool and no xdg-open can be found.
    vxtest::ScopedEnv path("PATH", vxtest::Sandbox::current().tmpDir().c_str());
    auto frame = shown();
    auto* services = frame->findChild<QAction*>(QStringLiteral("acDienste"));
    ASSERT_NE(services, nullptr);
    services->trigger();
    auto* disks = frame->findChild<QAction*>(QStringLiteral("acDatentraegerverwaltung"));
    ASSERT_NE(disks, nullptr);
    disks->trigger();
    frame->PageMenuItemClick(100);  // "Hilfe" of the page menu, on the home page
    frame->OpenWithShell(QStringLiteral("https://www.vellumtrex.de/loeschverfahren"));
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(messages[0].contains("Dienste") && messages[0].contains("kein entsprechendes"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("gnome-disks")) << messages[1].toStdString();
    EXPECT_TRUE(messages[2].contains("Hilfe")) << messages[2].toStdString();
    EXPECT_TRUE(messages[3].contains("https://www.vellumtrex.de/loeschverfahren"))
        << messages[3].toStdString();
}

TEST_F(FirstUse, TheCaptionNamesTheProgramOnceWithoutALeadingDash) {
    auto frame = start();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Vellumtrex Rirozere PC-Version"));
}

TEST_F(FirstUse, TheDefaultSizeShowsEveryPageTabWhereTheScreenAllows) {
    auto frame = shown();
    const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
    QTabBar* bar = frame->aopMain_noTheming->tabBar();
    int tabs = 0;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabVisible(i)) tabs += bar->tabRect(i).width();
    if (tabs + 40 <= available) {
        EXPECT_FALSE(frame->aopMain_noTheming->btnScrollForward->isVisible())
            << "width " << frame->width() << " for tabs of " << tabs;
    } else {
        EXPECT_LE(frame->width(), available);
    }
    // A screen wide enough: the size follows the tabs; a narrow one bounds it.
    EXPECT_EQ(vx::app::DefaultWindowSize(600).width(), std::min(800, available));
    EXPECT_EQ(vx::app::DefaultWindowSize(100000).width(), available);
}

TEST_F(FirstUse, AChosenStyleIsInTheSettingsFileAtOnce) {
    ASSERT_TRUE(TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/Windows10 Dark.vsf"));
    ASSERT_TRUE(TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/Windows10 Clear Day.vsf"));
    auto frame = shown();
    frame->aopSettings->FillStyleList();
    QComboBox* box = frame->aopSettings->cbBoxSkins;
    const int index = box->findText(QStringLiteral("Windows10 Clear Day"));
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
    // As a companion program started now reads it.
    vx::base::TProfileIniFile ini(frame->Folders().DataFolder + QStringLiteral("Rirozere.ini"));
    EXPECT_EQ(ini.ReadString("Settings", "Style", ""), QStringLiteral("Windows10 Clear Day"));
    TStyleManager::Reset();
}

}  // namespace
