#pragma once
// The window's side of IFilePagesFrame: the file-manager and directories pages reach the busy and
// cancel flags, the progress area, the shredding and the other pages through it.
#include <QObject>

#include "filetools/file_pages_frame.h"

namespace vx::app {

class TfmMain;

class TFilePagesFrame : public QObject, public vx::filetools::IFilePagesFrame {
    Q_OBJECT
public:
    explicit TFilePagesFrame(TfmMain& Frame);

    void SetBusy(bool Busy) override;
    std::atomic<bool>& CancelFlag() override;
    void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) override;
    void BeginActionProgress(bool ShowProblemLabel) override;
    void EndActionProgress(bool ShowProblemLabel) override;
    void ShowProgress(bool WaitAnimation, int ActionMax, int OverallMax, int ActionPos, int OverallPos,
                      bool ShowCancel) override;
    void ShowCurrentActionInfo(const QString& Text) override;
    QString RandomWaitingText() override;
    QString GetEraseMethodName(bool ForFreeSpace) override;
    vx::filetools::TShredderListModel& ShredderList() override;
    void ShredAutoShredderList() override;
    void ShredFileList(QStringList& Files, bool TreatSystemFiles, qint64 TotalBytes) override;
    void AddSecureZoneDialog(const QString& Folder) override;
    void AnalyseFolder(const QString& Folder) override;
    void ShowFolderInExplorer(const QString& Folder, const QString& FileName, bool SwitchPage) override;

private:
    TfmMain& f_;
};

}  // namespace vx::app
