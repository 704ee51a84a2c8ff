// The directories page offscreen against a stand-in window: entries and profiles through the
// page's dialogs, the grid's size label, narrowing and button, the temporary listing and the
// shredding of the ticked rows.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "file_pages_fixture.h"
#include "base/ui/task_dialog.h"
#include "filetools/directories_page.h"
#include "filetools/file_grid_model.h"
#include "tests/support/sandbox.h"

using namespace vx::app;
using namespace vx::filetools;

namespace {

QString tmp(const std::string& rel) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + rel);
}
QString write(const std::string& rel, const std::string& content = "data") {
    return QString::fromStdString(vxtest::Sandbox::current().writeFile(rel, content));
}

class DirectoriesPageTest : public ::testing::Test {
protected:
    StandInFrame frame;
    std::unique_ptr<TDirectoriesPage> page;
    QString chosenFolder, masks = "*.txt";
    bool subfolders = true;
    void SetUp() override {
        page = std::make_unique<TDirectoriesPage>(frame, frame);
        page->ChooseFolder = [this](const QString&, const QString&, const QString&) { return chosenFolder; };
        page->AskMasks = [this](QString& m) {
            m = masks;
            return true;
        };
        page->AskSubfolders = [this] { return subfolders; };
    }
};

TEST_F(DirectoriesPageTest, AddEntriesSaveAndLoadProfile) {
    QDir().mkpath(tmp("p1"));
    QDir().mkpath(tmp("p2"));
    chosenFolder = tmp("p1");
    page->btnAddClick();
    page->btnAddClick();  // the same entry again: not added
    subfolders = false;
    page->btnAddClick();  // another mark: a second entry
    chosenFolder = tmp("p2");
    page->btnAddClick();
    ASSERT_EQ(page->clbFolders->count(), 3);
    EXPECT_EQ(page->clbFolders->item(0)->text(), tmp("p1") + "/ |*.txt|REC");
    EXPECT_EQ(page->clbFolders->item(1)->text(), tmp("p1") + "/ |*.txt");
    page->clbFolders->item(1)->setCheckState(Qt::Unchecked);

    const QString file = tmp("list.fld");
    page->ChooseSaveFile = [&] { return file; };
    page->btnSaveClick();
    EXPECT_EQ(page->FLastPathList, file);
    EXPECT_EQ(vxtest::readFile(file.toStdString()),
              (tmp("p1") + "/ |*.txt|REC\r\n1\r\n" + tmp("p1") + "/ |*.txt\r\n0\r\n" + tmp("p2") + "/ |*.txt\r\n1\r\n")
                  .toStdString());

    page->clbFolders->clear();
    TQuillmarkSettings s;
    s.LastPathList = file;
    page->ApplySettings(s);
    ASSERT_EQ(page->clbFolders->count(), 3);
    EXPECT_EQ(page->clbFolders->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(page->GetCheckedDirectoryList(), (QStringList{tmp("p1") + "/ |*.txt|REC", tmp("p2") + "/ |*.txt"}));

    // A profile that cannot be read whole is forgotten at start; its first entry stays.
    write("odd.fld", "/x/ |*\r\n");
    s.LastPathList = tmp("odd.fld");
    page->ApplySettings(s);
    EXPECT_TRUE(page->FLastPathList.isEmpty());
    EXPECT_EQ(page->clbFolders->count(), 1);
    page->ChooseOpenFile = [] { return tmp("odd.fld"); };
    page->btnLoadClick();
    EXPECT_EQ(frame.boxes.size(), 1);
}

TEST_F(DirectoriesPageTest, GridLabelNarrowingAndShredding) {
    const QString a = write("g/Bericht.txt", std::string(2048, 'a'));
    const QString b = write("g/sub/bild.txt", std::string(1024, 'b'));
    write("g/c.doc", "c");
    page->SetEntries({{tmp("g") + "/ |*.txt|REC", true}});
    page->btnToListClick();
    ASSERT_EQ(page->Grid().rowCount(), 2);
    EXPECT_EQ(page->lblListedSize->text(), "Durch Löschen werden 3 KB frei.");
    EXPECT_TRUE(page->btnShredderListe->isEnabled());
    EXPECT_EQ(frame.actions.first(), "+Sammle Dateien aus Verzeichnissen");

    page->edtNarrowDirSearch->setText("nichts");
    EXPECT_EQ(page->NarrowState(), 2);
    EXPECT_TRUE(page->lblListedSize->text().isEmpty());
    EXPECT_FALSE(page->btnShredderListe->isEnabled());
    page->edtNarrowDirSearch->setText("BERICHT");
    EXPECT_EQ(page->NarrowState(), 1);
    EXPECT_EQ(page->lblListedSize->text(), "Durch Löschen werden 2 Kilobyte frei.");
    EXPECT_TRUE(page->btnShredderListe->isEnabled());

    page->btnShredderListeClick();
    ASSERT_EQ(frame.shredRuns.size(), 1);
    EXPECT_EQ(frame.shredRuns[0], QStringList{a});
    ASSERT_EQ(page->Grid().rowCount(), 1);
    EXPECT_EQ(page->Grid().Rows()[0].Path, b);
    EXPECT_FALSE(frame.busy);
    EXPECT_TRUE(frame.log.contains("Beende Aktion Lösche Dateiauswahl"));

    // The header box on an empty grid does nothing; unticked rows are never shredded.
    page->sgDIRSearchResultCheckBoxClick(false);
    EXPECT_FALSE(page->btnShredderListe->isEnabled());
    page->btnShredderListeClick();
    EXPECT_TRUE(frame.shredRuns[1].isEmpty());
    page->Listeleeren1Click();
    page->sgDIRSearchResultCheckBoxClick(true);
    EXPECT_EQ(page->Grid().rowCount(), 0);
}

TEST_F(DirectoriesPageTest, EmptyListWarnsAndTemporaryFilesAreListed) {
    page->btnToListClick();
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].startsWith("Im aktuellen Profil sind keine Verzeichnisse"));

    const QString t1 = write("t1.tmp", "12345");
    page->btnTempFilesClick();
    bool found = false;
    for (const TFileGridRow& row : page->Grid().Rows()) found |= row.Path == t1;
    EXPECT_TRUE(found);
    EXPECT_TRUE(frame.log.contains("Ende Auflistung temporäre Dateien"));
    EXPECT_TRUE(frame.log.contains("Suche in " + tmp("")));

    page->btnTo1AnchorClick();
    page->btnTo1AnchorClick();
    ASSERT_EQ(page->clbFolders->count(), 1);
    EXPECT_EQ(page->clbFolders->item(0)->text(), tmp("") + " |*;|REC");
}

// The mask dialog and the subfolder question of "Eintrag hinzufügen" as the user meets them:
// each hides its hint behind "Weitere Hinweise...", shows it on a click with the caption
// "Hinweise verbergen", and hides it again on the next.
TEST(DirectoriesPageDialogs, TheHintTogglesShowAndHideTheHints) {
    StandInFrame frame;
    TDirectoriesPage page(frame, frame);
    QDir().mkpath(tmp("h1"));
    page.ChooseFolder = [](const QString&, const QString&, const QString&) { return tmp("h1"); };
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    struct Seen {
        QString before, shown, hidden, hint;
        bool hintVisibleBefore = true, hintVisibleShown = false, hintVisibleHidden = true;
    };
    Seen masks, subfolders;
    // Clicks the toggle twice and records what it showed each time.
    const auto toggleTwice = [](vx::ui::TTaskDialog* dlg, Seen& seen) {
        seen.before = dlg->btnToggleHint->text();
        seen.hintVisibleBefore = dlg->lblExpandedText->isVisible();
        QTest::mouseClick(dlg->btnToggleHint, Qt::LeftButton);
        seen.shown = dlg->btnToggleHint->text();
        seen.hintVisibleShown = dlg->lblExpandedText->isVisible();
        seen.hint = dlg->lblExpandedText->text();
        QTest::mouseClick(dlg->btnToggleHint, Qt::LeftButton);
        seen.hidden = dlg->btnToggleHint->text();
        seen.hintVisibleHidden = dlg->lblExpandedText->isVisible();
    };
    QStringList dialogs;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<vx::ui::TTaskDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || dialogs.contains(dlg->objectName())) return;
        dialogs << dlg->objectName();
        if (dlg->objectName() == "querydlg") {
            toggleTwice(dlg, masks);
            dlg->edtInput->selectAll();
            QTest::keyClicks(dlg->edtInput, "*.log");
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        } else {
            toggleTwice(dlg, subfolders);
            QTest::mouseClick(dlg->btnYes, Qt::LeftButton);
        }
    });
    driver.start();
    QTest::mouseClick(page.btnAdd, Qt::LeftButton);
    driver.stop();

    EXPECT_EQ(dialogs, QStringList({"querydlg", "AskDialog"}));
    for (const Seen* seen : {&masks, &subfolders}) {
        EXPECT_EQ(seen->before, "Weitere Hinweise...");
        EXPECT_FALSE(seen->hintVisibleBefore);
        EXPECT_EQ(seen->shown, "Hinweise verbergen");
        EXPECT_TRUE(seen->hintVisibleShown);
        EXPECT_EQ(seen->hidden, "Weitere Hinweise...");
        EXPECT_FALSE(seen->hintVisibleHidden);
    }
    EXPECT_EQ(masks.hint, "Trennen Sie mehrere Dateimasken mit einem Strichpunkt (z.B. *.doc;*.xls)");
    EXPECT_EQ(subfolders.hint,
              "Falls Ja, sucht Vellumtrex Rirozere auch in Unterverzeichnissen nach Dateien.");
    ASSERT_EQ(page.clbFolders->count(), 1);
    EXPECT_EQ(page.clbFolders->item(0)->text(), tmp("h1") + "/ |*.log|REC");
}

}  // namespace
