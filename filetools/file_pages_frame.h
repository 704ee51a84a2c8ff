#pragma once
// What the file-manager and directories pages need of the main window beyond IMainFrame: the
// busy and cancel flags, the action frame and progress area, the shredding walks and the
// shredder list, and the hand-over to the zones and drive-usage pages. The window gives it
// (app/frame/file_pages_services.cpp); tests give a stand-in.
#include <QString>
#include <QStringList>

#include <atomic>

namespace vx::filetools {

class TShredderListModel;

class IFilePagesFrame {
public:
    virtual ~IFilePagesFrame() = default;

    virtual void SetBusy(bool Busy) = 0;
    // FbCancel: read by worker threads too.
    virtual std::atomic<bool>& CancelFlag() = 0;
    virtual void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) = 0;
    virtual void BeginActionProgress(bool ShowProblemLabel) = 0;
    virtual void EndActionProgress(bool ShowProblemLabel) = 0;
    virtual void ShowProgress(bool WaitAnimation, int ActionMax, int OverallMax, int ActionPos,
                              int OverallPos, bool ShowCancel) = 0;
    // lblCurrentAktionInfo.
    virtual void ShowCurrentActionInfo(const QString& Text) = 0;
    virtual QString RandomWaitingText() = 0;
    virtual QString GetEraseMethodName(bool ForFreeSpace) = 0;

    virtual TShredderListModel& ShredderList() = 0;
    virtual void ShredAutoShredderList() = 0;
    // Files is consumed; TotalBytes < 0: no size bookkeeping.
    virtual void ShredFileList(QStringList& Files, bool TreatSystemFiles, qint64 TotalBytes) = 0;

    // The zone dialog of the secure-zones page, preset with Folder.
    virtual void AddSecureZoneDialog(const QString& Folder) = 0;
    // The drive-usage page analyses Folder (page 8 without its enter action).
    virtual void AnalyseFolder(const QString& Folder) = 0;
    // The file-manager page shows Folder and selects FileName (ShowFolderInExplorer).
    virtual void ShowFolderInExplorer(const QString& Folder, const QString& FileName,
                                      bool SwitchPage) = 0;
};

// A busy action of a page: the busy flag, the action's entry and the progress area on, and off
// again on every way out of the handler.
class TBusyAction {
public:
    TBusyAction(IFilePagesFrame& Tools, const QString& Action, bool UseLogbook)
        : tools_(Tools), action_(Action), useLogbook_(UseLogbook) {
        tools_.SetBusy(true);
        tools_.BeginActionProgress(false);
        tools_.BeginEndAction(true, useLogbook_, action_);
    }
    ~TBusyAction() {
        tools_.BeginEndAction(false, useLogbook_, action_);
        tools_.EndActionProgress(false);
        tools_.SetBusy(false);
    }
    TBusyAction(const TBusyAction&) = delete;
    TBusyAction& operator=(const TBusyAction&) = delete;

private:
    IFilePagesFrame& tools_;
    QString action_;
    bool useLogbook_;
};

}  // namespace vx::filetools
