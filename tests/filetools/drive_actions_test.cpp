// The drive run over the ticked drives against a recording host: the order of the wipes per
// drive, the confirmations and their preset answers, the SSD rule, the retrim list, which runs may
// power off, and that the busy and cancel flags always come back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "filetools/drive_actions.h"

using namespace vx::filetools;

namespace {

class RecordingHost : public IDriveHost {
public:
    QStringList log;      // logbook lines (with a detail after " | ")
    QStringList calls;    // "tips /a/ 1x205" ...
    QStringList questions;  // message IDs asked
    QStringList retrims;
    QStringList formats;
    QStringList errors;
    int shutdowns = 0;
    bool busy = false, cancel = false, admin = true, messagesOff = false, retrimAvailable = true;
    std::set<QString> ssds, systemDrives;
    int answer = 6;  // to every question
    std::function<void(const QString& root)> duringWipe;
    TDeletionOptions options;

    void Log(const QString& Msg, int, const QString& Detail, bool WithDetail, bool, int) override {
        log << (WithDetail ? Msg + " | " + Detail : Msg);
    }
    void BeginEndAction(bool, bool, const QString&) override {}
    void BeginActionProgress(bool) override {}
    void EndActionProgress(bool) override {}
    TWipeChoice SelectWipeMethod(TWipePurpose Purpose, const QString& Root) override {
        TDriveQuestions q;
        q.Kind = [] { return vx::platform::DriveKind::Fixed; };
        q.IsSSD = [this, Root] { return ssds.count(Root) > 0; };
        return vx::filetools::SelectWipeMethod(options, Purpose, q);
    }
    QString EraseMethodName(bool) override { return "Methode"; }
    int32_t RunShredder(const QString& Root, int32_t Repeat, bool FreeSpace, bool ClusterTips,
                        int32_t Method, TWipeFailures& Failures) override {
        const QString what = FreeSpace ? "free" : Method == 3 ? "names" : ClusterTips ? "tips" : "partition";
        calls << QString("%1 %2 %3x%4").arg(what, Root).arg(Repeat).arg(Method);
        if (duringWipe) duringWipe(calls.last());
        if (const auto it = outcomes.find(calls.last()); it != outcomes.end()) {
            Failures = it->second.second;
            return it->second.first;
        }
        return cancel ? 600 : 0;
    }
    // What a wipe ("free /a/ 1x205") returns and what the library reported meanwhile.
    std::map<QString, std::pair<int32_t, TWipeFailures>> outcomes;
    void LogShredderResult(int Code) override { log << QString("result %1").arg(Code); }
    bool IsAdmin() override { return admin; }
    bool IsBusy() override { return busy; }
    void SetBusy(bool b) override { busy = b; }
    bool CancelRequested() override { return cancel; }
    void SetCancel(bool c) override { cancel = c; }
    bool MessagesSwitchedOff() override { return messagesOff; }
    int AskQuestionOnce(const QString&, int ID, int, bool, int, int, bool) override {
        questions << QString::number(ID);
        return answer;
    }
    void ShowInfoOnce(const QString&, int ID, bool, int) override { questions << QString("info%1").arg(ID); }
    void ShowErrorMessage(const QString& Text) override { errors << Text; }
    bool IsDriveSSD(const QString& Root) override { return ssds.count(Root) > 0; }
    bool IsSystemDrive(const QString& Root) override { return systemDrives.count(Root) > 0; }
    bool IsMounted(const QString&) override { return true; }
    bool HasRetrim() override { return retrimAvailable; }
    void RetrimDrives(const QStringList& Roots, bool) override { retrims << Roots.join(","); }
    void ShowFormatDialog(const TFormatTarget& T) override { formats << T.DriveRoot; }
    bool ShutdownSystem(QString&) override {
        ++shutdowns;
        return true;
    }
};

TDriveRunOptions allThree(const QStringList& drives) {
    TDriveRunOptions o;
    o.Drives = drives;
    o.cbFreespace = o.cbClustertips = o.cbDateinamen = true;
    o.cbShutDownSystem = true;
    return o;
}

}  // namespace

TEST(DriveRun, StructuresWipeNamesTipsFreeSpacePerDriveThenPowerOff) {
    RecordingHost h;
    const auto r = RunDriveActions(h, false, allThree({"/a/", "/b/"}));
    EXPECT_EQ(r.End, TDriveRunEnd::Completed);
    EXPECT_EQ(h.calls, QStringList({"names /a/ 1x3", "tips /a/ 1x205", "free /a/ 1x205",
                                    "names /b/ 1x3", "tips /b/ 1x205", "free /b/ 1x205"}));
    EXPECT_TRUE(h.log.contains("Bereinige Dateinamen: START"));
    EXPECT_TRUE(h.log.contains("Überschreibe MFT / FAT"));
    EXPECT_TRUE(h.log.contains("Laufwerk: /b/"));
    EXPECT_EQ(h.questions, QStringList({"info4"})) << "no restore-point question here";
    EXPECT_EQ(h.shutdowns, 1);
    EXPECT_FALSE(h.busy);
}

TEST(DriveRun, EarlyEndsNeverPowerOffAndReleaseTheFlags) {
    {
        RecordingHost h;  // no drive
        const auto r = RunDriveActions(h, false, allThree({}));
        EXPECT_EQ(r.End, TDriveRunEnd::NoDrive);
        EXPECT_EQ(h.errors, QStringList{NoDriveSelectedText});
        EXPECT_EQ(h.shutdowns, 0);
        EXPECT_FALSE(h.busy);
    }
    {
        RecordingHost h;  // a cancel during the first drive's tips
        h.duringWipe = [&h](const QString& call) {
            if (call.startsWith("tips /a/")) h.cancel = true;
        };
        const auto r = RunDriveActions(h, false, allThree({"/a/", "/b/"}));
        EXPECT_EQ(r.End, TDriveRunEnd::Cancelled);
        EXPECT_EQ(h.calls, QStringList({"names /a/ 1x3", "tips /a/ 1x205"}));
        EXPECT_EQ(h.shutdowns, 0);
        EXPECT_FALSE(h.busy);
        EXPECT_FALSE(h.cancel);
    }
    {
        RecordingHost h;  // a declined SSD question
        h.ssds = {"/b/"};
        h.answer = 7;
        const auto r = RunDriveActions(h, false, allThree({"/a/", "/b/"}));
        EXPECT_EQ(r.End, TDriveRunEnd::Declined);
        EXPECT_EQ(h.calls.size(), 3) << "the first drive was done";
        EXPECT_EQ(h.questions.last(), "25");
        EXPECT_EQ(h.shutdowns, 0);
    }
    {
        RecordingHost h;  // busy: nothing at all
        h.busy = true;
        EXPECT_EQ(RunDriveActions(h, false, allThree({"/a/"})).End, TDriveRunEnd::Busy);
        EXPECT_TRUE(h.calls.isEmpty());
        EXPECT_TRUE(h.busy);
    }
}

TEST(DriveRun, WholePartitionAlwaysAsksAndPassesOverSystemAndRightlessDrives) {
    {
        RecordingHost h;
        h.answer = 7;
        auto o = allThree({"/a/"});
        EXPECT_EQ(RunDriveActions(h, true, o).End, TDriveRunEnd::Declined);
        EXPECT_EQ(h.questions, QStringList{"3"});
        EXPECT_TRUE(h.calls.isEmpty());
        EXPECT_EQ(h.shutdowns, 0);
    }
    {
        RecordingHost h;
        h.systemDrives = {"/"};
        auto o = allThree({"/", "/dev/loop7"});
        o.cbShutDownSystem = false;
        o.StructuresMode = false;
        // The system drive stayed as it was: the run is not complete.
        EXPECT_EQ(RunDriveActions(h, true, o).End, TDriveRunEnd::Incomplete);
        EXPECT_EQ(h.calls, QStringList{"partition /dev/loop7 1x1005"});
        EXPECT_TRUE(h.log.contains("Bereinige Partition: Fehler | System Partition kann nicht gelöscht werden!"));
        EXPECT_EQ(h.formats, QStringList{"/dev/loop7"});
    }
    {
        RecordingHost h;
        h.admin = false;
        auto o = allThree({"/dev/loop7"});
        o.StructuresMode = false;
        RunDriveActions(h, true, o);
        EXPECT_TRUE(h.calls.isEmpty());
        ASSERT_FALSE(h.log.isEmpty());
        EXPECT_TRUE(h.log.first().startsWith("Bereinige Partition: Fehler | " + PartitionNeedsAdminText));
    }
    {
        RecordingHost h;  // a format follows only a wipe that ended well, and not before a shutdown
        auto o = allThree({"/dev/loop7"});
        o.StructuresMode = false;
        RunDriveActions(h, true, o);
        EXPECT_EQ(h.calls.size(), 1);
        EXPECT_TRUE(h.formats.isEmpty());
        EXPECT_EQ(h.shutdowns, 1);
    }
}

TEST(DriveRun, MessagesOffTheFormatQuestionIsNoTheSSDQuestionYes) {
    RecordingHost h;
    h.messagesOff = true;
    h.answer = 7;  // would be the answer if anything were asked
    h.ssds = {"/a/"};
    h.options.cbSSDRandomOverwrite = true;
    h.options.roundsfreespace = 3;
    h.options.Checked = TMethodButton::rgGutmann;
    auto o = allThree({"/a/"});
    o.cbDateinamen = o.cbClustertips = false;
    EXPECT_EQ(RunDriveActions(h, true, o).End, TDriveRunEnd::Declined);
    EXPECT_TRUE(h.calls.isEmpty());
    EXPECT_EQ(h.shutdowns, 0);

    o.cbShutDownSystem = false;
    EXPECT_EQ(RunDriveActions(h, false, o).End, TDriveRunEnd::Completed);
    EXPECT_EQ(h.calls, QStringList{"free /a/ 1x205"}) << "one round of random data on an SSD";
    EXPECT_TRUE(h.questions.isEmpty());
}

TEST(DriveRun, RetrimOnceAfterAllDrivesWithoutTheSSDQuestion) {
    RecordingHost h;
    h.ssds = {"/a/", "/b/"};
    auto o = allThree({"/a/", "/c/", "/b/"});
    o.cbRetrimSSD = true;
    o.cbShutDownSystem = false;
    RunDriveActions(h, false, o);
    EXPECT_EQ(h.retrims, QStringList{"/a/,/b/"});
    EXPECT_EQ(h.questions, QStringList{"info4"});

    // Without fstrim the SSD question comes (the older wording, ID 8) and nothing is retrimmed.
    RecordingHost old;
    old.ssds = {"/a/"};
    old.retrimAvailable = false;
    o.Drives = {"/a/"};
    RunDriveActions(old, false, o);
    EXPECT_EQ(old.questions, QStringList({"info4", "8"}));
    EXPECT_EQ(old.retrims, QStringList{"/a/"}) << "the list is retrimmed once; the run says why it cannot";
}

// A wipe the library reports failed says so in the library's words and leaves the run incomplete;
// a reserve only the administrator may write names its drive for the elevated repeat.
TEST(DriveRun, AFailedWipeShowsTheLibrarysWordsAndLeavesTheRunIncomplete) {
    const QString reserve = "Laufwerk /a/: 4096 Bytes des Freispeichers sind dem Administrator "
                            "vorbehalten und wurden nicht überschrieben";
    struct Case {
        const char* name;
        int32_t result;
        QStringList texts;
        bool needsAdmin;
        QStringList expectedRows;  // error rows of the wipe
        QStringList leftForAdmin;
    } cases[] = {
        {"reserve", -1, {reserve}, true, {reserve}, {"/a/"}},
        {"other failure", -1, {"Der Ordner /a/~SUMER.TMP kann nicht angelegt werden"}, false,
         {"Der Ordner /a/~SUMER.TMP kann nicht angelegt werden"}, {}},
        {"no words", -1, {}, false, {"Das Laufwerk konnte nicht bereinigt werden"}, {}},
        {"quota", 20, {}, false, {"result 20"}, {"/a/"}},
    };
    for (const Case& c : cases) {
        RecordingHost h;
        TDriveRunOptions o;
        o.Drives = {"/a/", "/b/"};
        o.cbFreespace = true;
        TWipeFailures failures;
        failures.Texts = c.texts;
        failures.NeedsAdmin = c.needsAdmin;
        h.outcomes["free /a/ 1x205"] = {c.result, failures};
        const auto r = RunDriveActions(h, false, o);
        EXPECT_EQ(r.End, TDriveRunEnd::Incomplete) << c.name;
        EXPECT_EQ(r.LeftForAdmin, c.leftForAdmin) << c.name;
        EXPECT_EQ(h.calls.size(), 2) << c.name << ": the next drive still runs";
        for (const QString& row : c.expectedRows) EXPECT_TRUE(h.log.contains(row)) << c.name;
        EXPECT_FALSE(h.log.contains("result -1")) << c.name << ": no file text for a drive";
        EXPECT_EQ(h.log.last(), RunIncompleteText.arg("/a/")) << c.name;
    }
    RecordingHost h;  // a clean run names nothing
    TDriveRunOptions o;
    o.Drives = {"/a/"};
    o.cbFreespace = true;
    const auto r = RunDriveActions(h, false, o);
    EXPECT_EQ(r.End, TDriveRunEnd::Completed);
    EXPECT_TRUE(r.LeftForAdmin.isEmpty());
    EXPECT_EQ(h.log.filter("nicht vollständig").size(), 0);
}
