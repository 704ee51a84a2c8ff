// The duplicate finder page offscreen against a stand-in window: folders checked in the tree and
// "Analyse starten" clicked, the groups and the savings label, the file-type check, and "Abbruch"
// in each phase.
#include "filetools/duplicate_finder_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "frame_api/cancel_flags.h"
#include "app/pages/settings_page.h"
#include "file_pages_fixture.h"
#include "filetools/explorer_page.h"
#include "frame_fixture.h"
#include "ignore_list_driver.h"
#include "filetools/checked_folder_model.h"
#include "filetools/duplicate_result_view.h"
#include "tests/support/sandbox.h"

using namespace vx::app;
using namespace vx::filetools;

namespace {

class DuplicateFrame : public StandInFrame {
  public:
    QStringList infos;
    std::function<void(const QString&)> onLog;
    int resets = 0;
    void ShowCurrentActionInfo(const QString& Text) override { infos << Text; }
    void AddLogEntryEx(const QString& Msg, int Image, const QString& Detail, bool WithDetail,
                       bool Stamp, int Kind) override {
        StandInFrame::AddLogEntryEx(Msg, Image, Detail, WithDetail, Stamp, Kind);
        if (onLog) onLog(Msg);
    }
    void ResetProgressControls() override { ++resets; }
    QStringList important;  // folders, with trailing "/"
    bool InImportantFolder(const QString& FileName) const override {
        for (const QString& folder : important)
            if (FileName.startsWith(folder)) return true;
        return false;
    }
};

class DuplicateFinderPageTest : public ::testing::Test {
  protected:
    const vxtest::Sandbox& box = vxtest::Sandbox::current();
    std::string root = box.makeDir("t");
    TCancelFlags flags;
    DuplicateFrame frame;
    std::unique_ptr<TDuplicateFinderPage> page;

    QString q(const std::string& rel) const { return QString::fromStdString(root + "/" + rel); }
    void put(const std::string& rel, const std::string& content) {
        box.writeFile("t/" + rel, content);
    }

    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        put("big/a.bin", std::string(5000, 'b'));
        put("copy/a.bin", std::string(5000, 'b'));
        put("ign/a.bin", std::string(5000, 'b'));
        put("small/n.txt", std::string(50, 's'));
        put("s2/n.txt", std::string(50, 's'));
        put("s3/n.txt", std::string(50, 's'));
        put("h1/same.dat", "one file, two names");
        box.makeDir("t/h2");
        ASSERT_EQ(link((root + "/h1/same.dat").c_str(), (root + "/h2/same.dat").c_str()), 0);
        put("other/a.bin", std::string(5000, 'c'));  // same size and name, other content

        box.writeFile("prog/dupfinderextensions.bin",
                      "[*.bin]\r\nLevel=0\r\n[*.txt]\r\nLevel=1\r\n[*.dat]\r\n");
        page = std::make_unique<TDuplicateFinderPage>(frame, frame, flags);
        page->LoadDuplicateFinderGroups(QString::fromStdString(box.tmpDir() + "/prog"));
        TQuillmarkSettings settings;
        settings.LevelSelected = 2;
        settings.DFPathIgnore = {q("ign")};
        page->ApplySettings(settings);
        page->SetTreeRoots({QString::fromStdString(root)});
        page->resize(900, 600);
        page->show();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Checks the tree's root by keyboard, as a user would.
    void checkRoot() {
        QTreeView* tree = page->tvDuplicateFinder;
        tree->setFocus();
        tree->setCurrentIndex(tree->model()->index(0, 0));
        QTest::keyClick(tree, Qt::Key_Space);
    }
    void start() { QTest::mouseClick(page->btnDFExecute, Qt::LeftButton); }
    // What "Abbruch" does to the page's flags.
    void cancelAll() {
        flags.FbDupFinderCancel = true;
        for (const auto& stop : flags.ScannerStops) stop();
        flags.FDFContinueCompare = false;
    }
    QStringList groupCaptions() const {
        QStringList out;
        for (int i = 0; i < page->ogDFSearchResult->GroupCount(); ++i)
            out << page->ogDFSearchResult->Group(i)->text(0);
        return out;
    }
    QStringList itemTexts(int group, int item) const {
        return TDuplicateResultView::ItemTexts(page->ogDFSearchResult->Group(group)->child(item));
    }
};

TEST_F(DuplicateFinderPageTest, CheckedFoldersGiveTheGroupsAndTheSavings) {
    EXPECT_FALSE(page->btnDFExecute->isEnabled());
    checkRoot();
    ASSERT_TRUE(page->btnDFExecute->isEnabled());
    EXPECT_EQ(page->FolderModel().CheckedFolders(), QStringList{QString::fromStdString(root)});
    start();

    // Largest size first; the group's first file, then the others from the last candidate.
    EXPECT_EQ(groupCaptions(), (QStringList{"4,88 KiloByte a.bin (2)", "50 Byte n.txt (3)"}));
    EXPECT_EQ(itemTexts(0, 0), (QStringList{"0", "31", q("big/a.bin"), "5000"}));
    EXPECT_EQ(itemTexts(0, 1), (QStringList{"0", "0", q("copy/a.bin"), "5000"}));
    EXPECT_EQ(itemTexts(1, 0), (QStringList{"0", "10", q("s2/n.txt"), "50"}));
    EXPECT_EQ(itemTexts(1, 1)[2], q("small/n.txt"));
    EXPECT_EQ(itemTexts(1, 2)[2], q("s3/n.txt"));
    EXPECT_EQ(page->FBytesToSave, 5100);
    EXPECT_EQ(page->lblDFResult->text(), "Das Einsparpotential beträgt 4,98 KiloByte");

    EXPECT_TRUE(frame.log.contains("Phase 1: Untersuche Verzeichnis " + q("big/")));
    EXPECT_FALSE(frame.log.contains("Phase 1: Untersuche Verzeichnis " + q("ign/")));
    EXPECT_EQ(frame.log.last(), "Duplikat Finder Ende");
    EXPECT_TRUE(frame.infos.contains("Phase 2: Vergleich potentieller Duplikate ..."));
    EXPECT_FALSE(frame.busy);
    EXPECT_FALSE(page->Comparing());
    EXPECT_GE(frame.resets, 1);
    for (QPushButton* b :
         {page->btnInteligentSelection, page->btnDFDeselectall, page->btnDFDeleteSelected})
        EXPECT_TRUE(b->isEnabled());

    // While another action runs the button does nothing.
    frame.busy = true;
    const int logged = int(frame.log.size());
    start();
    EXPECT_EQ(frame.log.size(), logged);
    frame.busy = false;

    // Without a file type: the warning, and the result of the last run stays.
    for (int i = 0; i < page->clbDuplikatFinderExtensions->count(); ++i)
        page->clbDuplikatFinderExtensions->item(i)->setCheckState(Qt::Unchecked);
    start();
    EXPECT_EQ(frame.boxes,
              QStringList{"Die Dateimaske ist fehlerhaft.\nBitte wechseln Sie zu den Einstellungen "
                          "und legen Sie eine gültige Dateimaske fest."});
    EXPECT_EQ(page->ogDFSearchResult->GroupCount(), 2);
    EXPECT_TRUE(page->lblDFResult->text().isEmpty());
    EXPECT_EQ(frame.log.last(), "Duplikat Finder Ende");
    EXPECT_FALSE(frame.busy);
}

TEST_F(DuplicateFinderPageTest, TheLevelDecidesTheFileTypesAndTheIdentityBoxTheNames) {
    TQuillmarkSettings settings;
    settings.LevelSelected = 0;  // "*.txt" (level 1) is left out
    settings.Identity = false;
    page->ApplySettings(settings);
    put("big/renamed.bin", std::string(5000, 'b'));
    checkRoot();
    start();
    ASSERT_EQ(page->ogDFSearchResult->GroupCount(), 1);
    EXPECT_EQ(page->ogDFSearchResult->Group(0)->childCount(),
              4);  // a.bin x3 (none ignored now), renamed.bin
    EXPECT_EQ(page->FBytesToSave, 15000);
    TQuillmarkSettings collected;
    page->CollectSettings(collected);
    EXPECT_FALSE(collected.Identity);
}

TEST_F(DuplicateFinderPageTest, CancelInPhaseTwoKeepsTheGroupsFound) {
    page->CompareThreads = 1;
    std::atomic<bool> once{false};
    page->OnCompareRunDone = [&](int64_t) {
        if (once.exchange(true)) return;
        // "Abbruch" clicked on the window while the workers compare.
        QMetaObject::invokeMethod(
            page.get(), [this] { cancelAll(); }, Qt::BlockingQueuedConnection);
    };
    checkRoot();
    start();
    EXPECT_EQ(groupCaptions(), QStringList{"4,88 KiloByte a.bin (2)"});
    EXPECT_EQ(page->lblDFResult->text(), "Das Einsparpotential beträgt 4,88 KiloByte");
    EXPECT_FALSE(frame.log.contains("Abbruch Duplikat Finder"));
    EXPECT_EQ(frame.log.last(), "Duplikat Finder Ende");
    EXPECT_FALSE(frame.busy);
    EXPECT_TRUE(page->btnDFDeleteSelected->isEnabled());
}

TEST_F(DuplicateFinderPageTest, CancelInPhaseOneSkipsTheComparison) {
    frame.onLog = [this](const QString& msg) {
        if (msg.startsWith("Phase 1:")) cancelAll();
    };
    checkRoot();
    start();
    EXPECT_EQ(page->ogDFSearchResult->GroupCount(), 0);
    EXPECT_EQ(frame.log.filter("Phase 1:").size(), 1);
    EXPECT_TRUE(frame.log.contains("Abbruch Duplikat Finder"));
    EXPECT_EQ(frame.log.last(), "Duplikat Finder Ende");
    EXPECT_TRUE(page->lblDFResult->text().isEmpty());
    EXPECT_FALSE(page->btnInteligentSelection->isEnabled());
    EXPECT_FALSE(frame.busy);

    // The next run starts afresh.
    frame.onLog = nullptr;
    start();
    EXPECT_EQ(page->ogDFSearchResult->GroupCount(), 2);
}

}  // namespace

namespace {

// The commands on a result: intelligent selection keeps one copy; a removal takes off the list
// only what is gone (the stand-in shredder removes nothing); a plain delete removes for real.
TEST_F(DuplicateFinderPageTest, SelectionAndRemovalKeepWhatStaysOnDisk) {
    page->OrdinaryFile = [](const QString&) { return true; };
    page->cbDFQuarantaeneActive->setChecked(false);
    checkRoot();
    start();
    ASSERT_EQ(page->ogDFSearchResult->GroupCount(), 2);
    QTest::mouseClick(page->btnInteligentSelection, Qt::LeftButton);
    EXPECT_EQ(itemTexts(0, 0)[0], "0");
    EXPECT_EQ(itemTexts(0, 1)[0], "1");
    EXPECT_EQ(page->FCurrentBytesSaved, 5100);

    QTest::mouseClick(page->btnDFDeleteSelected, Qt::LeftButton);
    ASSERT_EQ(frame.shredRuns.size(), 1);
    EXPECT_EQ(page->ogDFSearchResult->GroupCount(), 2);  // nothing went: every item stays
    EXPECT_TRUE(frame.log.contains("Duplikat Finder: Datei nicht entfernt: " + q("copy/a.bin")));

    page->cbDFSecureDeleteDuplicats->setChecked(false);
    QTest::mouseClick(page->btnInteligentSelection, Qt::LeftButton);
    QTest::mouseClick(page->btnDFDeleteSelected, Qt::LeftButton);
    EXPECT_EQ(page->ogDFSearchResult->GroupCount(), 0);
    EXPECT_EQ(access((root + "/copy/a.bin").c_str(), F_OK), -1);
    EXPECT_EQ(access((root + "/big/a.bin").c_str(), F_OK), 0);
    EXPECT_EQ(page->FBytesToSave, 0);

    QTest::mouseClick(page->btnDFDeselectall, Qt::LeftButton);
    EXPECT_EQ(page->lblDFCurrentBytesSaved->text(), "Einsparung durch Auswahl: 0 Byte");
}

// The intelligent selection with the program's own classification: files in important folders are
// never picked, and a group keeps one copy.
TEST_F(DuplicateFinderPageTest, IntelligentSelectionLeavesImportantFolders) {
    checkRoot();
    start();
    ASSERT_EQ(groupCaptions(), (QStringList{"4,88 KiloByte a.bin (2)", "50 Byte n.txt (3)"}));
    QTest::mouseClick(page->btnInteligentSelection, Qt::LeftButton);
    EXPECT_EQ(itemTexts(1, 0)[0], "0");  // s2
    EXPECT_EQ(itemTexts(1, 1)[0], "1");  // small
    EXPECT_EQ(itemTexts(1, 2)[0], "1");  // s3
    EXPECT_EQ(page->FCurrentBytesSaved, 5100);

    // "small" is important; "s" is no prefix of "s2" or "s3".
    frame.important = {q("small/"), q("s/")};
    QTest::mouseClick(page->btnInteligentSelection, Qt::LeftButton);
    EXPECT_EQ(itemTexts(1, 0)[0], "1");
    EXPECT_EQ(itemTexts(1, 1)[0], "0");
    EXPECT_EQ(itemTexts(1, 2)[0], "1");

    frame.important = {QString::fromStdString(root) + "/"};
    QTest::mouseClick(page->btnInteligentSelection, Qt::LeftButton);
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < page->ogDFSearchResult->Group(g)->childCount(); ++i)
            EXPECT_EQ(itemTexts(g, i)[0], "0") << g << i;
    EXPECT_EQ(page->FCurrentBytesSaved, 0);
}

TEST_F(DuplicateFinderPageTest, ModesAndIgnoreCommands) {
    page->SetDupFinderMode(1);
    EXPECT_EQ(page->lblDFModus->text(), "Analyse-Modus: Fortgeschrittener");
    EXPECT_EQ(page->clbDuplikatFinderExtensions->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(page->clbDuplikatFinderExtensions->item(2)->checkState(), Qt::Unchecked);
    page->FDupUserDefinedSelection = "01";
    page->SetDupFinderMode(3);
    EXPECT_EQ(page->FDupUserDefinedSelection, "010");
    page->SetAllExtensionChecks(2);
    EXPECT_EQ(page->FDupUserDefinedSelection, "101");
    TQuillmarkSettings saved;
    page->CollectSettings(saved);
    EXPECT_EQ(saved.LevelSelected, 3);
    EXPECT_EQ(saved.UserSelection, "101");

    EXPECT_TRUE(page->AddToDupIgnorePaths(q("small") + "/"));
    EXPECT_FALSE(page->AddToDupIgnorePaths(q("ign")));
    EXPECT_EQ(page->lbDFIgnorePath->count(), 2);
    page->paramDaysQuarantine->setText("250");
    page->paramDaysQuarantineEditDone();
    EXPECT_EQ(page->paramDaysQuarantine->text(), "100");
}

// The stored level presses its button; a level outside the four buttons (a damaged settings
// file) leaves the mode as it was.
TEST_F(DuplicateFinderPageTest, AStoredLevelPressesItsButtonAndOthersChangeNothing) {
    page->SetDupFinderLevelButton(2);
    EXPECT_TRUE(page->btnDupFinderAdvanced_->isChecked());
    EXPECT_EQ(page->lblDFModus->text(), "Analyse-Modus: Experte");
    for (int level : {-1, 4, 99}) {
        page->SetDupFinderLevelButton(level);
        EXPECT_TRUE(page->btnDupFinderAdvanced_->isChecked()) << level;
        EXPECT_EQ(page->lblDFModus->text(), "Analyse-Modus: Experte") << level;
        TQuillmarkSettings saved;
        page->CollectSettings(saved);
        EXPECT_EQ(saved.LevelSelected, 2) << level;
    }
}

// The shipped file-type list, as it lies beside the built program: every line has a level, and
// the modes take media first, then documents and archives, then the rest.
TEST_F(DuplicateFinderPageTest, TheShippedFileTypesGrowWithTheMode) {
    const std::string program = VX_QUILLMARK;
    page->LoadDuplicateFinderGroups(QString::fromStdString(program.substr(0, program.rfind('/'))));
    QListWidget* list = page->clbDuplikatFinderExtensions;
    ASSERT_GT(list->count(), 20);
    ASSERT_EQ(page->FDuplicateFinderLevelString.size(), list->count());
    EXPECT_FALSE(list->findItems("*.jpg", Qt::MatchExactly).isEmpty());
    const auto checked = [&](const char* mask) {
        return list->findItems(mask, Qt::MatchExactly).value(0)->checkState() == Qt::Checked;
    };
    const struct {
        int mode;
        bool photo, document, program;
    } cases[] = {{0, true, false, false}, {1, true, true, false}, {2, true, true, true}};
    for (const auto& c : cases) {
        page->SetDupFinderMode(c.mode);
        EXPECT_EQ(checked("*.jpg"), c.photo) << c.mode;
        EXPECT_EQ(checked("*.pdf"), c.document) << c.mode;
        EXPECT_EQ(checked("*.exe"), c.program) << c.mode;
    }
}

// The options tab shows the page's own controls: what is edited there is what the page saves.
TEST_F(DuplicateFinderPageTest, SettingsTabEditsThePagesOwnValues) {
    TSettingsPage settings(frame);
    QWidget* tab = vxtest::showAdoptedTab(settings, "tsDupSettingsFinder", page->pnlDFSettings);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isAncestorOf(page->lbDFIgnorePath));
    EXPECT_TRUE(tab->isAncestorOf(page->cbDFQuarantaeneActive));
    EXPECT_TRUE(tab->isAncestorOf(page->btnDupFinderNormal));
    EXPECT_TRUE(tab->isAncestorOf(page->clbDuplikatFinderExtensions));
    // What is set on the tab shows at once in the labels under the page's result list.
    QTest::mouseClick(page->btnDupFinderNormal, Qt::LeftButton);
    EXPECT_EQ(page->GetDupFinderMode(), 1);
    EXPECT_EQ(page->lblDFModus->text(), "Analyse-Modus: Fortgeschrittener");
    QTest::mouseClick(page->cbDFQuarantaeneActive, Qt::LeftButton, {},
                      QPoint(8, page->cbDFQuarantaeneActive->height() / 2));
    EXPECT_EQ(page->lblDFQuarantine->text(), "Status Quarantäne: NICHT aktiv");
    TQuillmarkSettings collected;
    page->CollectSettings(collected);
    EXPECT_FALSE(collected.DoQuarantine);
    EXPECT_EQ(collected.DFPathIgnore, QStringList{q("ign")});

    // The fields under the lists: only an existing folder is taken, and the field empties then.
    vxtest::addThroughField(tab, "adeDFIgnorePath", "btnToPathIgnore", q("gone"));
    EXPECT_EQ(page->lbDFIgnorePath->count(), 1);
    EXPECT_EQ(tab->findChild<QLineEdit*>("adeDFIgnorePath")->text(), q("gone"));
    vxtest::addThroughField(tab, "adeDFIgnorePath", "btnToPathIgnore", q("small"));
    vxtest::addThroughField(tab, "afneDFIgnoreFile", "ilwinw", q("s2/n.txt"));
    EXPECT_EQ(tab->findChild<QLineEdit*>("adeDFIgnorePath")->text(), "");
    page->CollectSettings(collected);
    EXPECT_EQ(collected.DFPathIgnore, (QStringList{q("ign"), q("small")}));
    EXPECT_EQ(collected.DFFilesIgnore, QStringList{q("s2/n.txt")});
    // A clicked line shows in full under its list; "Löschen" takes it and empties the label.
    auto* detail = tab->findChild<QLabel*>("elblDFIgnorePath");
    vxtest::clickLine(page->lbDFIgnorePath, 1);
    EXPECT_EQ(detail->toolTip(), q("small"));
    vxtest::deleteThroughMenu(page->lbDFIgnorePath, 0);
    EXPECT_EQ(page->lbDFIgnorePath->count(), 1);
    EXPECT_EQ(page->lbDFIgnorePath->item(0)->text(), q("small"));
    EXPECT_EQ(detail->text(), "");

    QStringList opened;
    page->OpenSettingsTab = [&](const QString& name) { opened << name; };
    auto* link = page->findChild<QLabel*>("HTMLabel9");
    ASSERT_NE(link, nullptr);
    emit link->linkActivated("s");
    frame.busy = true;
    emit link->linkActivated("s");
    EXPECT_EQ(opened, QStringList{"tsDupSettingsFinder"});
}

// The folder tree's menu on the real window: "Zeige Verzeichnis ..." is offered for the folder
// the right click is on while it exists, and opens it in the file manager's folder tree.
class DuplicateTreeMenu : public FrameTest {};

TEST_F(DuplicateTreeMenu, ZeigeVerzeichnisOpensTheFolderInTheFileManagersTree) {
    const std::string base = vxtest::Sandbox::current().makeDir("tree");
    vxtest::Sandbox::current().makeDir("tree/Fotos");
    vxtest::Sandbox::current().makeDir("tree/Weg");
    const QString fotos = QString::fromStdString(base + "/Fotos");
    start({"-HIDE"})->SaveSettings();  // a run before: the setup wizard stays away
    auto frame = start();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->GotoPage(pgDuplicateFinder, false, false);
    TDuplicateFinderPage* page = frame->aopDuplicateFinder;
    page->SetTreeRoots({QString::fromStdString(base)});
    QTreeView* tree = page->tvDuplicateFinder;
    tree->expandAll();
    ASSERT_TRUE(waitFor([&] { return page->FolderModel().IndexOfFolder(fotos).isValid(); }));

    // A right click on a folder: the menu opens for that folder.
    const auto rightClick = [&](const QString& folder) -> QMenu* {
        const QModelIndex index = page->FolderModel().IndexOfFolder(folder);
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        waitFor([&] { return page->pmDuplicatFinderTree->isVisible(); }, 2000);
        return page->pmDuplicatFinderTree;
    };
    const QString gone = QString::fromStdString(base + "/Weg");
    QMenu* menu = rightClick(gone);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Zeige Verzeichnis ...");
    EXPECT_TRUE(page->miShowDirectory->isEnabled());
    menu->close();
    // A folder deleted since the tree was read is not offered.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    menu = rightClick(gone);
    EXPECT_FALSE(page->miShowDirectory->isEnabled());
    menu->close();

    menu = rightClick(fotos);
    ASSERT_TRUE(page->miShowDirectory->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(page->miShowDirectory).center());
    EXPECT_EQ(frame->ActivePageIndex(), pgExplorer);
    EXPECT_EQ(frame->aopExplorer->CurrentFolder(), fotos);
    const QModelIndex shown = frame->aopExplorer->ExplorerTree->currentIndex();
    EXPECT_EQ(shown.data(QFileSystemModel::FilePathRole).toString(), fotos);
}

}  // namespace
