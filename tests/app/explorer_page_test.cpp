// The file-manager page offscreen against a stand-in window: drops with exact path comparison,
// dropped folders, the empty-folder question, the access step without administrator rights,
// "Zur Merkliste" past a Trash folder; and a real run through the main window.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <unistd.h>

#include "file_pages_fixture.h"
#include "filetools/explorer_page.h"
#include "filetools/shredder_list_view.h"
#include "frame_fixture.h"
#include "tests/support/sandbox.h"

using namespace vx::app;

namespace {

QString tmp(const std::string& rel) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + rel);
}
QString write(const std::string& rel, const std::string& content = "data") {
    return QString::fromStdString(vxtest::Sandbox::current().writeFile(rel, content));
}

class ExplorerPageTest : public ::testing::Test {
protected:
    StandInFrame frame;
    std::unique_ptr<TExplorerPage> page;
    void SetUp() override {
        page = std::make_unique<TExplorerPage>(frame, frame);
        page->InitStartState();
    }
};

TEST_F(ExplorerPageTest, DropsCompareExactlyAndExpandFolders) {
    const QString f = write("d/one.txt"), a = write("d/a.txt"), A = write("d/A.txt");
    page->DropFileTargetDrop({f, f, a, A, tmp("d/missing")});
    EXPECT_EQ(frame.list.Items(), (QStringList{f, a, A}));
    EXPECT_TRUE(page->btnErase->isEnabled());
    EXPECT_FALSE(frame.busy);
    EXPECT_EQ(frame.actions, (QStringList{"+Sammle Einträge", "-Sammle Einträge"}));

    const QString x = write("tree/x.bin"), y = write("tree/sub/y.bin");
    page->DropFileTargetDrop({tmp("tree")});
    EXPECT_TRUE(frame.list.Items().contains(x));
    EXPECT_TRUE(frame.list.Items().contains(y));
    EXPECT_EQ(frame.list.Count(), 5);
    EXPECT_EQ(frame.list.DroppedFolders(), QStringList{tmp("tree")});
    EXPECT_TRUE(frame.log.contains(QStringLiteral("Verzeichnis %1 aufgelöst").arg(tmp("tree"))));
    EXPECT_TRUE(frame.questions.isEmpty());

    // The Delete key and "doch nicht löschen" take selected rows out.
    page->lbAutoShredder->selectAll();
    page->btnErhaltenClick();
    EXPECT_EQ(frame.list.Count(), 0);
    EXPECT_FALSE(page->btnErase->isEnabled());
}

TEST_F(ExplorerPageTest, EmptyFolderTreeYesRemovesOnlyEmptyFolders) {
    QDir().mkpath(tmp("e/a"));
    QDir().mkpath(tmp("e/b/c"));
    QDir().mkpath(tmp("e/d"));
    ASSERT_EQ(symlink("/etc/hostname", tmp("e/d/link").toLocal8Bit().constData()), 0);
    frame.answers = {vx::ui::mrYes};
    page->DropFileTargetDrop({tmp("e")});
    EXPECT_EQ(frame.list.Count(), 0);
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].contains("SOFORT löschen"));
    EXPECT_FALSE(QFileInfo::exists(tmp("e/a")));
    EXPECT_FALSE(QFileInfo::exists(tmp("e/b")));
    EXPECT_TRUE(QFileInfo(tmp("e/d/link")).isSymLink());
    EXPECT_TRUE(QFileInfo(tmp("e")).isDir());

    // No: nothing is touched.
    QDir().mkpath(tmp("f/g"));
    page->DropFileTargetDrop({tmp("f")});
    EXPECT_TRUE(QFileInfo(tmp("f/g")).isDir());
}

TEST_F(ExplorerPageTest, WithoutAdminRightsAHeldFileLeavesTheList) {
    const QString held = write("h/held.txt"), free = write("h/free.txt");
    QProcess holder;
    holder.start("/bin/sh", {"-c", "exec 3<\"$0\"; echo ready; exec sleep 60", held});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    frame.admin = false;

    frame.answers = {vx::ui::mrYes};
    page->DropFileTargetDrop({held, free});
    EXPECT_EQ(frame.list.Items(), QStringList{free});
    EXPECT_TRUE(frame.log.contains("2:Fehlende Rechte beim Versuch folgende Dateien zu löschen: / Versuchen Sie das "
                                   "Löschen mit Administratorrechten oder den Sonderfunktionen"));
    EXPECT_TRUE(frame.log.contains(held));
    ASSERT_EQ(frame.questions.size(), 1);
    EXPECT_TRUE(frame.questions[0].contains("fehlender Rechte"));

    frame.list.Clear();
    page->DropFileTargetDrop({held, free});  // answered No
    EXPECT_EQ(frame.list.Count(), 0);
    holder.kill();
    holder.waitForFinished();
}

TEST_F(ExplorerPageTest, ZurMerklisteSkipsTrashAndWarns) {
    const QString z = write("m/z.txt"), y = write("m/sub/y.txt");
    write("m/sub/y.doc");
    write("m/.Trash-0/files/old.txt");
    write("m/sub/.Trash/0/files/older.txt");
    ASSERT_TRUE(page->OpenFolder(tmp("m")));
    page->cbFilterText->setCurrentText("*.txt");
    page->cbRekursiveAdd->setChecked(true);
    page->btnToShredderListClick();
    QStringList items = frame.list.Items();
    items.sort();
    EXPECT_EQ(items, (QStringList{y, z}));
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].contains("Papierkorb"));
    EXPECT_TRUE(page->btnErase->isEnabled());
    EXPECT_FALSE(frame.cancel);

    // Without subfolders only the files shown are taken, and no warning.
    frame.list.Clear();
    frame.boxes.clear();
    page->cbRekursiveAdd->setChecked(false);
    page->btnToShredderListClick();
    EXPECT_EQ(frame.list.Items(), QStringList{z});
    EXPECT_TRUE(frame.boxes.isEmpty());
}

TEST_F(ExplorerPageTest, AutoShredAsksAndNoUnticks) {
    const QString f = write("auto/f.txt");
    page->cbAuto->setChecked(true);
    frame.answers = {vx::ui::mrNo};
    page->DropFileTargetDrop({f});
    EXPECT_FALSE(page->cbAuto->isChecked());
    EXPECT_EQ(frame.autoShredRuns, 0);
    page->cbAuto->setChecked(true);
    frame.answers = {vx::ui::mrYes};
    page->DropFileTargetDrop({f});
    EXPECT_EQ(frame.autoShredRuns, 1);
}

TEST_F(ExplorerPageTest, ShowFolderInExplorerSelectsTheFile) {
    const QString f = write("show/pick.me");
    write("show/other");
    page->ShowFolderInExplorer(tmp("show"), "pick.me", false);
    EXPECT_EQ(page->CurrentFolder(), tmp("show"));
    EXPECT_EQ(page->SelectedListPath(), f);
    page->ShowFolderInExplorer(tmp("nicht-da"), "x", false);
    EXPECT_EQ(page->CurrentFolder(), tmp("show"));
}

class ExplorerRealRun : public FrameTest {};

TEST_F(ExplorerRealRun, ShreddingTheListRemovesTheFiles) {
    auto frame = start({"-HIDE"});
    TQuillmarkSettings& s = frame->Settings();
    s.Method = TEraseMethod::CryptoRandom;
    s.RoundsFile = 1;
    s.SSDSingleCryptoRandom = false;
    s.SSDTrimAfterDelete = false;
    frame->FbIsAdmin = true;
    const QString a = write("run/a.txt", std::string(5000, 'a'));
    const QString b = write("run/sub/b.txt", std::string(70000, 'b'));
    frame->aopExplorer->DropFileTargetDrop({a, tmp("run/sub")});
    ASSERT_EQ(frame->ShredderList().Count(), 2);
    frame->aopExplorer->btnErase_Click();
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(frame->ShredderList().Count(), 0);
    EXPECT_FALSE(frame->FbIsBusy);
    // The dropped folder went once the run had emptied it.
    EXPECT_FALSE(QFileInfo::exists(tmp("run/sub")));
}

}  // namespace
