#pragma once
// What the plug-ins page and its runs need of the main window beyond IMainFrame: the action
// bracket and progress panel, the busy and cancel flags, the shutdown after a run, the user's
// recycle bins and their cleaning, and the logbook page with its way back. The window gives it
// (app/frame/plugins_frame.cpp); tests give a stand-in.
#include <QList>
#include <QString>

#include <atomic>

namespace vx::app {

struct TCancelFlags;

// A drive that holds a recycle bin of the user: its mount point with a trailing "/" and its
// volume label ("ohne Name" without one).
struct TRecycleBinDrive {
    QString DriveRoot;
    QString Label;
};

class IPluginsHost {
public:
    virtual ~IPluginsHost() = default;

    // The logbook's start and end lines of an action, and the window's progress panel.
    virtual void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) = 0;
    virtual void BeginActionProgress(bool ShowProblemLabel) = 0;
    virtual void EndActionProgress(bool ShowProblemLabel) = 0;
    virtual void SetBusy(bool Busy) = 0;
    // Both progress bars (0..100) and the line above them that names the current step.
    virtual void SetProgressPositions(double /*Position*/, double /*OverallPosition*/) {}
    // A run that moves the overall bar with its items owns it while Own: the file-list wipes
    // inside it move the action bar with their share instead. Runs nest.
    virtual void OwnOverallBar(bool /*Own*/) {}
    virtual void SetCurrentActionInfo(const QString& /*Text*/) {}
    // The panel without an action's logbook lines: bars, wait animation and the cancel button.
    virtual void ShowProgress(bool /*WaitAnimation*/, int /*ActionMax*/, int /*OverallMax*/,
                              int /*ActionPos*/, int /*OverallPos*/, bool /*ShowCancel*/) {}
    // The whole action's percent with its time estimate and duration, on the overall bar too.
    virtual void ShowProgressPercent(int /*Percent*/) {}
    // FbCancel and FbShredderCanceled of the window; FbCancelAllPlugins among the others.
    virtual std::atomic<bool>& CancelFlag() = 0;
    virtual std::atomic<bool>& ShredderCanceledFlag() = 0;
    virtual TCancelFlags& CancelFlags() = 0;
    // FbActionInterupted: whether the last run was interrupted.
    virtual void SetActionInterupted(bool Interrupted) = 0;
    // Powers the computer off the way the desktop's menu does (never forced). False with the
    // reason when the system refused.
    virtual bool ShutdownSystem(QString& Reason) = 0;
    // The fixed drives with a recycle bin of the user the program works for, in drive order.
    virtual QList<TRecycleBinDrive> UserRecycleBins() = 0;
    // Empties the user's recycle bin of one drive (Simulate: reports only).
    virtual void CleanRecycleBin(const QString& DriveRoot, bool Simulate) = 0;
    // Shows the logbook page; its "Zurück" leads to ReturnPage.
    virtual void ShowLogbookFrom(int ReturnPage) = 0;
};

}  // namespace vx::app
