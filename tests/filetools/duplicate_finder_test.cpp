// The duplicate finder's analysis on real trees: the walk, the phase-1 filter and the comparison.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocale>
#include <atomic>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "filetools/duplicate_collect.h"
#include "filetools/duplicate_compare.h"
#include "filetools/size_text.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

class DuplicateFinder : public ::testing::Test {
  protected:
    std::string root = vxtest::Sandbox::current().makeDir("t");

    std::string put(const std::string& rel, const std::string& content) {
        return vxtest::Sandbox::current().writeFile("t/" + rel, content);
    }
    std::string rel(const std::string& path) const { return path.substr(root.size() + 1); }

    // Every group as its items' paths below the tree, in result order.
    std::vector<std::vector<std::string>> groups(bool identity, const QStringList& ignore = {},
                                                 const QString& masks = "*",
                                                 DuplicateResult* out = nullptr, int threads = 0) {
        DuplicateFilter filter;
        SplitMasks(filter.Masks, masks);
        filter.IgnorePaths = ignore;
        const auto candidates = FilterDuplicateCandidates(
            CollectCheckedFiles({QString::fromStdString(root)}), filter);
        DuplicateResult result = CompareDuplicateCandidates(candidates, {identity, threads, {}});
        std::vector<std::vector<std::string>> shown;
        for (const DuplicateGroup& g : result.Groups) {
            shown.emplace_back();
            for (const DuplicateItem& item : g.Items) shown.back().push_back(rel(item.NativePath));
        }
        if (out) *out = std::move(result);
        return shown;
    }
};

using Groups = std::vector<std::vector<std::string>>;

TEST_F(DuplicateFinder, EqualFirstBytesAreToldApartByTheFullComparison) {
    std::string a(1000, 'x'), b = a;
    b[600] = 'y';
    put("one/f", a);
    put("two/f", b);
    EXPECT_EQ(GetQuickSum(1000, root + "/one/f"), GetQuickSum(1000, root + "/two/f"));
    EXPECT_EQ(groups(true), Groups{});
}

// What any finder must report: files of equal bytes (and, with the identity box, equal names
// ignoring the case of A-Z), every file read whole.
std::set<std::set<std::string>> referenceGroups(const std::string& root, bool identity) {
    std::map<std::string, std::set<std::string>> byContent;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        std::string key = std::to_string(entry.file_size()) + ":" + vxtest::readFile(path);
        if (identity) {
            std::string name = entry.path().filename().string();
            for (char& c : name)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            key = name + "/" + key;
        }
        byContent[key].insert(path.substr(root.size() + 1));
    }
    std::set<std::set<std::string>> groups;
    for (auto& [key, paths] : byContent)
        if (paths.size() > 1) groups.insert(std::move(paths));
    return groups;
}

std::set<std::set<std::string>> asSets(const std::vector<std::vector<std::string>>& groups) {
    std::set<std::set<std::string>> sets;
    for (const auto& g : groups) sets.insert(std::set<std::string>(g.begin(), g.end()));
    return sets;
}

// Trees where a shortcut in the comparison would show: many files under 4 bytes (whose quick
// checksums are all 0), files sharing their first 4 KiB, equal sizes differing only in the last
// byte or just after the first 4 KiB, files longer than one read block, empty files, names that
// differ only in case, and sets of two (compared directly) beside larger ones (hashed whole).
TEST_F(DuplicateFinder, FindsTheSameGroupsAsReadingEveryFileWhole) {
    std::mt19937 rng(57);
    auto bytes = [&](size_t n, int alphabet) {
        std::string s(n, '\0');
        for (char& c : s) c = char(rng() % unsigned(alphabet));
        return s;
    };
    const char* names[] = {"a", "b", "A", "c.txt", "C.TXT"};
    int n = 0;
    auto place = [&](const std::string& content) {
        const std::string folder = "d" + std::to_string(rng() % 12) + "/";
        const std::string name = rng() % 3 ? "f" + std::to_string(n++) : names[rng() % 5];
        if (access((root + "/" + folder + name).c_str(), F_OK) == 0) return;
        put(folder + name, content);
    };
    for (int i = 0; i < 1500; ++i) place(bytes(rng() % 4, 3));  // under 4 bytes, often alike
    const std::string head = bytes(4096, 256);
    for (int i = 0; i < 40; ++i) place(head);  // exactly the shared head
    for (int i = 0; i < 60; ++i)
        place(head + bytes(1, 3));  // one byte after the head
    const std::string tail = bytes(699, 256);
    for (int i = 0; i < 60; ++i) place(head + tail + bytes(1, 3));  // the last byte differs
    std::vector<std::string> large = {std::string(300000, 'L'), std::string(300000, 'L'),
                                      std::string(300000, 'L')};
    large[1].back() = 'M';   // differs in the last byte
    large[2][4096] = 'N';    // differs just after the head
    for (int i = 0; i < 12; ++i) place(large[rng() % 3]);
    std::string pairA = head + std::string(5000, 'p'), pairB = pairA;
    pairB.back() = 'q';  // a class of two with equal heads and other tails: no pair
    put("pairs/a", pairA);
    put("pairs/b", pairB);
    put("pairs/c", head + std::string(6000, 'r'));  // a class of two that is a pair
    put("pairs/d", head + std::string(6000, 'r'));
    std::string quick(1000, 's'), quickOther = quick;
    quickOther[600] = 't';  // equal quick checksums, other heads
    for (int i = 0; i < 4; ++i) place(i % 2 ? quick : quickOther);
    for (int i = 0; i < 20; ++i) place("");

    for (const bool identity : {false, true}) {
        SCOPED_TRACE(identity ? "identity" : "content only");
        const std::set<std::set<std::string>> expected = referenceGroups(root, identity);
        ASSERT_GT(expected.size(), 10u);
        DuplicateResult result;
        const Groups found = groups(identity, {}, "*", &result);
        EXPECT_EQ(asSets(found), expected);
        int64_t saved = 0;
        for (const DuplicateGroup& g : result.Groups) saved += g.Size * int64_t(g.Items.size() - 1);
        EXPECT_EQ(result.BytesToSave, saved);
        // The order does not depend on how many threads read.
        EXPECT_EQ(groups(identity, {}, "*", nullptr, 1), found);
    }
}

// Within one size the groups follow their first files' quick checksums, not their paths.
TEST_F(DuplicateFinder, GroupsOfOneSizeFollowTheQuickChecksum) {
    put("a1", std::string("\x05\0\0\0", 4));
    put("a2", std::string("\x05\0\0\0", 4));
    put("z1", std::string("\x01\0\0\0", 4));
    put("z2", std::string("\x01\0\0\0", 4));
    EXPECT_EQ(groups(false), (Groups{{"z1", "z2"}, {"a1", "a2"}}));
}

TEST_F(DuplicateFinder, EmptyFilesGroupByNameOnlyWithTheIdentityBox) {
    put("x/e.txt", "");
    put("y/e.txt", "");
    put("y/other.txt", "");
    chmod((root + "/x/e.txt").c_str(), 0);  // would not open; empty files are never opened
    const Groups byName = groups(true);
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(std::set<std::string>(byName[0].begin(), byName[0].end()),
              (std::set<std::string>{"x/e.txt", "y/e.txt"}));
    DuplicateResult result;
    const Groups all = groups(false, {}, "*", &result);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].size(), 3u);
    EXPECT_EQ(result.BytesToSave, 0);
    EXPECT_EQ(result.Groups[0].Items[0].SizeClass, 10);
}

TEST_F(DuplicateFinder, EqualContentUnderOtherNamesCountsOnlyWithoutTheIdentityBox) {
    put("p/report.doc", "same content");
    put("q/copy of report.doc", "same content");
    put("q/REPORT.DOC", "same content");
    EXPECT_EQ(groups(true), (Groups{{"p/report.doc", "q/REPORT.DOC"}}));
    EXPECT_EQ(groups(false).at(0).size(), 3u);
}

TEST_F(DuplicateFinder, ThreeCopiesGiveTheFirstThenTheOthersFromTheLast) {
    const std::string data(3000, 'k');
    put("d/a", data);
    put("d/b", data);
    put("d/c", data);
    put("d/small1", "zz");
    put("d/small2", "zz");
    DuplicateResult result;
    EXPECT_EQ(groups(false, {}, "*", &result), (Groups{{"d/a", "d/c", "d/b"}, {"d/small1", "d/small2"}}));
    EXPECT_EQ(result.BytesToSave, 2 * 3000 + 2);
    const DuplicateGroup& g = result.Groups[0];
    EXPECT_EQ(g.Items[0].SizeClass, 31);
    EXPECT_EQ(g.Items[1].SizeClass, 0);
    EXPECT_EQ(g.Items[2].Size, 3000);
    EXPECT_EQ(g.Caption, FormatSizeText(3000, true) + " a");
}

TEST_F(DuplicateFinder, LongPathsAreComparedWhole) {
    std::string deep;
    for (int level = 0; level < 11; ++level) deep += std::string(99, char('a' + level)) + "/";
    put(deep + "same", "long path twin");
    put("short/same", "long path twin");
    const Groups found = groups(true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0][0].size() + found[0][1].size(), 1100u);
}

TEST_F(DuplicateFinder, TwoNamesOfOneFileAreNoPair) {
    const std::string a = put("h/one", "linked data");
    ASSERT_EQ(link(a.c_str(), (root + "/h/two").c_str()), 0);
    EXPECT_EQ(groups(false), Groups{});
    // With a real copy beside them, the copy pairs with one name only: removing it frees its size.
    put("h/three", "linked data");
    DuplicateResult result;
    const Groups found = groups(false, {}, "*", &result);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size(), 2u);
    EXPECT_EQ(result.BytesToSave, 11);
}

TEST_F(DuplicateFinder, LinksAreNeitherFollowedNorReported) {
    put("real/x.bin", "payload");
    ASSERT_EQ(symlink((root + "/real").c_str(), (root + "/to_folder").c_str()), 0);
    ASSERT_EQ(symlink((root + "/real/x.bin").c_str(), (root + "/to_file").c_str()), 0);
    const CollectedFiles files = CollectCheckedFiles({QString::fromStdString(root)});
    ASSERT_EQ(files.Files.size(), 1u);
    EXPECT_EQ(files.Folders[files.Files[0].Folder], root + "/real/");
    // A checked folder reached through a link is not walked either.
    EXPECT_TRUE(CollectCheckedFiles({QString::fromStdString(root + "/to_folder")}).Files.empty());
}

TEST_F(DuplicateFinder, IgnoredFoldersMatchAtASeparatorAndIgnoredFilesExactly) {
    put("a/x", "dup");
    put("ab/x", "dup");
    put("c/x", "dup");
    put("c/X", "dup");  // the same name for the identity box (letters A-Z in any case)
    const QString t = QString::fromStdString(root);
    EXPECT_EQ(groups(true, {t + "/a"}), (Groups{{"ab/x", "c/x", "c/X"}}));
    EXPECT_EQ(groups(true, {t + "/a/"}), (Groups{{"ab/x", "c/x", "c/X"}}));
    EXPECT_TRUE(IsIgnoredPath(t + "/a", {t + "/a"}));
    EXPECT_FALSE(IsIgnoredPath(t + "/A/x", {t + "/a"}));

    DuplicateFilter filter;
    SplitMasks(filter.Masks, "*");
    filter.IgnoreFiles = {t + "/c/x", t + "/AB/x"};
    const auto kept = FilterDuplicateCandidates(CollectCheckedFiles({t}), filter);
    std::set<std::string> names;
    for (const auto& c : kept) names.insert(rel(c.Path));
    EXPECT_EQ(names, (std::set<std::string>{"a/x", "ab/x", "c/X"}));
}

TEST_F(DuplicateFinder, MasksAndTheTrashDecideWhatIsCompared) {
    put("m/a.txt", "text");
    put("m/b.txt", "text");
    put("m/c.jpg", "text");
    const std::string trash = vxtest::Sandbox::current().dataHome() + "/Trash/files/";
    vxtest::Sandbox::current().writeFile(trash.substr(vxtest::Sandbox::current().tmpDir().size() + 1) + "d.txt", "text");
    DuplicateFilter filter;
    SplitMasks(filter.Masks, "*.TXT");
    std::vector<QString> announced;
    const auto kept = FilterDuplicateCandidates(
        CollectCheckedFiles({QString::fromStdString(root),
                             QString::fromStdString(vxtest::Sandbox::current().dataHome())}),
        filter, nullptr, [&](const QString& folder) { announced.push_back(folder); });
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(announced, std::vector<QString>{QString::fromStdString(root + "/m/")});
}

TEST_F(DuplicateFinder, AMountBelowACheckedFolderIsEnteredOnlyWhenChecked) {
    VX_SKIP_UNLESS_MOUNT();
    put("inner/f", "mounted twin");
    put("outer/f", "mounted twin");
    const std::string source = vxtest::Sandbox::current().makeDir("elsewhere");
    vxtest::Sandbox::current().writeFile("elsewhere/f", "mounted twin");
    ASSERT_EQ(mount(source.c_str(), (root + "/inner").c_str(), nullptr, MS_BIND, nullptr), 0);
    EXPECT_EQ(groups(true), Groups{});
    DuplicateFilter filter;
    SplitMasks(filter.Masks, "*");
    const auto both = FilterDuplicateCandidates(
        CollectCheckedFiles({QString::fromStdString(root), QString::fromStdString(root + "/inner")}),
        filter);
    EXPECT_EQ(CompareDuplicateCandidates(both, {}).Groups.size(), 1u);
    umount2((root + "/inner").c_str(), MNT_DETACH);
}

TEST_F(DuplicateFinder, CancelInPhaseTwoKeepsTheGroupsFound) {
    put("big/1", std::string(5000, 'b'));
    put("big/2", std::string(5000, 'b'));
    put("small/1", std::string(50, 's'));
    put("small/2", std::string(50, 's'));
    DuplicateFilter filter;
    SplitMasks(filter.Masks, "*");
    const auto candidates = FilterDuplicateCandidates(CollectCheckedFiles({QString::fromStdString(root)}), filter);
    std::atomic<bool> cancel{false};
    DuplicateOptions options{false, 1, [&](int64_t) { cancel = true; }};
    DuplicateProgress progress;
    const DuplicateResult result = CompareDuplicateCandidates(candidates, options, &cancel, &progress);
    EXPECT_TRUE(result.Cancelled);
    ASSERT_EQ(result.Groups.size(), 1u);
    EXPECT_EQ(result.Groups[0].Size, 5000);
    EXPECT_EQ(result.BytesToSave, 5000);
    EXPECT_EQ(progress.Total.load(), 4);
}

TEST(DuplicateQuickSum, SumsTheFirstWordsModulo2To31) {
    const auto& box = vxtest::Sandbox::current();
    EXPECT_EQ(GetQuickSum(0, box.tmpDir() + "/does-not-exist"), 0);
    EXPECT_EQ(GetQuickSum(3, box.writeFile("three", "\xff\xff\xff")), 0);
    EXPECT_EQ(GetQuickSum(7, box.writeFile("seven", std::string("\x02\x00\x00\x00\xff\xff\xff", 7))), 2);
    // 64 words of 0xFFFFFFFF: 64 * (2^32 - 1) modulo 2^31 = 2^31 - 64; bytes after 256 do not count.
    EXPECT_EQ(GetQuickSum(300, box.writeFile("ff", std::string(300, '\xff'))), 0x7FFFFFC0);
    std::string words;
    for (int i = 1; i <= 75; ++i) words += std::string(1, char(i)) + std::string(3, '\0');
    EXPECT_EQ(GetQuickSum(300, box.writeFile("counting", words)), 64 * 65 / 2);
    EXPECT_EQ(GetQuickSum(300, box.tmpDir() + "/missing"), 0);
}

TEST(DuplicateSizeText, GermanLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSizeText(1023, false), "1023 B");
    EXPECT_EQ(FormatSizeText(-5, true), "-5 Byte");
    EXPECT_EQ(FormatSizeText(1024, true), "1,00 KiloByte");
    EXPECT_EQ(FormatSizeText(1536 * 1024, false), "1,50 MB");
    EXPECT_EQ(FormatSizeText(1073741824, false), "1,00 GB");
    EXPECT_EQ(FormatSizeText(int64_t(1024) * 1073741824, true), "1.024,00 GigaByte");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(SizeClassOf(1073741824), 90);
    EXPECT_EQ(SizeClassOf(1048576), 49);
    EXPECT_EQ(SizeClassOf(1048575), 31);
}

}  // namespace
