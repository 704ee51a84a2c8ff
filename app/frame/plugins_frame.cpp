#include "app/frame/plugins_frame.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>

#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "app/frame/progress_area.h"
#include "app/frame/shredding.h"
#include "app/pages/logbook_page.h"
#include "app/pages/settings_page.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/plugins_page.h"
#include "cleaning/recycle_bin.h"
#include "filetools/rec_bin.h"
#include "filetools/rec_bin_reader.h"
#include "frame_api/cancel_flags.h"
#include "platform/system_shutdown.h"

namespace vx::app {

TFramePluginsHost::TFramePluginsHost(TfmMain& Frame) : QObject(&Frame), f_(Frame) {
    setObjectName(QStringLiteral("PluginsHost"));
}

TFramePluginsHost& PluginsHost(TfmMain& Frame) {
    auto* host = Frame.findChild<TFramePluginsHost*>(QString(), Qt::FindDirectChildrenOnly);
    return host ? *host : *new TFramePluginsHost(Frame);
}

void TFramePluginsHost::BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) {
    f_.BeginEndAction(Starting, UseLogbook, ActionName);
}

void TFramePluginsHost::BeginActionProgress(bool ShowProblemLabel) { f_.BeginActionProgress(ShowProblemLabel); }
void TFramePluginsHost::EndActionProgress(bool ShowProblemLabel) { f_.EndActionProgress(ShowProblemLabel); }
void TFramePluginsHost::SetBusy(bool Busy) { f_.FbIsBusy = Busy; }
void TFramePluginsHost::SetProgressPositions(double Position, double OverallPosition) {
    f_.SetProgressPositions(Position, OverallPosition);
}
void TFramePluginsHost::OwnOverallBar(bool Own) { f_.Shredding().OverallOwners += Own ? 1 : -1; }
void TFramePluginsHost::SetCurrentActionInfo(const QString& Text) {
    if (TProgressArea* area = f_.ProgressArea()) area->lblCurrentAktionInfo->setText(Text);
}
void TFramePluginsHost::ShowProgress(bool WaitAnimation, int ActionMax, int OverallMax,
                                     int ActionPos, int OverallPos, bool ShowCancel) {
    f_.ShowProgress(WaitAnimation, ActionMax, OverallMax, ActionPos, OverallPos, ShowCancel);
}
void TFramePluginsHost::ShowProgressPercent(int Percent) { f_.ShowProgressPercent(uint32_t(std::max(Percent, 0))); }
std::atomic<bool>& TFramePluginsHost::CancelFlag() { return f_.FbCancel; }
std::atomic<bool>& TFramePluginsHost::ShredderCanceledFlag() { return f_.FbShredderCanceled; }
TCancelFlags& TFramePluginsHost::CancelFlags() { return f_.Flags; }
void TFramePluginsHost::SetActionInterupted(bool Interrupted) { f_.FbActionInterupted = Interrupted; }

bool TFramePluginsHost::ShutdownSystem(QString& Reason) {
    // Asked of logind like the desktop's own menu: inhibitors and other sessions may refuse.
    std::string error;
    const bool done = vx::platform::ShutdownWindows("1", false, &error);
    Reason = QString::fromStdString(error);
    return done;
}

QList<TRecycleBinDrive> TFramePluginsHost::UserRecycleBins() {
    QList<TRecycleBinDrive> drives;
    const QString user = vx::filetools::GetCurrentUserSid();
    vx::filetools::TRbDriveList list;
    vx::filetools::ListRecycleBinDrives(list);
    for (const auto& drive : list) {
        try {
            // The bins the node's cleaning takes: the user's own, and on FAT the drive's shared
            // ones. One node per drive, however many it holds.
            vx::filetools::TRbBinList bins;
            drive->ListRecycleBins(bins, user);
            if (!bins.empty()) drives.append({drive->DriveRoot, drive->GetDrivesVolumeName()});
        } catch (const std::exception&) {
            // A drive whose bins cannot be read shows none.
        }
    }
    return drives;
}

namespace {

// The window as the recycle-bin cleaning sees it: its logbook, its file-list wipe and its flags.
class TFrameRecycleBinHost : public vx::cleaning::IRecycleBinHost {
public:
    explicit TFrameRecycleBinHost(TfmMain& Frame) : f_(Frame) {}
    void AddLogRow(const QString& Text, int ImageIndex, int Kind) override {
        f_.AddLogEntryEx(Text, ImageIndex, QString(), false, false, Kind);
    }
    void ShredFileList(QStringList& Files, int64_t TotalBytes) override { f_.ShredFileList(Files, true, TotalBytes); }
    bool CancelRequested() override { return f_.FbCancel; }
    bool ShredderCanceled() override { return f_.FbShredderCanceled; }

private:
    TfmMain& f_;
};

}  // namespace

void TFramePluginsHost::CleanRecycleBin(const QString& DriveRoot, bool Simulate) {
    TFrameRecycleBinHost host(f_);
    vx::filetools::TRbReader reader;
    vx::cleaning::CleanRecycleBin(host, reader, DriveRoot, Simulate);
}

void TFramePluginsHost::ShowLogbookFrom(int ReturnPage) {
    f_.FGoto = ReturnPage;
    f_.GotoPage(pgLogbook, false, false);
    f_.aopLogbook->lblGoto->show();
}

void ConnectPluginsPage(TfmMain& Frame) {
    TPluginsPage* page = Frame.aopPlugins;
    Frame.aopSettings->AdoptTab(QStringLiteral("tsGeneral"), page->pnlPluginSettings);
    Frame.aopSettings->Hooks.UserDefinedPluginPath = [page](const QString& folder) {
        page->SetUserDefinedPath(folder);
    };
    if (Frame.MagicCleaner)
        Frame.MagicCleaner->ShredFile = [&Frame](const QString& path, int32_t rounds, int32_t method) {
            return Frame.Shredding().ShredOne(path, rounds, method);
        };
}

}  // namespace vx::app
