#pragma once
// How the main program reads and runs one task record, apart from any widget: the command text
// split into items and parts, the kind of each command, the volume a drive argument names, and
// the executor that runs the commands one by one through the routines of the frame and then does
// what the record asks for at its end (shutdown, program end).
#include <QString>
#include <QStringList>

#include "base/task_types.h"

namespace vx::app {

// Command kinds; the keywords are tested in this order, the first that begins the text decides.
enum TTaskCommandKind {
    tckNone = 0,
    tckFreispeicher = 1,
    tckClustertips = 2,
    tckOnline = 3,
    tckVerzeichnis = 4,
    tckPlugins = 5,
    tckDateinamen = 6,
    tckSystemfehler = 7,
};

// The kind of a command from its first part (a case-insensitive prefix); NeedsAdmin for the
// kinds that need administrator rights (1, 2, 6, 7).
int ParseTaskCommandKind(const QString& Text, bool& NeedsAdmin);

// The items of a command text as a string list reads its comma text: commas separate, and
// outside double quotes so do blanks and control characters; a quoted item may hold both, a
// doubled quote standing for one; a comma at the very end adds an empty item.
QStringList SplitCommaText(const QString& Text);
// The parts of one item, split at every "|"; parts keep their blanks, a bar at the very end adds
// no empty part, an empty item has none.
QStringList SplitTaskCommandParts(const QString& Item);

// Whether a command of these parts runs at all: a known kind with the parts it needs (a drive
// command with a non-empty argument).
bool TaskCommandRuns(const QStringList& Parts);
// Whether any command of the text that would run needs administrator rights: one question decides
// for the whole task.
bool TaskNeedsAdmin(const QString& Kommando);

// The volume a drive argument names, as its drive root ("/mnt/daten/"): a mount point or a path
// on a volume, or a drive letter alone or "X:\..." through the drive map (C: is "/", other letters
// from VELLUMTREX_DRIVE_<letter>). Empty when it names none.
QString ArgumentVolume(const QString& Argument);

// What the executor calls: the frame's features, its boxes, its logbook and its flags. The frame
// gives its own members; tests give a recording double.
class ITaskRoutines {
public:
    virtual ~ITaskRoutines() = default;

    // FbCancel, FbShredderCanceled, FbActionInterupted as the features left them.
    virtual bool CancelRequested() = 0;
    virtual bool ShredderCanceled() = 0;
    virtual bool ActionInterupted() = 0;
    virtual void SetActionInterupted(bool Value) = 0;
    // FbShutDownShredder: the tick ends the program when it finishes.
    virtual void SetShutDownShredder() = 0;
    // FbIsBusy cleared before the shutdown, so that nothing waits for this tick.
    virtual void ClearBusy() = 0;
    virtual bool SimulationMode() = 0;
    // The system-restore question precedes a free-space wipe (a client version of the system
    // without the option to overwrite restore points).
    virtual bool AsksBeforeFreeSpace() = 0;

    virtual int AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                                bool AutoClose, int AutoCloseSeconds, int AutoCloseResult,
                                bool Force) = 0;
    virtual void AddLogEntryEx(const QString& Msg, int ImageIndex, const QString& Detail,
                               bool WithDetail, bool WithTimestamp, int Kind) = 0;

    // The features; a drive is passed as its drive root.
    virtual void WipeDriveFreeSpace(const QString& DriveRoot) = 0;
    virtual void WipeClusterTips(const QString& DriveRoot) = 0;
    virtual void WipeFileNames(const QString& DriveRoot) = 0;
    virtual int OnlineProfileKind(const QString& Keyword) = 0;
    virtual void CleanOnlineTraces(int Kind, const QString& ProfileFile) = 0;
    virtual void CleanDirectoryTask(const QStringList& Parts) = 0;
    virtual void BeginActionProgress(bool ShowProblemLabel) = 0;
    virtual void EndActionProgress(bool ShowProblemLabel) = 0;
    virtual void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) = 0;
    virtual bool ExecutePluginTree(bool SimulationMode, const QString& ProfileFile) = 0;
    virtual void RunRegistryScan(int Mode, bool AsTask, const QString& ProfileFile) = 0;
    // Mode "1" powers off; true when the system took the request, else Reason says why.
    virtual bool ShutdownWindows(const QString& Mode, QString& Reason) = 0;
};

class TTaskExecutor {
public:
    explicit TTaskExecutor(ITaskRoutines& Routines) : r_(Routines) {}

    // Runs the commands of the record in order (a failing command spares the next), stops at an
    // interrupted one, and then powers off or marks the program's end as the record says.
    void ExecuteTask(const vx::base::TShredderTask& Task);
    void ExecuteTaskCommand(const QStringList& Parts);

private:
    // The drive root of a drive command's argument; empty (and an error entry) when it names none.
    QString driveOf(const QString& Argument);
    void logError(const QString& Msg, const QString& Hint = QString());

    ITaskRoutines& r_;
};

// Texts the executor and the tick write.
extern const QString TaskRightsQuestion;
extern const QString TaskElevatedQuestion;
extern const QString TaskSkippedEntry;
extern const QString FreeSpaceQuestion;
extern const QString FreeSpaceRefusedEntry;
extern const QString FreeSpaceRefusedHint;

}  // namespace vx::app
