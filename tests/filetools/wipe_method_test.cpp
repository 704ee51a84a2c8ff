// The rule from the deletion options to the library's method and rounds.
#include <gtest/gtest.h>

#include <stdexcept>

#include "filetools/wipe_method.h"

using namespace vx::filetools;
using vx::platform::DriveKind;

namespace {

using B = TMethodButton;
using P = TWipePurpose;

struct Case {
    const char* what;
    P purpose;
    B button;
    bool verify, ultrafast, ssdOption;
    DriveKind kind;
    bool ssd;
    int method, rounds;
    bool refused = false;
};

}  // namespace

TEST(SelectWipeMethod, RuleTable) {
    // roundsfiles 4, roundsfreespace 7 throughout: the rounds show which one was taken.
    const Case cases[] = {
        {"none checked", P::File, B::None, false, false, false, DriveKind::Fixed, false, 0, 4},
        {"DoD", P::File, B::rgDoD, false, false, false, DriveKind::Fixed, false, 0, 4},
        {"crypto", P::File, B::rgFastOverwrite, false, false, false, DriveKind::Fixed, false, 205, 4},
        {"crypto plus", P::File, B::rgCryptoRandiomPlus, false, false, false, DriveKind::Fixed, false, 206, 4},
        {"ECE", P::ClusterTips, B::rgECE, false, false, false, DriveKind::Fixed, false, 100, 7},
        {"VSITR", P::File, B::rgVSITR, false, false, false, DriveKind::Fixed, false, 101, 4},
        {"BSI", P::File, B::rgBSI2011VS, false, false, false, DriveKind::Fixed, false, 103, 4},
        {"BSI verified file", P::File, B::rgBSI2011VS, true, false, false, DriveKind::Fixed, false, 104, 4},
        {"BSI verified tips", P::ClusterTips, B::rgBSI2011VS, true, false, false, DriveKind::Fixed, false, 104, 7},
        {"BSI verified free space", P::FreeSpace, B::rgBSI2011VS, true, false, false, DriveKind::Fixed, false, 103, 7},
        {"Gutmann file list", P::File, B::rgGutmann, false, false, false, DriveKind::Fixed, false, 2, 4},
        {"Gutmann shredder list", P::ShredderListFile, B::rgGutmann, false, false, false, DriveKind::Fixed, false, 2, 1},
        {"Gutmann free space", P::FreeSpace, B::rgGutmann, false, false, false, DriveKind::Fixed, false, 2, 7},
        {"ultra-fast fixed", P::FreeSpace, B::rgVSITR, false, true, false, DriveKind::Fixed, false, 102, 7},
        {"ultra-fast removable", P::FreeSpace, B::rgVSITR, false, true, false, DriveKind::Removable, false, 101, 7, true},
        {"ultra-fast only for free space", P::ClusterTips, B::rgVSITR, false, true, false, DriveKind::Removable, false, 101, 7},
        {"SSD file", P::File, B::rgGutmann, false, false, true, DriveKind::Fixed, true, 205, 1},
        {"SSD shredder list", P::ShredderListFile, B::rgDoD, false, false, true, DriveKind::Fixed, true, 205, 1},
        {"SSD free space keeps 102", P::FreeSpace, B::rgDoD, false, true, true, DriveKind::Fixed, true, 102, 1},
        {"SSD free space removable", P::FreeSpace, B::rgDoD, false, true, true, DriveKind::Removable, true, 205, 1, true},
        {"SSD tips", P::ClusterTips, B::rgECE, false, false, true, DriveKind::Fixed, true, 205, 1},
        {"SSD names", P::FileNames, B::rgECE, false, false, true, DriveKind::Fixed, true, 3, 1},
        {"names", P::FileNames, B::rgGutmann, false, false, false, DriveKind::Fixed, false, 3, 7},
        {"SSD partition", P::Partition, B::rgVSITR, false, false, true, DriveKind::Fixed, true, 1005, 1},
        {"partition", P::Partition, B::rgBSI2011VS, true, false, false, DriveKind::Fixed, false, 904, 7},
        {"SSD option, no SSD", P::File, B::rgVSITR, false, false, true, DriveKind::Fixed, false, 101, 4},
        {"SSD without the option", P::File, B::rgVSITR, false, false, false, DriveKind::Fixed, true, 101, 4},
    };
    for (const Case& c : cases) {
        TDeletionOptions o;
        o.Checked = c.button;
        o.cbIncludeVerify = c.verify;
        o.cbUltrafastFreeSpace = c.ultrafast;
        o.cbSSDRandomOverwrite = c.ssdOption;
        o.roundsfiles = 4;
        o.roundsfreespace = 7;
        int ssdAsked = 0;
        TDriveQuestions drive{[&] { return c.kind; }, [&] { ++ssdAsked; return c.ssd; }};
        const TWipeChoice choice = SelectWipeMethod(o, c.purpose, drive);
        EXPECT_EQ(choice.Method, c.method) << c.what;
        EXPECT_EQ(choice.Rounds, c.rounds) << c.what;
        EXPECT_EQ(choice.UltrafastRefused, c.refused) << c.what;
        // The drive is asked only when the SSD option is on.
        EXPECT_EQ(ssdAsked, c.ssdOption ? 1 : 0) << c.what;
    }
}

TEST(SelectWipeMethod, AFailingSSDQuestionKeepsTheOptionsForFilesOnly) {
    TDeletionOptions o;
    o.Checked = TMethodButton::rgVSITR;
    o.cbSSDRandomOverwrite = true;
    o.roundsfiles = 3;
    TDriveQuestions drive{[] { return DriveKind::Fixed; },
                          []() -> bool { throw std::runtime_error("kein Gerät"); }};
    for (P p : {P::File, P::ShredderListFile}) {
        const TWipeChoice c = SelectWipeMethod(o, p, drive);
        EXPECT_EQ(c.Method, 101);
        EXPECT_EQ(c.Rounds, 3);
    }
    EXPECT_THROW(SelectWipeMethod(o, P::FreeSpace, drive), std::runtime_error);
}

TEST(GetEraseMethodName, NamesTheCheckedButtonAndIgnoresTheDrive) {
    TDeletionOptions o;
    o.Checked = TMethodButton::None;
    EXPECT_EQ(GetEraseMethodName(o, false), "unknown");
    o.Checked = TMethodButton::rgBSI2011VS;
    o.cbIncludeVerify = true;
    EXPECT_EQ(GetEraseMethodName(o, false), "BSI-2011-VS (modifiziert)");
    o.cbUltrafastFreeSpace = true;
    EXPECT_EQ(GetEraseMethodName(o, true), "Ultraschnelle Freispeicherbereinigung");
    EXPECT_EQ(GetEraseMethodName(o, false), "BSI-2011-VS (modifiziert)");
}

TEST(ShredResultText, KnownCodesAndTheRest) {
    EXPECT_EQ(ShredResultText(0), "Aktion erfolgreich");
    EXPECT_EQ(ShredResultText(-1), "Datei blockiert, überspringe");
    EXPECT_EQ(ShredResultText(600), "Abbruch durch Benutzer");
    EXPECT_TRUE(ShredResultText(700).startsWith("Die Datei wurde nicht gelöscht"));
    EXPECT_EQ(ShredResultText(-2), "Unbekannter Fehlercode");
    EXPECT_EQ(ShredResultText(701), "Unbekannter Fehlercode");
}
