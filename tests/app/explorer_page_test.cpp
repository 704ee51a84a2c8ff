// The file-manager page offscreen against a stand-in window: drops with exact path comparison,
// dropped folders, the empty-folder question, the access step without administrator rights,
// "Zur Merkliste" past a Trash folder; and real runs through the main window: shredding the
// list, and entries another user swaps into the shown folder.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <unistd.h>

#include "file_pages_fixture.h"
#include "filetools/explorer_page.h"
#include "filetools/shredder_list_view.h"
#include "frame_fixture.h"
#include "frame_api/page_table.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/swapped_entries.h"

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

// Root's window shows a folder of another user who swaps pipes, files and links in it
// (tests/support/swapped_entries.h): the window keeps answering, nobody waits on a pipe, and the
// file behind the link is never opened.
TEST_F(ExplorerRealRun, EntriesSwappedIntoTheShownFolderNeitherHoldTheWindowNorAreOpened) {
    VX_SKIP_UNLESS_ROOT();
    vxtest::SwappedEntries hers("watched");
    ASSERT_TRUE(hers.ok());
    const std::string& shown = hers.shown();

    start({"-HIDE"})->SaveSettings();  // a run before: the setup wizard stays away
    auto frame = start();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->GotoPage(pgExplorer, false, false);
    TExplorerPage* page = frame->aopExplorer;
    ASSERT_TRUE(page->OpenFolder(QString::fromStdString(shown)));
    auto* fs = qobject_cast<QFileSystemModel*>(
        static_cast<QSortFilterProxyModel*>(page->ExplorerList->model())->sourceModel());
    ASSERT_NE(fs, nullptr);
    const QModelIndex folder = fs->index(QString::fromStdString(shown));
    ASSERT_TRUE(waitFor([&] { return fs->rowCount(folder) == 2; }));

    ASSERT_TRUE(hers.start());
    const bool seen = waitFor([&] { return fs->rowCount(folder) == 4; });
    QTest::qWait(2000);
    hers.stop();

    EXPECT_TRUE(seen);
    hers.expectNeitherHeldNorOpened();
    // The list calls the link what it is, not what it leads to.
    EXPECT_EQ(fs->type(fs->index(QString::fromStdString(hers.link()))), QStringLiteral("Verknüpfung"));
}

class ExplorerInStyle : public StyledFrameTest {};

// In every shipped style each entry of the list shows an icon, a folder's not a file's, and its
// kind in German; nothing of it needs the entry opened.
TEST_P(ExplorerInStyle, EveryEntryShowsAnIconAndItsKind) {
    write("styled/Bericht.txt", "Zahlen");
    const QString folder = tmp("styled");
    ASSERT_TRUE(QDir().mkpath(tmp("styled/Fotos")));
    ASSERT_EQ(::symlink("Bericht.txt", tmp("styled/Verweis").toLocal8Bit().constData()), 0);
    auto frame = startStyled();
    frame->GotoPage(pgExplorer, false, false);
    QCoreApplication::processEvents();
    if (frame->pnlDescriptionMain->isVisible())
        QTest::mouseClick(frame->btnCloseDescription, Qt::LeftButton);
    TExplorerPage* page = frame->aopExplorer;
    ASSERT_TRUE(page->OpenFolder(folder));
    QAbstractItemModel* list = page->ExplorerList->model();
    const auto row = [&](const QString& name) {
        const QModelIndex root = page->ExplorerList->rootIndex();
        for (int r = 0; r < list->rowCount(root); ++r)
            if (list->index(r, 0, root).data().toString() == name) return list->index(r, 0, root);
        return QModelIndex();
    };
    // The types arrive with the gathering, after the names.
    ASSERT_TRUE(waitFor([&] {
        for (const char* name : {"Fotos", "Bericht.txt", "Verweis"})
            if (row(QString::fromUtf8(name)).siblingAtColumn(2).data().toString().isEmpty())
                return false;
        return true;
    }));
    const auto icon = [&](const char* name) {
        return row(QString::fromUtf8(name)).data(Qt::DecorationRole).value<QIcon>();
    };
    for (const char* name : {"Fotos", "Bericht.txt", "Verweis"})
        EXPECT_FALSE(icon(name).pixmap(16, 16).isNull()) << name;
    EXPECT_NE(icon("Fotos").pixmap(16, 16).toImage(), icon("Bericht.txt").pixmap(16, 16).toImage());
    EXPECT_EQ(row("Fotos").siblingAtColumn(2).data().toString(), QStringLiteral("Ordner"));
    EXPECT_EQ(row("Verweis").siblingAtColumn(2).data().toString(), QStringLiteral("Verknüpfung"));
    save(*frame, QStringLiteral("Dateimanager"));
}

INSTANTIATE_TEST_SUITE_P(Styles, ExplorerInStyle, ::testing::ValuesIn(shippedStyles()),
                         [](const auto& info) {
                             return QString::fromStdString(info.param).remove(' ').toStdString();
                         });

}  // namespace
