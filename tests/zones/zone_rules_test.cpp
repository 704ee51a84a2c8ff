// The rules that place a file in a zone, the masks, the white lists and the zone file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/sandbox.h"
#include "zones/monitor/zone_rules.h"
#include "zones/zone_mask.h"
#include "zones/zone_query_record.h"

using namespace vx::zones;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class ZoneRules : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = vxtest::Sandbox::current().makeDir("rules");
        for (const char* d : {"/Temp/Sub", "/tmp", "/tmpx", "/home/u/tmp"})
            vxtest::Sandbox::current().makeDir("rules" + std::string(d));
        std::ofstream(base_ + "/Temp/a.txt") << "x";
        ASSERT_EQ(symlink((base_ + "/Temp").c_str(), (base_ + "/link").c_str()), 0);
    }
    std::string base_;
};

TEST_F(ZoneRules, PlacesFilesByFolderStartAndMask) {
    struct Case {
        const char* zone;
        const char* file;
        bool in;
    } cases[] = {
        {"/temp/*.*", "/Temp/Sub/a.txt", true},     // letter case, subfolder
        {"/Temp/*.*", "/Temp/a", true},             // "*.*" takes names without a dot
        {"/Temp/*.txt", "/Temp/a", false},
        {"/Temp/*.TXT", "/Temp/b.txt", true},
        {"/tmp/*.*", "/tmpx/a.txt", false},          // a folder boundary, not a text prefix
        {"/tmp/*.*", "/home/u/tmp/a.txt", false},    // at the start, not anywhere
        {"/Temp/*.*", "/nothere/a.txt", false},      // missing folder
        {"/Temp/Sub/*.*", "/Temp/a.txt", false},     // the parent is not in a subfolder's zone
        {"/Temp/", "/Temp/Sub/a", true},             // no mask: every delete in the zone
    };
    for (const auto& c : cases) {
        const QStringList zones{q(base_ + c.zone)};
        EXPECT_EQ(IsPathInZone(zones, q(base_ + c.file)), c.in) << c.zone << " " << c.file;
    }
    // A zone without a folder takes its files in every existing folder; a relative path is never
    // in a zone.
    EXPECT_TRUE(IsPathInZone({"*.tmp"}, q(base_ + "/Temp/x.tmp")));
    EXPECT_FALSE(IsPathInZone({"*.tmp"}, q(base_ + "/Temp/x.txt")));
    EXPECT_FALSE(IsPathInZone({"*.*"}, "a.txt"));
    EXPECT_FALSE(IsPathInZone({}, q(base_ + "/Temp/a.txt")));
}

TEST_F(ZoneRules, ResolvesLinkedFoldersAndDotStepsOnlyThroughTheSystem) {
    const QStringList zones{q(base_ + "/Temp/*.*")};
    const QString viaLink = q(base_ + "/link/a.txt");
    EXPECT_FALSE(IsPathInZone(zones, viaLink));
    const QString expanded = ExpandShortPath(viaLink);
    EXPECT_EQ(expanded, q(base_ + "/Temp/a.txt"));
    EXPECT_TRUE(IsPathInZone(zones, expanded));

    const QString dotted = q(base_ + "/Temp/../tmpx/../Temp/a.txt");
    EXPECT_TRUE(HasIndirectSteps(dotted));
    EXPECT_TRUE(HasIndirectSteps(q(base_ + "//Temp/a.txt")));
    EXPECT_FALSE(HasIndirectSteps(q(base_ + "/Temp/a.txt")));
    EXPECT_EQ(ExpandShortPath(dotted), q(base_ + "/Temp/a.txt"));
    // Already resolved, missing, or a wildcard: nothing to offer.
    EXPECT_TRUE(ExpandShortPath(q(base_ + "/Temp/a.txt")).isEmpty());
    EXPECT_TRUE(ExpandShortPath(q(base_ + "/link/none.txt")).isEmpty());
    EXPECT_TRUE(ExpandShortPath(q(base_ + "/link/*.txt")).isEmpty());
}

TEST(ZoneMasks, MatchWholeTextWithSetsAndAnyCase) {
    struct Case {
        const char* mask;
        const char* text;
        bool match;
    } cases[] = {
        {"*.tmp", "/a/b.tmp", true},  {"*.tmp", "/a/b.tmpx", false}, {"[a-c]*.txt", "b1.txt", true},
        {"[a-c]*.txt", "d.txt", false}, {"[!a]?.log", "bx.log", true}, {"[!a]?.log", "ax.log", false},
        {"?.txt", "ä.txt", true},     {"*.*", "noext", false},       {"A*", "abc", true},
        {"a[b", "a[b", true},         {"", "", true},                {"*", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(maskMatches(c.mask, c.text), c.match) << c.mask << " " << c.text;
    EXPECT_TRUE(anyMaskMatches("Quillmark*||*.scr", "saver.scr"));
    EXPECT_FALSE(anyMaskMatches("Quillmark*|*.scr", "rm"));
}

// The lists as the main program writes them: Windows-1252, or UTF-8 with a byte-order mark.
TEST(ZoneWhiteLists, ReadAsTheMainProgramWritesThem) {
    const auto& box = vxtest::Sandbox::current();
    const std::string ansi = box.writeFile("wl/ansi.lst", std::string("/daten/M\xfcll/*\r\n*.tmp\r\n"));
    const std::string utf8 = box.writeFile("wl/utf8.lst", "\xef\xbb\xbf/daten/M\xc3\xbcll/*\r\n/\xce\xa9/*\r\n");
    EXPECT_EQ(LoadWhiteList(q(ansi)), (QStringList{QStringLiteral("/daten/Müll/*"), "*.tmp"}));
    EXPECT_EQ(LoadWhiteList(q(utf8)), (QStringList{QStringLiteral("/daten/Müll/*"), QStringLiteral("/Ω/*")}));
    EXPECT_TRUE(LoadWhiteList(q(box.tmpDir() + "/wl/fehlt.lst")).isEmpty());
}

TEST(ZoneWhiteLists, FileMasksOnWholePathProgramFragmentsInAnyCase) {
    const QStringList files{"  ", " *.tmp ", "/home/*/keep/*"};
    EXPECT_TRUE(IsFileWhitelisted(files, "/a/b.tmp"));
    EXPECT_TRUE(IsFileWhitelisted(files, "/home/anna/keep/x"));
    EXPECT_FALSE(IsFileWhitelisted(files, "/a/b.txt"));
    const QStringList apps{"", " editor "};
    EXPECT_TRUE(IsProgramWhitelisted(apps, "/usr/bin/EDITOR-ng"));
    EXPECT_FALSE(IsProgramWhitelisted(apps, "/usr/bin/rm"));
    EXPECT_FALSE(IsProgramWhitelisted({}, "/usr/bin/rm"));
}

TEST(ZoneFile, ReadsEverySectionInFileOrderAndKeepsZonesWhenMissing) {
    const std::string file = vxtest::Sandbox::current().writeFile(
        "data/VXWipezone.ini",
        "[7]\nDescription=Akten\nZone=/home/anna/Akten/*.*\nIdx=3\n[x]\nZone=*.tmp\n");
    QStringList descriptions, zones;
    QList<int> pictures;
    ASSERT_TRUE(ReadZoneFile(q(file), descriptions, zones, pictures));
    EXPECT_EQ(zones, (QStringList{"/home/anna/Akten/*.*", "*.tmp"}));
    EXPECT_EQ(descriptions, (QStringList{"Akten", ""}));
    EXPECT_EQ(pictures, (QList<int>{3, 27}));

    QStringList kept{"/old/*.*"};
    EXPECT_FALSE(LoadZones(q(file + ".missing"), kept));
    EXPECT_EQ(kept, QStringList{"/old/*.*"});
    EXPECT_TRUE(LoadZones(q(file), kept));
    EXPECT_EQ(kept.size(), 2);
    EXPECT_TRUE(LoadWhiteList(q(file + ".missing")).isEmpty());
}

TEST(ZoneRecord, CarriesWholeValidPathsOnly) {
    ZoneQueryRecord r{};
    const std::string fits(259, 'a');
    EXPECT_TRUE(putZoneText(r.FileName, fits.data(), fits.size(), true));
    EXPECT_EQ(zoneTextLength(r.FileName), 259u);
    const std::string longer(260, 'a');
    EXPECT_FALSE(putZoneText(r.FileName, longer.data(), longer.size(), true));
    EXPECT_EQ(zoneTextLength(r.FileName), 0u);
    // A character beyond the basic plane takes two units: 258 + 2 does not fit.
    const std::string wide = std::string(258, 'a') + "\xF0\x9F\x98\x80";
    EXPECT_FALSE(putZoneText(r.FileName, wide.data(), wide.size(), true));
    for (const std::string& bad : {std::string("/a/\xFF.txt"), std::string("/a/\xC0\xAF"),
                                  std::string("/a/\xED\xA0\x80"), std::string("/a\0b", 4)})
        EXPECT_FALSE(putZoneText(r.FileName, bad.data(), bad.size(), true)) << bad;
    // Not strict: a long program path is cut, bad bytes become U+FFFD.
    EXPECT_TRUE(putZoneText(r.ProgramName, longer.data(), longer.size(), false));
    EXPECT_EQ(zoneTextLength(r.ProgramName), 259u);
    const std::string bad = "/x\xFF";
    EXPECT_TRUE(putZoneText(r.ProgramName, bad.data(), bad.size(), false));
    EXPECT_EQ(r.ProgramName[2], u'\uFFFD');
}

}  // namespace
