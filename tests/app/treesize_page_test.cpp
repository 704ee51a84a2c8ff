// The drive-usage page offscreen: the chart's clicks move through the tree, the Top-100 command
// asks for protected files, a cancelled shredding run analyses again; and in the real main window
// the chart's delete goes through the wiping library and the tree loses only what left the disk.
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QBarSeries>

#include <filesystem>

#include "file_pages_fixture.h"
#include "filetools/treesize_chart_view.h"
#include "filetools/treesize_page.h"
#include "filetools/treesize_top100_view.h"
#include "frame_fixture.h"

using namespace vx::app;
using namespace vx::filetools;

namespace {

std::string write(const std::string& rel, size_t bytes) {
    return vxtest::Sandbox::current().writeFile(rel, std::string(bytes, 'v'));
}
std::string dir(const std::string& rel) { return vxtest::Sandbox::current().tmpDir() + "/" + rel; }

// The stand-in window's shredding deletes the files it is given, as a run that succeeded would.
class DeletingFrame : public StandInFrame, public ITreesizeFrame {
public:
    std::atomic<bool> analyseCancel{false};
    bool shredderCanceled = false;
    QStringList important;
    void ShredFileList(QStringList& Files, bool TreatSystemFiles, qint64 Total) override {
        for (const QString& f : Files) QFile::remove(f);
        StandInFrame::ShredFileList(Files, TreatSystemFiles, Total);
    }
    std::atomic<bool>& AnalyseCancelFlag() override { return analyseCancel; }
    bool ShredderCanceled() override { return shredderCanceled; }
    QStringList ImportantPathes() override { return important; }
};

class TreesizePageTest : public ::testing::Test {
protected:
    DeletingFrame frame;
    std::unique_ptr<TTreesizePage> page;
    QList<TProtectedFileQuestion> questions;
    int answer = tdrNoAll;
    void SetUp() override {
        page = std::make_unique<TTreesizePage>(frame, frame, frame);
        page->AskProtectedFile = [this](const TProtectedFileQuestion& q) {
            questions << q;
            return answer;
        };
        page->resize(1000, 700);
        page->show();
    }
    void analyse(const std::string& root) {
        page->SetRootFolder(QString::fromStdString(root));
        page->btnAnalyzeClick();
        ASSERT_TRUE(page->RootInfo());
    }
    TFolderInfo* current() const { return page->NodeOf(page->tvTSTree->currentItem()); }
};

}  // namespace

TEST_F(TreesizePageTest, ChartClicksMoveDownAndUpTheTree) {
    write("R/B/f", 300);
    write("R/C/f", 100);
    analyse(dir("R"));
    ASSERT_EQ(current(), page->RootInfo());
    EXPECT_EQ(page->FSstFolders->text(), "2");
    ASSERT_EQ(page->Chart->Entries().size(), 2u);
    EXPECT_TRUE(page->Chart->Entries()[0].Label.startsWith("B ["));

    // The series reports a click on its first bar set: B becomes the tree's selection.
    emit page->Chart->Series2()->clicked(0, page->Chart->SetOf(0));
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->Name(), "B");
    EXPECT_EQ(page->lblSelectedFolder->text(), QString::fromStdString(dir("R/B/")));

    // A right click on the background goes one level up.
    QTest::mouseClick(page->Chart->viewport(), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(current(), page->RootInfo());
}

TEST_F(TreesizePageTest, NoToAllKeepsProtectedFilesCheckedOff) {
    write("R/wichtig/p1", 100);
    write("R/wichtig/p2", 200);
    const std::string plain = write("R/u1", 50);
    frame.important << QString::fromStdString(dir("R/wichtig"));
    analyse(dir("R"));
    TTop100Grid& grid = *page->sgTop100;
    EXPECT_EQ(grid.PathOf(0), QString::fromStdString(dir("R/wichtig/p2")));
    EXPECT_EQ(grid.item(0, TTop100Grid::colSize)->text(), "0 KB");
    grid.sgTop100CheckBoxClick(true);
    page->btnFSDeleteSelectedTop100Click();

    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Kind, 4);
    EXPECT_EQ(questions[0].Instruction, "Möchten Sie die Datei p2 wirklich löschen?");
    ASSERT_EQ(frame.shredRuns.size(), 1);
    EXPECT_EQ(frame.shredRuns[0], QStringList{QString::fromStdString(plain)});
    // The protected files stay, checked off; the shredded one left the grid.
    EXPECT_EQ(grid.rowCount(), TTop100Grid::DataRows);
    EXPECT_EQ(grid.PathOf(0), QString::fromStdString(dir("R/wichtig/p2")));
    EXPECT_EQ(grid.PathOf(1), QString::fromStdString(dir("R/wichtig/p1")));
    EXPECT_FALSE(grid.IsDataRow(2));
    EXPECT_FALSE(grid.IsChecked(0) || grid.IsChecked(1));
    EXPECT_EQ(grid.item(2, TTop100Grid::colPlatz)->text(), "3");
    EXPECT_EQ(frame.actions, QStringList({"+Dateiauswahl", "-Dateiauswahl"}));
    EXPECT_FALSE(frame.busy);
}

TEST_F(TreesizePageTest, ACancelledShreddingAnalysesAgain) {
    write("R/a/x", 10);
    write("R/b/y", 20);
    analyse(dir("R"));
    write("R/b/neu", 5);  // the disk changes behind the tree
    const auto& entries = page->Chart->Entries();
    const auto a = std::find_if(entries.begin(), entries.end(), [](const TChartEntry& e) { return e.Node->Name() == "a"; });
    ASSERT_TRUE(page->PrepareChartMenu(int(a - entries.begin()), false));
    frame.shredderCanceled = true;
    page->Lschen2Click();
    ASSERT_TRUE(page->RootInfo());
    EXPECT_EQ(page->RootInfo()->FileCount(), 2);  // y and neu, read anew
    EXPECT_EQ(page->RootInfo()->Size(), 25);
}

// ---- in the real main window, through the wiping library ----

class TreesizeInFrame : public FrameTest {
protected:
    std::unique_ptr<TfmMain> frame;
    TTreesizePage* page = nullptr;
    void SetUp() override {
        FrameTest::SetUp();
        frame = start({"-HIDE"});
        frame->Settings().Method = TEraseMethod::CryptoRandom;
        frame->Settings().RoundsFile = 1;
        frame->Settings().SSDTrimAfterDelete = false;
        page = frame->aopTreesize;
        ASSERT_TRUE(page);
    }
    void TearDown() override {
        frame.reset();
        FrameTest::TearDown();
    }
    void analyse(const std::string& root) {
        page->SetRootFolder(QString::fromStdString(root));
        page->btnAnalyzeClick();
        ASSERT_TRUE(page->RootInfo());
    }
    // Opens the chart menu on the entry standing for Node, then "Löschen".
    void shredEntryOf(TFolderInfo* Node) {
        const auto& entries = page->Chart->Entries();
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const TChartEntry& e) { return e.Node == Node; });
        ASSERT_NE(it, entries.end());
        ASSERT_TRUE(page->PrepareChartMenu(int(it - entries.begin()), true));
        page->Lschen2Click();
    }
};

TEST_F(TreesizeInFrame, AHeldFileStaysInTheTreeTheOthersLeave) {
    write("R/F/a", 4000);
    write("R/F/b", 5000);
    const std::string held = write("R/F/c", 6000);
    QProcess child;
    child.start("/bin/sh", {"-c", "exec 3<\"$0\"; echo bereit; exec sleep 60", QString::fromStdString(held)});
    ASSERT_TRUE(child.waitForReadyRead(10000));
    analyse(dir("R"));
    TFolderInfo* f = page->RootInfo()->ChildByCaption("F");
    ASSERT_TRUE(f);
    page->tvTSTree->setCurrentItem(page->ItemOf(f));
    shredEntryOf(f->FilesFolderInfo());
    child.kill();
    child.waitForFinished();

    EXPECT_FALSE(std::filesystem::exists(dir("R/F/a")));
    EXPECT_FALSE(std::filesystem::exists(dir("R/F/b")));
    ASSERT_TRUE(std::filesystem::exists(held));
    ASSERT_TRUE(f->FilesFolderInfo());
    EXPECT_EQ(f->FilesFolderInfo()->FileList(), QStringList{"c=6000"});
    EXPECT_EQ(page->RootInfo()->FileCount(), 1);
    EXPECT_EQ(page->RootInfo()->Size(), 6000);
    EXPECT_EQ(page->FSstFile->text(), "1");
    EXPECT_FALSE(frame->FbIsBusy);
}

TEST_F(TreesizeInFrame, AFolderNamedLikeTheFilesNodeIsShreddedAsThatFolder) {
    write("R/[Dateien]/x", 3000);
    write("R/y", 2000);
    analyse(dir("R"));
    TFolderInfo* root = page->RootInfo();
    TFolderInfo* folder = nullptr;
    for (const auto& c : root->Children())
        if (c->InfoKind() == fikFolders) folder = c.get();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Name(), "[Dateien]");
    shredEntryOf(folder);

    EXPECT_FALSE(std::filesystem::exists(dir("R/[Dateien]/x")));
    EXPECT_TRUE(std::filesystem::exists(dir("R/y")));
    EXPECT_EQ(root->FilesFolderInfo()->FileList(), QStringList{"y=2000"});
    EXPECT_EQ(root->FileCount(), 1);
    // The folder itself is still on the disk: it stays, empty.
    ASSERT_EQ(root->Children().size(), 2u);
    EXPECT_EQ(root->Children()[1].get(), folder);
    EXPECT_EQ(folder->FileCount(), 0);
    EXPECT_FALSE(folder->FilesFolderInfo());
}
