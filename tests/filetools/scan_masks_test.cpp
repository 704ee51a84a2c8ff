#include "filetools/scan_masks.h"

#include <gtest/gtest.h>

#include "filetools/file_scanner.h"

using namespace vx::filetools;

namespace {

QStringList masksOf(const QString& text) {
    TMultiMasks masks;
    SplitMasks(masks, text);
    QStringList out;
    for (const TMultiMask& mask : masks) out << mask.Mask();
    return out;
}

}  // namespace

TEST(SplitMasks, SegmentsAndBlanks) {
    struct Case {
        const char* text;
        QStringList masks;
    } cases[] = {
        {"*.a;;*.b", {"*.a", "*.b"}},
        {";*.a", {"*.a"}},
        {"*.a;   ;*.b", {"*.a", "*.b"}},
        {" *.a; *.b", {"*.a", "*.b"}},
        {"*.a; *.b;", {"*.a", "*.b"}},
        {";", {}},
        {";;  ;", {}},
        {"", {}},
        {"  mein brief *.doc  ", {"mein brief *.doc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(masksOf(QString::fromUtf8(c.text)), c.masks) << c.text;
}

TEST(SplitMasks, MatchingIgnoresCaseAndKnowsSets) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "BRIEF.TXT", true},
        {"*.txt", "brief.txt.bak", false},
        {"?.c", "a.c", true},
        {"?.c", "ab.c", false},
        {"[a-c]*", "Beta", true},
        {"[a-c]*", "delta", false},
        {"[!a]x", "bx", true},
        {"[!a]x", "Ax", false},
        {"*.*", "ohnepunkt", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*", "", true},
        {"Ärger*", "ärgerlich.txt", true},
        {"[äöü]*", "Übel", true},
    };
    for (const Case& c : cases) {
        TMultiMask mask(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.Matches(QString::fromUtf8(c.name)), c.match) << c.mask << " ~ " << c.name;
    }
    TMultiMasks list;
    SplitMasks(list, QStringLiteral("*.a;*.b"));
    EXPECT_TRUE(MatchesMasks(list, QStringLiteral("x.B")));
    EXPECT_FALSE(MatchesMasks(TMultiMasks{}, QStringLiteral("x.b")));
}

TEST(SplitMasks, UnclosedSetRaises) {
    TMultiMasks masks;
    EXPECT_THROW(SplitMasks(masks, QStringLiteral("*.txt;[ab")), EMaskException);
    EXPECT_THROW(TMultiMask(QStringLiteral("x[!")), EMaskException);
}

TEST(JoinPath, Forms) {
    struct Case {
        const char *folder, *name, *joined;
    } cases[] = {
        {"", "a.txt", "a.txt"},
        {"/", "a.txt", "/a.txt"},
        {"/home/anna", "a.txt", "/home/anna/a.txt"},
        {"/home/anna/", "a.txt", "/home/anna/a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.joined));
}

TEST(AttributesToMask, Rules) {
    struct Case {
        TFileAttributes attributes;
        int mask;
    } cases[] = {
        {{}, 0},
        {{tfaAnyFile}, 511},
        {{tfaAnyFile, tfaDirectory}, 511},
        {{tfaReadOnly, tfaHidden}, 3},
        {{tfaSysFile, tfaVolumeID}, 12},
        {{tfaDirectory}, 16},
        {{tfaArchive}, 32},
        {{tfaReadOnly, tfaHidden, tfaSysFile, tfaVolumeID, tfaDirectory, tfaArchive}, 63},
    };
    for (const Case& c : cases) EXPECT_EQ(TBaseScanner::AttributesToMask(c.attributes), c.mask);
}

TEST(TBaseScanner, Defaults) {
    TBaseScanner scanner;
    EXPECT_EQ(scanner.Directory(), QStringLiteral("/"));
    EXPECT_EQ(scanner.Files(), QStringLiteral("*"));
    EXPECT_EQ(scanner.ScanStrategy(), ssGlobal);
    EXPECT_EQ(scanner.ScanDrives(), (TScanDrives{sdHard, sdCDROM, sdRAM, sdNetwork}));
    EXPECT_EQ(scanner.Attributes(), TFileAttributes{tfaArchive});
    EXPECT_TRUE(scanner.Recursive());
    EXPECT_EQ(scanner.Priority(), QThread::TimeCriticalPriority);
    EXPECT_TRUE(scanner.OnProcess() && scanner.OnFileFound());
    EXPECT_FALSE(scanner.OnProcessDone());
    EXPECT_FALSE(scanner.InProcess());
}
