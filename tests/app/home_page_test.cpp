// The home page: Category.dat, the keyword search, [CatPanels] and the system tools.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <memory>

#include "frame_api/main_frame.h"
#include "app/pages/category_buttons.h"
#include "app/pages/category_layout.h"
#include "app/pages/category_panel.h"
#include "app/pages/home_page.h"
#include "app/pages/system_tools.h"
#include "frame_api/settings_model.h"
#include "base/profile_ini_file.h"
#include "base/ui/theme_adaptor.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;

namespace {

class HomeFrame : public IMainFrame {
  public:
    void GotoPage(int Page, bool, bool) override { page = Page; }
    int ActivePageIndex() const override { return page; }
    bool IsBusy() const override { return false; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return false; }
    vx::base::TProfileIniFile* SettingsFile() override { return ini.get(); }
    TQuillmarkSettings& Settings() override { return settings; }

    int page = 0;
    std::unique_ptr<vx::base::TProfileIniFile> ini;
    TQuillmarkSettings settings;
};

class HomePageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = QString::fromStdString(vxtest::Sandbox::current().home()) + "/data/";
        QDir().mkpath(folder);
        frame.ini = std::make_unique<vx::base::TProfileIniFile>(folder + "Rirozere.ini");
        for (const TGotoAction& entry : GotoActions()) {
            auto* action = new QAction(QString::fromUtf8(entry.Caption), &owner);
            action->setObjectName(QString::fromLatin1(entry.Name));
            gotoActions << action;
        }
        page = std::make_unique<THomePage>(frame);
        page->SetActionSource([this](const QString& name) -> QAction* {
            for (QAction* action : gotoActions)
                if (action->objectName() == name) return action;
            return nullptr;
        });
        page->SetCategoryButtonStreamFile(folder + "Category.dat");
    }

    QString selectedAction() const {
        const auto& layout = page->CategoryButtons1->Categories();
        const int c = page->CategoryButtons1->SelectedCategory();
        const int i = page->CategoryButtons1->SelectedItem();
        return c < 0 ? QString() : layout[c].Items[i];
    }
    void pressDown() { QTest::keyClick(page->searchCategory, Qt::Key_Down); }

    QString folder;
    HomeFrame frame;
    QObject owner;
    QList<QAction*> gotoActions;
    std::unique_ptr<THomePage> page;
};

QByteArray defaultStream() { return WriteCategoryStream(DefaultCategoryLayout()); }

}  // namespace

TEST_F(HomePageTest, AReorderedArrangementComesBackFromCategoryDat) {
    page->InitializeCategoryButtons();
    EXPECT_EQ(page->CategoryButtons1->Categories(), DefaultCategoryLayout());
    // "Notepad" from the system tools to the top of the favourites, the last favourite first.
    ASSERT_TRUE(page->CategoryButtons1->MoveItem(2, 9, 0, 0));
    ASSERT_TRUE(page->CategoryButtons1->MoveItem(0, 4, 0, 0));
    page->CategoryButtons1->SetCollapsed(1, false);
    const TCategoryLayout arranged = page->CategoryButtons1->Categories();
    EXPECT_EQ(arranged[0].Items.mid(0, 2),
              QStringList({"acStartForensicTool", "acNotepad"}));
    page->SaveCategoryButtons();

    THomePage next(frame);
    next.SetCategoryButtonStreamFile(folder + "Category.dat");
    next.InitializeCategoryButtons();
    EXPECT_EQ(next.CategoryButtons1->Categories(), arranged);
}

TEST(CategoryDat, DamagedFilesAreRefusedWhole) {
    const QByteArray good = defaultStream();
    ASSERT_TRUE(ReadCategoryStream(good).has_value());
    // Cut anywhere.
    for (int length = 0; length < good.size(); ++length)
        EXPECT_FALSE(ReadCategoryStream(good.left(length))) << "cut at " << length;
    // A caption whose UTF-8 count runs past the end.
    QByteArray huge = good;
    const int caption = huge.indexOf("\x07" "Caption") + 8;
    huge[caption] = 20;
    huge.insert(caption + 1, QByteArray("\xFF\xFF\xFF\x7F", 4));
    EXPECT_FALSE(ReadCategoryStream(huge));
    // A property the control does not write.
    QByteArray unknown = good;
    unknown.replace(QByteArray("\x08" "TabOrder"), QByteArray("\x08" "TabOrdex"));
    QString why;
    EXPECT_FALSE(ReadCategoryStream(unknown, &why));
    EXPECT_FALSE(why.isEmpty());
    // Bytes after the end.
    EXPECT_FALSE(ReadCategoryStream(good + QByteArray(1, '\0')));
}

TEST_F(HomePageTest, ADamagedCategoryDatLeavesTheDefaults) {
    QByteArray damaged = defaultStream();
    damaged.replace(QByteArray("\x08" "TabOrder"), QByteArray("\x08" "Tabxrder"));
    QFile file(folder + "Category.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    page->InitializeCategoryButtons();
    EXPECT_EQ(page->CategoryButtons1->Categories(), DefaultCategoryLayout());
}

TEST_F(HomePageTest, FehlerFindsThreeEntriesAndWraps) {
    page->InitializeCategoryButtons();
    page->searchCategory->setFocus();
    QTest::keyClicks(page->searchCategory, "fehler");
    EXPECT_EQ(selectedAction(), "acGotoSystemError");
    EXPECT_EQ(page->FLastMatchedCategoryEntryIndex(), 2);
    EXPECT_EQ(page->SearchIndicatorColor(), QColor(0x00, 0x80, 0x00));
    pressDown();
    EXPECT_EQ(page->FLastMatchedCategoryEntryIndex(), 16);
    EXPECT_EQ(selectedAction(), "acSchrittaufzeichnung");
    EXPECT_FALSE(page->CategoryButtons1->Categories()[2].Collapsed);
    pressDown();
    EXPECT_EQ(page->FLastMatchedCategoryEntryIndex(), 18);
    EXPECT_EQ(selectedAction(), "acSpeicherdiagnose");
    pressDown();
    EXPECT_EQ(page->FLastMatchedCategoryEntryIndex(), 2);
    EXPECT_EQ(selectedAction(), "acGotoSystemError");
}

TEST_F(HomePageTest, SsdOpensItsGroupAndStaysOnItsButton) {
    page->InitializeCategoryButtons();
    ASSERT_TRUE(page->CategoryButtons1->Categories()[1].Collapsed);
    page->searchCategory->setText("ssd");
    EXPECT_EQ(selectedAction(), "acGotoDrives");
    EXPECT_FALSE(page->CategoryButtons1->Categories()[1].Collapsed);
    pressDown();
    EXPECT_EQ(selectedAction(), "acGotoDrives");
    // Enter runs the selected button's action.
    int triggered = 0;
    QObject::connect(page->Action("acGotoDrives"), &QAction::triggered, [&] { ++triggered; });
    QTest::keyClick(page->searchCategory, Qt::Key_Return);
    EXPECT_EQ(triggered, 1);
}

// Typed letter by letter, "Einrichtung" passes prefixes that mark other buttons ("ei" is in
// "freier" of the drives page); Enter then starts the wizard and runs none of them.
TEST_F(HomePageTest, EinrichtungAndEnterStartTheWizardOnly) {
    page->InitializeCategoryButtons();
    int wizard = 0;
    page->OnStartWizard = [&] { ++wizard; };
    int other = 0;
    for (QAction* action : gotoActions) QObject::connect(action, &QAction::triggered, [&] { ++other; });
    page->searchCategory->setFocus();
    QTest::keyClicks(page->searchCategory, "Einrichtung");
    EXPECT_EQ(page->SearchIndicatorColor(), QColor(0x00, 0x80, 0x00));
    QTest::keyClick(page->searchCategory, Qt::Key_Return);
    EXPECT_EQ(wizard, 1);
    EXPECT_EQ(other, 0);
    // A text that finds nothing runs nothing.
    page->searchCategory->setText("xyzzy");
    QTest::keyClick(page->searchCategory, Qt::Key_Return);
    EXPECT_EQ(wizard + other, 1);
}

TEST_F(HomePageTest, TheIndicatorIsRedWithoutMatchAndPanelColouredWhenEmpty) {
    page->InitializeCategoryButtons();
    page->searchCategory->setText("xyzzy");
    EXPECT_EQ(page->SearchIndicatorColor(), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(page->FLastMatchedCategoryEntryIndex(), -1);
    page->searchCategory->clear();
    EXPECT_EQ(page->SearchIndicatorColor(), vx::ui::TThemeAdaptor::GetPanelColor());
}

TEST_F(HomePageTest, PanelStatesStopAtTheFirstMissingKey) {
    frame.ini->WriteBool("CatPanels", "Collapes0", false);
    frame.ini->WriteBool("CatPanels", "Collapes2", true);
    ASSERT_TRUE(page->cpInfoCenter->Collapsed());
    ASSERT_FALSE(page->cpRoommaker->Collapsed());
    page->LoadCategoryPanelStates();
    EXPECT_FALSE(page->cpInfoCenter->Collapsed());
    EXPECT_FALSE(page->cpRoommaker->Collapsed());  // behind the missing key 1

    page->cpRegistryCleaner->SetCollapsed(true);
    page->SaveCategoryPanelStates();
    vx::base::TProfileIniFile reread(folder + "Rirozere.ini");
    EXPECT_FALSE(reread.ReadBool("CatPanels", "Collapes0", true));
    EXPECT_TRUE(reread.ReadBool("CatPanels", "Collapes1", false));
    EXPECT_FALSE(reread.ReadBool("CatPanels", "Collapes3", true));
}

TEST_F(HomePageTest, ResettingTheStatisticsClearsEveryCounter) {
    page->FStatistics.Found[2] = 7;
    page->FStatistics.Fixed[2] = 3;
    page->FStatistics.Analyses = 4;
    page->pbRoomMaker->setMaximum(100);
    page->pbRoomMaker->setValue(40);
    page->ResetStatisticCounters();
    EXPECT_EQ(page->FStatistics.Found[2], 0);
    EXPECT_EQ(page->FStatistics.Analyses, 0);
    EXPECT_EQ(page->FStatistics.LastAnalysis, -1);
    EXPECT_EQ(page->pbRoomMaker->maximum(), 0);
    // With nothing counted the panel shows its example bars.
    EXPECT_EQ(page->pbRegHigh->format(), QStringLiteral("100/80"));
    // The emptied space maker bar still says what it counts: drawn with its text, it differs
    // from the same bar drawn without.
    QProgressBar* bar = page->pbRoomMaker;
    bar->resize(240, 24);
    const QImage withText = bar->grab().toImage();
    const QString format = bar->format();
    bar->setFormat(QString());
    const QImage without = bar->grab().toImage();
    bar->setFormat(format);
    EXPECT_NE(withText, without);
}

TEST(SystemTools, TheFirstInstalledCounterpartStartsWithItsArguments) {
    EXPECT_FALSE(RunSystemTool(-1));
    EXPECT_FALSE(RunSystemTool(23));
    const auto& box = vxtest::Sandbox::current();
    const std::string out = box.tmpDir() + "/args";
    // The power options: the first candidate, with its panel argument as given.
    const std::string first = box.writeFile("tools/gnome-control-center",
                                            "#!/bin/sh\necho \"$1\" > '" + out + "'\n");
    const std::string second = box.writeFile("tools/xfce4-power-manager-settings",
                                             "#!/bin/sh\necho second > '" + out + "'\n");
    for (const std::string& script : {first, second})
        QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::ExeOwner);
    vxtest::ScopedEnv path("PATH", QFileInfo(QString::fromStdString(first)).absolutePath().toStdString());
    EXPECT_FALSE(RunSystemTool(16));  // nothing installed
    EXPECT_FALSE(RunSystemTool(18));  // services: no counterpart
    ASSERT_TRUE(RunSystemTool(14));
    QFile result(QString::fromStdString(out));
    for (int i = 0; i < 300 && (!result.exists() || result.size() == 0); ++i) QTest::qWait(10);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll().trimmed(), "power");
}
