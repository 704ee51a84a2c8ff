// How a task record is read and run, apart from the window: the command text split into items
// and parts, the rights a task needs, the volume a drive argument names, the executor against a
// recording double of the frame, and the shutdown routine against a test backend.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/frame/task_execution.h"
#include "platform/system_shutdown.h"
#include "platform/volumes.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;
using vx::base::TShredderTask;

TEST(TaskCommandText, ItemsSplitAsTheStringListReadsItsCommaText) {
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {R"(Freispeicher | C:\)", {"Freispeicher", "|", R"(C:\)"}},
        {R"("Freispeicher | C:\")", {R"(Freispeicher | C:\)"}},
        {R"("Freispeicher | C:\",Online,"Verzeichnis | C:\Temp|*.tmp;|REC")",
         {R"(Freispeicher | C:\)", "Online", R"(Verzeichnis | C:\Temp|*.tmp;|REC)"}}, 
        {"Online,", {"Online", ""}},
        {R"("sagt ""ja"", dann",x)", {R"(sagt "ja", dann)", "x"}},
        {"  Online ,\tPlugins  ", {"Online", "Plugins"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"", {}},
        {R"("offen, ohne Ende)", {"offen, ohne Ende"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text.toStdString();
}

TEST(TaskCommandText, PartsSplitAtEveryBar) {
    const struct {
        QString item;
        QStringList parts;
    } cases[] = {
        {"Freispeicher | D", {"Freispeicher ", " D"}},
        {"Verzeichnis | /tmp|*.log|REC", {"Verzeichnis ", " /tmp", "*.log", "REC"}},
        {"a||b", {"a", "", "b"}},
        {"|a", {"", "a"}},
        {"a|", {"a"}},
        {"", {}},
        {"|", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTaskCommandParts(c.item), c.parts) << c.item.toStdString();
}

TEST(TaskCommandText, KindsAndRights) {
    const struct {
        const char* text;
        int kind;
        bool admin;
    } cases[] = {
        {"freispeicherX", 1, false}, {"CLUSTERTIPS", 2, false}, {"OnlineFF", 3, false},
        {"Verzeichnis", 4, false},  {"plugins", 5, false},    {"Dateinamen", 6, true},
        {"Systemfehler", 7, true},  {"Frei", 0, false},       {" Online", 0, false},
    };
    for (const auto& c : cases) {
        bool admin = !c.admin;
        EXPECT_EQ(ParseTaskCommandKind(c.text, admin), c.kind) << c.text;
        EXPECT_EQ(admin, c.admin) << c.text;
    }
    // One question for the whole task: any command that would run decides.
    // As on the drives page: free space and cluster tips without rights, deleted names with them.
    EXPECT_FALSE(TaskNeedsAdmin(R"(Online,"Freispeicher | C:\","Clustertips | C:\")"));
    EXPECT_TRUE(TaskNeedsAdmin(R"(Online,"Dateinamen | C:\")"));
    EXPECT_FALSE(TaskNeedsAdmin(R"(Online,"Plugins | p.ppr")"));
    // Split at its blanks the names command has no argument and runs nowhere.
    EXPECT_FALSE(TaskNeedsAdmin(R"(Dateinamen | C:\)"));
    EXPECT_TRUE(TaskNeedsAdmin("Systemfehler"));
}

TEST(TaskCommandText, ADriveArgumentNamesAVolume) {
    const auto& box = vxtest::Sandbox::current();
    const std::string daten = box.makeDir("laufwerk-d/Daten");
    vxtest::ScopedEnv map("VELLUMTREX_DRIVE_D", box.tmpDir() + "/laufwerk-d");
    const QString root = QString::fromStdString(vx::platform::driveRootOf(daten));
    ASSERT_FALSE(root.isEmpty());
    for (const char* argument : {"D", "d:", R"(D:\Daten)", R"(D:\Daten\fehlt\noch)"})
        EXPECT_EQ(ArgumentVolume(argument), root) << argument;
    EXPECT_EQ(ArgumentVolume(QString::fromStdString(daten)), root);
    EXPECT_EQ(ArgumentVolume("C"), "/");
    EXPECT_EQ(ArgumentVolume(R"(C:\)"), "/");
    EXPECT_EQ(ArgumentVolume("Q"), "") << "an unmapped letter names nothing";
    EXPECT_EQ(ArgumentVolume("relativ/pfad"), "");
    EXPECT_EQ(ArgumentVolume(""), "");
}

// ---------------------------------------------------------------------------------------------

namespace {

// Records every call of the executor; answers as told.
class RecordingRoutines : public ITaskRoutines {
public:
    QStringList calls;
    QStringList errors;
    bool cancel = false;          // FbCancel after a wipe
    bool asksBeforeFreeSpace = true;
    int freeSpaceAnswer = 6;
    bool shutdownWorks = true;
    bool interrupted = false;
    bool shutDownShredder = false;
    bool busy = true;
    QString throwIn;  // a feature that raises

    bool CancelRequested() override { return cancel; }
    bool ShredderCanceled() override { return false; }
    bool ActionInterupted() override { return interrupted; }
    void SetActionInterupted(bool v) override { interrupted = v; }
    void SetShutDownShredder() override { shutDownShredder = true; }
    void ClearBusy() override { busy = false; }
    bool SimulationMode() override { return false; }
    bool AsksBeforeFreeSpace() override { return asksBeforeFreeSpace; }
    int AskQuestionOnce(const QString&, int MessageID, int, bool, int, int, bool Force) override {
        calls << QStringLiteral("ask %1%2").arg(MessageID).arg(Force ? " forced" : "");
        return freeSpaceAnswer;
    }
    void AddLogEntryEx(const QString& Msg, int, const QString& Detail, bool, bool,
                       int Kind) override {
        if (Kind == 2) errors << (Detail.isEmpty() ? Msg : Msg + " / " + Detail);
    }
    void feature(const QString& call) {
        calls << call;
        if (!throwIn.isEmpty() && call.startsWith(throwIn)) throw std::runtime_error("kaputt");
    }
    void WipeDriveFreeSpace(const QString& r) override { feature("free " + r); }
    void WipeClusterTips(const QString& r) override { feature("tips " + r); }
    void WipeFileNames(const QString& r) override { feature("names " + r); }
    int OnlineProfileKind(const QString& k) override { return k.size(); }
    void CleanOnlineTraces(int kind, const QString& p) override {
        feature(QStringLiteral("online %1 [%2]").arg(kind).arg(p));
    }
    void CleanDirectoryTask(const QStringList& parts) override {
        feature("dir " + parts.join('|'));
    }
    void BeginActionProgress(bool) override { calls << "progress on"; }
    void EndActionProgress(bool) override { calls << "progress off"; }
    void BeginEndAction(bool starting, bool, const QString& name) override {
        calls << (starting ? "begin " : "end ") + name;
    }
    bool ExecutePluginTree(bool, const QString& p) override {
        feature("plugins [" + p + "]");
        return true;
    }
    void RunRegistryScan(int mode, bool asTask, const QString& p) override {
        feature(QStringLiteral("scan %1 %2 [%3]").arg(mode).arg(asTask).arg(p));
    }
    bool ShutdownWindows(const QString& mode, QString& reason) override {
        calls << "shutdown " + mode + (busy ? " busy" : "");
        reason = "logind sagt nein";
        return shutdownWorks;
    }
};

TShredderTask task(const QString& kommando, bool shutDown = false, const QString& uid = {}) {
    TShredderTask t{};
    t.SetKommando(kommando);
    t.ShutDown = shutDown;
    t.SetUID(uid);
    return t;
}

}  // namespace

TEST(TaskExecutor, CommandsRunInOrderWithTheirArguments) {
    RecordingRoutines r;
    TTaskExecutor(r).ExecuteTask(task(
        R"("Freispeicher | C:\",Online,"OnlineFF | /p.opr","Plugins | /p.ppr|x",)"
        R"("Verzeichnis | /tmp|*.log|REC",Systemfehler,"Clustertips | /",Unbekannt,"Dateinamen | ")"));
    EXPECT_EQ(r.calls, (QStringList{"ask 2", "free /", "online 6 []", "online 8 [/p.opr]",
                                    "progress on", "begin Plugin", "plugins []", "end Plugin",
                                    "progress off", "dir Verzeichnis | /tmp|*.log|REC",
                                    "scan 0 1 []", "tips /"}));
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    EXPECT_FALSE(r.shutDownShredder);
}

TEST(TaskExecutor, RefusalsAndFailuresSpareTheNextCommand) {
    RecordingRoutines r;
    r.freeSpaceAnswer = 7;  // suppressed box: No
    r.throwIn = "online";
    TTaskExecutor(r).ExecuteTask(task(
        R"("Freispeicher | C:\",Online,"Freispeicher | Q","Verzeichnis | /tmp",Plugins)"));
    EXPECT_EQ(r.calls, (QStringList{"ask 2", "online 6 []", "ask 2", "progress on",
                                    "begin Plugin", "plugins []", "end Plugin", "progress off"}));
    ASSERT_EQ(r.errors.size(), 4);
    EXPECT_EQ(r.errors[0], FreeSpaceRefusedEntry + " / " + FreeSpaceRefusedHint);
    EXPECT_TRUE(r.errors[1].contains("kaputt"));
    EXPECT_EQ(r.errors[2], FreeSpaceRefusedEntry + " / " + FreeSpaceRefusedHint);
    EXPECT_TRUE(r.errors[3].contains("ohne Dateimaske"));

    RecordingRoutines unknownDrive;
    unknownDrive.asksBeforeFreeSpace = false;
    TTaskExecutor(unknownDrive).ExecuteTask(task(R"("Freispeicher | Q:\",Online)"));
    EXPECT_EQ(unknownDrive.calls, (QStringList{"online 6 []"}));
    EXPECT_EQ(unknownDrive.errors, (QStringList{R"(Laufwerk nicht gefunden: Q:\)"}));
}

TEST(TaskExecutor, EndOfTaskActions) {
    {  // a cancelled wipe stops the task and powers nothing off
        RecordingRoutines r;
        r.cancel = true;
        TTaskExecutor(r).ExecuteTask(task(R"("Clustertips | /",Online)", true));
        EXPECT_EQ(r.calls, (QStringList{"tips /"}));
        EXPECT_FALSE(r.interrupted) << "cleared at the end of the task";
    }
    {  // nothing to run: off at once, with the busy flag cleared first
        RecordingRoutines r;
        TTaskExecutor(r).ExecuteTask(task("", true, "shutdown"));
        EXPECT_EQ(r.calls, (QStringList{"shutdown 1"}));
        EXPECT_FALSE(r.shutDownShredder) << "power-off goes first";
    }
    {  // a refused power-off is logged
        RecordingRoutines r;
        r.shutdownWorks = false;
        TTaskExecutor(r).ExecuteTask(task("", true));
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_TRUE(r.errors[0].contains("logind sagt nein"));
    }
    for (const char* uid : {"shutdown", "SHUTDOWN", "ShutDown"}) {
        RecordingRoutines r;
        TTaskExecutor(r).ExecuteTask(task("Online", false, uid));
        EXPECT_TRUE(r.shutDownShredder) << uid;
    }
    RecordingRoutines other;
    TTaskExecutor(other).ExecuteTask(task("Online", false, "{0A1B2C3D-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(other.shutDownShredder);
}

TEST(ShutdownWindows, ModesReachLogindNeverForcedAndTheRealResultComesBack) {
    using namespace vx::platform;
    std::vector<std::vector<std::string>> seen;
    std::vector<ShutdownAction> actions;
    bool answer = true;
    setShutdownBackendForTesting([&](ShutdownAction action, const std::vector<std::string>& argv,
                                     std::string& error) {
        actions.push_back(action);
        seen.push_back(argv);
        if (!answer) error = "Zugriff verweigert";
        return answer;
    });
    vxtest::ScopedEnv session("XDG_SESSION_ID", "c7");
    for (const char* mode : {"1", "2", "3", "4"}) EXPECT_TRUE(ShutdownWindows(mode, true));
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"systemctl", "poweroff"},
                                                           {"systemctl", "reboot"},
                                                           {"loginctl", "terminate-session", "c7"},
                                                           {}}));
    EXPECT_EQ(actions.back(), ShutdownAction::MonitorOff);

    std::string error;
    EXPECT_FALSE(ShutdownWindows("5", true, &error)) << "nothing was done";
    EXPECT_FALSE(ShutdownWindows("01", false, &error));
    EXPECT_EQ(seen.size(), 4u);
    answer = false;
    EXPECT_FALSE(ShutdownWindows("1", true, &error));
    EXPECT_EQ(error, "Zugriff verweigert");
    setShutdownBackendForTesting(nullptr);

    // Without an X display the monitor stays as it is, and says so.
    vxtest::ScopedEnv noDisplay("DISPLAY", static_cast<const char*>(nullptr));
    EXPECT_FALSE(ShutdownWindows("4", false, &error));
    EXPECT_FALSE(error.empty());
}
