#pragma once
// The main window as the plug-ins page and its runs see it (frame_api/plugins_host.h): the action
// bracket and progress panel, the busy and cancel flags, the shutdown after a run, the user's
// recycle bins from the recycle-bin reader, and the logbook page with its way back. One per
// window, a child of it.
#include <QObject>

#include "frame_api/plugins_host.h"

namespace vx::app {

class TfmMain;

class TFramePluginsHost : public QObject, public IPluginsHost {
    Q_OBJECT
public:
    explicit TFramePluginsHost(TfmMain& Frame);

    void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) override;
    void BeginActionProgress(bool ShowProblemLabel) override;
    void EndActionProgress(bool ShowProblemLabel) override;
    void SetBusy(bool Busy) override;
    void SetProgressPositions(double Position, double OverallPosition) override;
    void OwnOverallBar(bool Own) override;
    void SetCurrentActionInfo(const QString& Text) override;
    void ShowProgress(bool WaitAnimation, int ActionMax, int OverallMax, int ActionPos,
                      int OverallPos, bool ShowCancel) override;
    void ShowProgressPercent(int Percent) override;
    std::atomic<bool>& CancelFlag() override;
    std::atomic<bool>& ShredderCanceledFlag() override;
    TCancelFlags& CancelFlags() override;
    void SetActionInterupted(bool Interrupted) override;
    bool ShutdownSystem(QString& Reason) override;
    QList<TRecycleBinDrive> UserRecycleBins() override;
    void CleanRecycleBin(const QString& DriveRoot, bool Simulate) override;
    void ShowLogbookFrom(int ReturnPage) override;

private:
    TfmMain& f_;
};

// The window's host, made on first use.
TFramePluginsHost& PluginsHost(TfmMain& Frame);
// Joins the plug-ins page to the window: its search option on the tab "Allgemein", the backup
// folder of the settings, which rebuilds its tree, and the engine's file lines to the window's
// wiping thread.
void ConnectPluginsPage(TfmMain& Frame);

}  // namespace vx::app
