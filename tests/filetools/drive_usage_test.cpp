// The drive-usage analysis on real trees: the counts of folders and their files nodes, links and
// mounts left out, hard links counted once, the Top-100 keeper, the chart's entries, and the tree
// after files left the disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <filesystem>

#include "filetools/drive_usage_walk.h"
#include "filetools/usage_chart_entries.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

std::string root(const std::string& name) { return vxtest::Sandbox::current().makeDir(name); }
void write(const std::string& path, size_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string data(bytes, 'x');
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}
TDriveUsageResult analyse(const std::string& dir, int threads = 0) {
    return AnalyseFolderTree(QString::fromStdString(dir), nullptr, threads);
}
TFolderInfo* child(TFolderInfo* node, const QString& caption) { return node ? node->ChildByCaption(caption) : nullptr; }

}  // namespace

TEST(DriveUsage, FolderAndFilesNodeFigures) {
    const std::string a = root("A");
    write(a + "/f1", 1);
    write(a + "/f2", 2);
    write(a + "/f3", 3);
    write(a + "/B/f4", 4);
    for (int threads : {1, 8}) {
        TDriveUsageResult r = analyse(a, threads);
        ASSERT_TRUE(r.Root);
        EXPECT_EQ(r.Root->FullName(), QString::fromStdString(a) + "/");
        EXPECT_EQ(r.Root->FileCount(), 4);
        EXPECT_EQ(r.Root->Size(), 10);
        EXPECT_EQ(r.Root->FolderCount(), 1);
        TFolderInfo* files = r.Root->FilesFolderInfo();
        ASSERT_TRUE(files);
        EXPECT_EQ(files->Caption(), "[Dateien]");
        EXPECT_EQ(files->FileCount(), 3);
        EXPECT_EQ(files->Size(), 6);
        EXPECT_EQ(files->FileList(), QStringList({"f1=1", "f2=2", "f3=3"}));
        TFolderInfo* b = child(r.Root.get(), "B");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->FileCount(), 1);
        EXPECT_EQ(b->Size(), 4);
        EXPECT_EQ(b->FilesFolderInfo()->FileList(), QStringList({"f4=4"}));
    }
}

TEST(DriveUsage, EachFolderCountsTheFoldersBelowIt) {
    const std::string a = root("A");
    std::filesystem::create_directories(a + "/B/D");
    std::filesystem::create_directories(a + "/C");
    TDriveUsageResult r = analyse(a);
    ASSERT_TRUE(r.Root);
    EXPECT_EQ(r.Root->FolderCount(), 3);
    EXPECT_EQ(child(r.Root.get(), "B")->FolderCount(), 1);
    EXPECT_EQ(child(r.Root.get(), "C")->FolderCount(), 0);
    EXPECT_EQ(child(child(r.Root.get(), "B"), "D")->FolderCount(), 0);
    // No files anywhere: no files nodes and an empty Top 100.
    EXPECT_EQ(r.Root->NodeCount(), 4);
    EXPECT_FALSE(r.Root->FilesFolderInfo());
    EXPECT_EQ(r.Top100.Count(), 0u);
}

TEST(DriveUsage, LinksAreNeitherEnteredNorCounted) {
    const std::string outside = root("outside");
    write(outside + "/big", 5000);
    const std::string a = root("A");
    write(a + "/own", 7);
    ASSERT_EQ(::symlink(outside.c_str(), (a + "/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/big").c_str(), (a + "/to-file").c_str()), 0);
    ASSERT_EQ(::symlink("/gibt/es/nicht", (a + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((a + "/pipe").c_str(), 0600), 0);
    TDriveUsageResult r = analyse(a);
    ASSERT_TRUE(r.Root);
    EXPECT_EQ(r.Root->FileCount(), 1);
    EXPECT_EQ(r.Root->Size(), 7);
    EXPECT_EQ(r.Root->FolderCount(), 0);
    EXPECT_EQ(r.Top100.Paths(), QStringList{QString::fromStdString(a + "/own")});
    // A root that is itself a link is refused rather than followed.
    EXPECT_FALSE(analyse(a + "/to-folder").Root);
    EXPECT_FALSE(analyse(a + "/gibt-es-nicht").Root);
}

TEST(DriveUsage, AHardLinkPairCountsOnce) {
    const std::string a = root("A");
    write(a + "/x/eins", 10000);
    std::filesystem::create_directories(a + "/y");
    ASSERT_EQ(::link((a + "/x/eins").c_str(), (a + "/y/zwei").c_str()), 0);
    struct stat st {};
    ASSERT_EQ(::stat((a + "/x/eins").c_str(), &st), 0);
    TDriveUsageResult r = analyse(a);
    ASSERT_TRUE(r.Root);
    EXPECT_EQ(r.Root->Size(), 10000);
    EXPECT_EQ(r.Root->AllocatedSize(), int64_t(st.st_blocks) * 512);
    EXPECT_EQ(r.Top100.Count(), 1u);
}

TEST(DriveUsage, AMountBelowTheRootIsNotWalked) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    write(image.mountPoint() + "/auf-dem-abbild", 300000);
    const std::string top = std::filesystem::path(image.mountPoint()).parent_path().parent_path();
    write(top + "/daneben", 5);
    TDriveUsageResult r = analyse(top);
    ASSERT_TRUE(r.Root);
    // Nothing of the image's volume is in the tree: neither its file nor its lost+found.
    std::vector<const TFolderInfo*> stack{r.Root.get()};
    int nodes = 0;
    while (!stack.empty()) {
        const TFolderInfo* n = stack.back();
        stack.pop_back();
        ++nodes;
        EXPECT_NE(n->Name(), "lost+found");
        for (const TFileEntry& f : n->Files()) EXPECT_NE(f.Name, "auf-dem-abbild");
        for (const auto& c : n->Children()) stack.push_back(c.get());
    }
    EXPECT_GT(nodes, 1);
    EXPECT_TRUE(r.Top100.Paths().join('|').contains("daneben"));
}

TEST(DriveUsage, TopHundredKeepsExactlyTheLargest) {
    const std::string a = root("A");
    // 150 files of distinct sizes spread over folders, written in shuffled order.
    for (int i = 0; i < 150; ++i) {
        const int size = (i * 37) % 150 + 1;
        write(a + "/d" + std::to_string(i % 7) + "/f" + std::to_string(size), size_t(size));
    }
    TDriveUsageResult r = analyse(a);
    ASSERT_EQ(r.Top100.Count(), 100u);
    const QList<int64_t> sizes = r.Top100.Sizes();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(sizes[i], 51 + i);  // smallest kept first
    EXPECT_TRUE(r.Top100.Paths().last().endsWith("/f150"));

    // Equal sizes: the path that sorts first (case ignored) leaves first.
    TTop100 keep(2);
    keep.Add(5, "/b");
    keep.Add(5, "/C");
    keep.Add(5, "/a");
    EXPECT_EQ(keep.Paths(), QStringList({"/b", "/C"}));
}

TEST(DriveUsage, ChartEntriesLargestFirst) {
    const std::string a = root("A");
    write(a + "/klein", 10);
    write(a + "/gross", 3000);
    TDriveUsageResult r = analyse(a);
    ASSERT_TRUE(r.Root);
    // Only files: the single point of the files node.
    auto entries = ChartEntriesOf(r.Root.get());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].Label.startsWith("[Dateien] ["));
    EXPECT_EQ(entries[0].Node, r.Root->FilesFolderInfo());
    // The files node: one entry per file, largest first, each standing for its file.
    entries = ChartEntriesOf(r.Root->FilesFolderInfo());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FileName, "gross");
    EXPECT_EQ(entries[1].FileName, "klein");
    EXPECT_TRUE(entries[1].Label.startsWith("klein ["));
}

TEST(DriveUsage, OnlyWhatLeftTheDiskLeavesTheTree) {
    const std::string a = root("A");
    write(a + "/eins", 1);
    write(a + "/zwei", 2);
    write(a + "/sub/drei", 3);
    write(a + "/sub/vier", 4);
    write(a + "/weg/fuenf", 5);
    TDriveUsageResult r = analyse(a);
    ASSERT_TRUE(r.Root);
    std::vector<TFolderInfo*> removed;
    const auto hook = [&](TFolderInfo* n) { removed.push_back(n); };

    ::unlink((a + "/eins").c_str());
    ::unlink((a + "/sub/drei").c_str());
    std::filesystem::remove_all(a + "/weg");
    EXPECT_EQ(RemoveGoneEntries(r.Root.get(), hook), 3);
    EXPECT_EQ(r.Root->FileCount(), 2);
    EXPECT_EQ(r.Root->Size(), 6);
    EXPECT_EQ(r.Root->FolderCount(), 1);
    EXPECT_EQ(r.Root->FilesFolderInfo()->FileList(), QStringList{"zwei=2"});
    EXPECT_EQ(child(r.Root.get(), "sub")->FilesFolderInfo()->FileList(), QStringList{"vier=4"});
    EXPECT_FALSE(child(r.Root.get(), "weg"));
    EXPECT_EQ(removed.size(), 2u);  // "weg" and its files node

    // The last file of a files node: the node goes, its folder (still on disk) stays.
    ::unlink((a + "/zwei").c_str());
    TFolderInfo* files = r.Root->FilesFolderInfo();
    EXPECT_TRUE(files->RemoveListedFile("zwei", hook));
    EXPECT_FALSE(r.Root->FilesFolderInfo());
    EXPECT_EQ(removed.back(), files);
    EXPECT_EQ(r.Root->FileCount(), 1);
    EXPECT_EQ(r.Root->Size(), 4);
}

TEST(DriveUsage, CancelledWalkGivesNoTree) {
    const std::string a = root("A");
    for (int i = 0; i < 50; ++i) write(a + "/d" + std::to_string(i) + "/f", 1);
    std::atomic<bool> cancel{true};
    TDriveUsageResult r = AnalyseFolderTree(QString::fromStdString(a), &cancel);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Root);
}
