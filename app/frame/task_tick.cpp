// The frame's side of the task queue: the channel from the start's single-instance check to the
// end, the tick that runs one waiting task at a time, the rights question and the elevated
// restart that carries the waiting tasks over, and the bracket around every logged action.
#include <QApplication>
#include <QCheckBox>
#include <cstring>

#include "app/fm_main.h"
#include "app/frame/drive_host.h"
#include "app/frame/logbook.h"
#include "app/frame/office_pager.h"
#include "app/frame/progress_area.h"
#include "app/frame/task_execution.h"
#include "app/pages/settings_page.h"
#include "base/in_out_error.h"
#include "base/quillmark_constants.h"
#include "base/simple_timer.h"
#include "base/string_list.h"
#include "platform/system_shutdown.h"

namespace vx::app {

using vx::base::TShredderTask;

namespace {

// The executor's view of the frame.
class TFrameTaskRoutines : public ITaskRoutines {
public:
    explicit TFrameTaskRoutines(TfmMain& f) : f_(f) {}

    bool CancelRequested() override { return f_.FbCancel; }
    bool ShredderCanceled() override { return f_.FbShredderCanceled; }
    bool ActionInterupted() override { return f_.FbActionInterupted; }
    void SetActionInterupted(bool Value) override { f_.FbActionInterupted = Value; }
    void SetShutDownShredder() override { f_.FbShutDownShredder = true; }
    void ClearBusy() override { f_.FbIsBusy = false; }
    bool SimulationMode() override { return f_.FbGlobalSimulationMode; }
    bool AsksBeforeFreeSpace() override {
        using namespace vx::base;
        const TOsEnum os = f_.FOS.Enum;
        const bool client = os == osWinXP || os == osWinVista || os == osWin7 || os == osWin8 ||
                            os == osWin81 || os == osWin10;
        return f_.FOS.volumeRestorePoints && client && !f_.Settings().CheckPoints;
    }
    int AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                        bool AutoClose, int AutoCloseSeconds, int AutoCloseResult,
                        bool Force) override {
        return f_.AskQuestionOnce(Text, MessageID, ResultWhenSuppressed, AutoClose,
                                  AutoCloseSeconds, AutoCloseResult, Force);
    }
    void AddLogEntryEx(const QString& Msg, int ImageIndex, const QString& Detail, bool WithDetail,
                       bool WithTimestamp, int Kind) override {
        f_.AddLogEntryEx(Msg, ImageIndex, Detail, WithDetail, WithTimestamp, Kind);
    }
    void WipeDriveFreeSpace(const QString& DriveRoot) override { f_.WipeDriveFreeSpace(DriveRoot); }
    void WipeClusterTips(const QString& DriveRoot) override { f_.WipeClusterTips(DriveRoot); }
    void WipeFileNames(const QString& DriveRoot) override { f_.WipeFileNames(DriveRoot); }
    int OnlineProfileKind(const QString& Keyword) override { return f_.OnlineProfileKind(Keyword); }
    void CleanOnlineTraces(int Kind, const QString& ProfileFile) override {
        f_.CleanOnlineTraces(Kind, ProfileFile);
    }
    void CleanDirectoryTask(const QStringList& Parts) override { f_.CleanDirectoryTask(Parts); }
    void BeginActionProgress(bool ShowProblemLabel) override {
        f_.BeginActionProgress(ShowProblemLabel);
    }
    void EndActionProgress(bool ShowProblemLabel) override {
        f_.EndActionProgress(ShowProblemLabel);
    }
    void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) override {
        f_.BeginEndAction(Starting, UseLogbook, ActionName);
    }
    bool ExecutePluginTree(bool SimulationMode, const QString& ProfileFile) override {
        return f_.ExecutePluginTree(SimulationMode, ProfileFile);
    }
    void RunRegistryScan(int Mode, bool AsTask, const QString& ProfileFile) override {
        f_.RunRegistryScan(Mode, AsTask, ProfileFile);
    }
    bool ShutdownWindows(const QString& Mode, QString& Reason) override {
        std::string error;
        const bool done = vx::platform::ShutdownWindows(Mode.toStdString(), true, &error);
        Reason = QString::fromStdString(error);
        return done;
    }

private:
    TfmMain& f_;
};

}  // namespace

void TfmMain::createTaskQueue() {
    FTaskQueueChanelInitialized = FTaskQueue.CreateChanel(TaskQueueName.toStdString());
    if (!FTaskQueueChanelInitialized)
        qWarning("Die Aufgabenwarteschlange %s konnte nicht angelegt werden",
                 qPrintable(TaskQueueName));
    RegisterElevationAction(vx::base::ElevActionTaskQueue, [this] { RestoreTaskQueueFromFile(); });
    // The drives page's restart carries its repeat as waiting tasks as well.
    RegisterElevationAction(vx::base::ElevActionDrives, [this] { RestoreTaskQueueFromFile(); });
}

void TfmMain::destroyTaskQueue() {
    if (FTaskQueueChanelInitialized) {
        FTaskQueue.DestroyChanel();
        FTaskQueueChanelInitialized = false;
    }
}

std::size_t TfmMain::WaitingTaskCount() {
    return FTaskQueue.Count();
}

void TfmMain::ProcessTaskQueue() {
    if (FbIsBusy) return;
    FbIsBusy = true;
    FbShutDownShredder = false;
    std::optional<TQueuedTask> next;
    {
        // A worker holds the lock only while it pushes; the next tick tries again.
        std::unique_lock lock(FTaskQueue.Lock(), std::try_to_lock);
        if (lock.owns_lock()) next = FTaskQueue.TakeNext();
    }
    // The record runs outside the lock: senders are answered while a task runs.
    if (next) {
        try {
            runQueuedTask(*next);
            FrameDriveHost(*this).RepeatLeftForAdmin();
        } catch (const std::exception& error) {
            FbIsBusy = false;
            HandleException(QString::fromLocal8Bit(error.what()));
        }
    }
    FbIsBusy = false;
    if (FbShutDownShredder) close();
}

void TfmMain::skipTask(const TShredderTask& Task) {
    // The command names what was to be wiped: the log file gets it only while the user wants one.
    FLogbook->AddLogEntryEx(TaskSkippedEntry + Task.KommandoText(), LogImageWarning, QString(),
                            false, false, lkPlain, true);
}

void TfmMain::runQueuedTask(const TQueuedTask& Next) {
    if (FbIsAdmin) {
        // With administrator rights only what the user confirmed runs: the records carried over
        // the restart, and those a process of the same rights sent.
        if (!Next.Confirmed &&
            AskQuestionOnce(TaskElevatedQuestion, 99, vx::ui::mrNo, true, 10, vx::ui::mrNo,
                            true) != vx::ui::mrYes) {
            skipTask(Next.Task);
            return;
        }
        ExecuteTask(Next.Task);
        return;
    }
    if (!TaskNeedsAdmin(Next.Task.KommandoText())) {
        ExecuteTask(Next.Task);
        return;
    }
    if (AskQuestionOnce(TaskRightsQuestion, 99, vx::ui::mrNo, true, 10, vx::ui::mrNo, true) ==
        vx::ui::mrNo) {
        skipTask(Next.Task);
        return;
    }
    restartForTask(Next);
}

void TfmMain::RepeatFreeSpaceAsAdmin(const QStringList& DriveRoots) {
    if (DriveRoots.isEmpty() || FbIsAdmin) return;
    const QString question =
        QStringLiteral("Ein Teil des Freispeichers von %1 ist dem Administrator vorbehalten und "
                       "wurde nicht überschrieben. Soll Vellumtrex Rirozere mit "
                       "Administratorrechten neu gestartet werden und den Freispeicher erneut "
                       "bereinigen?")
            .arg(DriveRoots.join(QStringLiteral(", ")).toHtmlEscaped());
    if (AskQuestionOnce(question, 99, vx::ui::mrNo, true, 20, vx::ui::mrNo, true) != vx::ui::mrYes)
        return;
    vx::base::TStringList commands;
    for (const QString& root : DriveRoots) commands.Add(QStringLiteral("Freispeicher | ") + root);
    TQueuedTask repeat{};
    repeat.Task.Aktiv = true;
    repeat.Task.SetBeschreibung(QStringLiteral("Freispeicher mit Administratorrechten"));
    repeat.Task.SetKommando(commands.CommaText());
    restartForTask(repeat, vx::base::ElevActionDrives);
}

void TfmMain::restartForTask(const TQueuedTask& Next, const QString& Action) {
    if (FTaskQueueTimer) FTaskQueueTimer->SetEnabled(false);
    // Nothing arrives between the save and the end of this process: a record that came after the
    // save would be dropped with the queue.
    destroyTaskQueue();
    try {
        SaveTaskQueueToFile(&Next.Task);
    } catch (const vx::base::EInOutError& error) {
        AddLogEntry(QStringLiteral("Die wartenden Aufgaben konnten nicht für den Neustart "
                                   "gesichert werden."),
                    QString::fromLocal8Bit(error.what()), true, true, lkError);
        skipTask(Next.Task);
        createTaskQueue();
        if (FTaskQueueTimer) FTaskQueueTimer->SetEnabled(true);
        return;
    }
    FElevationCommand = Action.isEmpty() ? vx::base::ElevActionTaskQueue : Action;
    if (RestartElevated()) return;

    // No elevated process took the tasks over: the waiting ones queue again, the asking one is
    // skipped as if the user had said No.
    FElevationCommand.clear();
    std::vector<TShredderTask> records;
    const TTaskQueueFileRead read = TTaskQueue::ReadFile(records);
    if (!records.empty() && std::memcmp(&records.back(), &Next.Task, sizeof(TShredderTask)) == 0)
        records.pop_back();
    for (const TShredderTask& record : records) FTaskQueue.Push(record);
    if (!read.Error.isEmpty())
        AddLogEntry(QStringLiteral("Wartende Aufgaben konnten nicht wieder aufgenommen werden."),
                    read.Error, true, true, lkError);
    skipTask(Next.Task);
}

void TfmMain::SaveTaskQueueToFile(const TShredderTask* Last) {
    FTaskQueue.SaveToFile(Last);
}

void TfmMain::RestoreTaskQueueFromFile() {
    const TTaskQueueFileRead read = FTaskQueue.RestoreFromFile();
    if (!read.Error.isEmpty())
        AddLogEntry(QStringLiteral("Die Aufgaben des Neustarts konnten nicht vollständig gelesen "
                                   "werden."),
                    read.Error, true, true, lkError);
    if (read.Refused > 0)
        AddLogEntry(QStringLiteral("%1 Aufgaben des Neustarts wurden abgewiesen: die "
                                   "Warteschlange ist voll.")
                        .arg(read.Refused),
                    QString(), false, true, lkError);
}

void TfmMain::ExecuteTask(const TShredderTask& Task) {
    TFrameTaskRoutines routines(*this);
    TTaskExecutor(routines).ExecuteTask(Task);
}

void TfmMain::ExecuteTaskCommand(const QStringList& Parts) {
    TFrameTaskRoutines routines(*this);
    TTaskExecutor(routines).ExecuteTaskCommand(Parts);
}

void TfmMain::BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) {
    FbAniCalls = true;
    struct ClearAtEnd {
        bool& flag;
        ~ClearAtEnd() { flag = false; }
    } clearAtEnd{FbAniCalls};
    const QString stars(39, QLatin1Char('*'));
    const bool toLogbook = UseLogbook && aopSettings->cbLogbuch->isChecked();
    AddLogEntry(stars);
    if (Starting) {
        AddLogEntry(QStringLiteral("Starte Aktion ") + ActionName, QString(), false, true);
        AddLogEntry(stars);
        ShowProgress(true, 100, 100, 0, 0, true);
        FProgressArea->GetRemainingTimeText(0);  // the action's clock starts now
        if (toLogbook) GotoPage(pgLogbook, false, false);
        aopMain_noTheming->setEnabled(false);
    } else {
        AddLogEntry(QStringLiteral("Beende Aktion ") + ActionName, QString(), false, true);
        AddLogEntry(stars);
        aopMain_noTheming->setEnabled(true);
        ResetProgressControls();
        if (toLogbook) {
            const bool captions = FShowCaptions;
            ShowPageCaptions(false);
            if (captions) ShowPageCaptions(true);
            GotoPage(FLastActivePanelIndex, true, false);
        }
        if (FSettings.PlaySound) QApplication::beep();
    }
}

}  // namespace vx::app
