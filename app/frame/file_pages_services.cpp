// The window's services for the file-manager and directories pages, and the frame's routines that
// act on those pages.
#include "app/frame/file_pages_services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>

#include "frame_api/file_checks.h"
#include "app/fm_main.h"
#include "app/frame/progress_area.h"
#include "app/pages/secure_zones_page.h"
#include "filetools/treesize_page.h"
#include "filetools/directories_page.h"
#include "filetools/explorer_page.h"
#include "filetools/path_expansion.h"

namespace vx::app {

TFilePagesFrame::TFilePagesFrame(TfmMain& Frame) : QObject(&Frame), f_(Frame) {
    setObjectName(QStringLiteral("FilePagesFrame"));
}

void TFilePagesFrame::SetBusy(bool Busy) { f_.FbIsBusy = Busy; }
std::atomic<bool>& TFilePagesFrame::CancelFlag() { return f_.FbCancel; }
void TFilePagesFrame::BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) {
    f_.BeginEndAction(Starting, UseLogbook, ActionName);
}
void TFilePagesFrame::BeginActionProgress(bool ShowProblemLabel) { f_.BeginActionProgress(ShowProblemLabel); }
void TFilePagesFrame::EndActionProgress(bool ShowProblemLabel) { f_.EndActionProgress(ShowProblemLabel); }
void TFilePagesFrame::ShowProgress(bool WaitAnimation, int ActionMax, int OverallMax, int ActionPos,
                                   int OverallPos, bool ShowCancel) {
    f_.ShowProgress(WaitAnimation, ActionMax, OverallMax, ActionPos, OverallPos, ShowCancel);
}
void TFilePagesFrame::ShowCurrentActionInfo(const QString& Text) {
    if (TProgressArea* area = f_.ProgressArea()) area->lblCurrentAktionInfo->setText(Text);
}
QString TFilePagesFrame::RandomWaitingText() { return TfmMain::GetRandomWaitingText(); }
QString TFilePagesFrame::GetEraseMethodName(bool ForFreeSpace) { return f_.GetEraseMethodName(ForFreeSpace); }
vx::filetools::TShredderListModel& TFilePagesFrame::ShredderList() { return f_.ShredderList(); }
void TFilePagesFrame::ShredAutoShredderList() { f_.ShredAutoShredderList(); }
void TFilePagesFrame::ShredFileList(QStringList& Files, bool TreatSystemFiles, qint64 TotalBytes) {
    f_.ShredFileList(Files, TreatSystemFiles, TotalBytes);
}
void TFilePagesFrame::AddSecureZoneDialog(const QString& Folder) {
    if (f_.aopSecureZones) f_.aopSecureZones->AddSecureZoneDialog(Folder);
}

void TFilePagesFrame::AnalyseFolder(const QString& Folder) {
    f_.GotoPage(pgTreesize, true, false);
    QCoreApplication::processEvents();
    if (!f_.aopTreesize) return;
    // The drive-usage page takes the folder and starts its analysis where it offers them.
    const QMetaObject* meta = f_.aopTreesize->metaObject();
    if (meta->indexOfMethod("SetRootFolder(QString)") < 0 || meta->indexOfMethod("btnAnalyzeClick()") < 0) return;
    QMetaObject::invokeMethod(f_.aopTreesize, "SetRootFolder", Qt::DirectConnection, Q_ARG(QString, Folder));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QMetaObject::invokeMethod(f_.aopTreesize, "btnAnalyzeClick", Qt::DirectConnection);
}

void TFilePagesFrame::ShowFolderInExplorer(const QString& Folder, const QString& FileName, bool SwitchPage) {
    f_.ShowFolderInExplorer(Folder, FileName, SwitchPage);
}

// ---------------------------------------------------------------------------------------------
// TfmMain

vx::filetools::IFilePagesFrame& TfmMain::FilePagesFrame() {
    if (auto* existing = findChild<TFilePagesFrame*>(QStringLiteral("FilePagesFrame"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new TFilePagesFrame(*this);
}

void TfmMain::ShowFolderInExplorer(const QString& Folder, const QString& FileName, bool SwitchPage) {
    if (aopExplorer) aopExplorer->ShowFolderInExplorer(Folder, FileName, SwitchPage);
}

bool TfmMain::InImportantFolder(const QString& FileName) const {
    return PathInList(FImportantPathes, QFileInfo(FileName).absolutePath() + QLatin1Char('/'), false);
}

QStringList TfmMain::ExpandPathList(const QStringList& Entries, bool Recursive) {
    return vx::filetools::ExpandPathList(Entries, Recursive, &FbCancel, [] { QCoreApplication::processEvents(); });
}

bool TfmMain::LoadFolderList(const QString& FileName) {
    return aopDirectories && aopDirectories->LoadFolderList(FileName);
}

QStringList TfmMain::GetCheckedDirectoryList() {
    return aopDirectories ? aopDirectories->GetCheckedDirectoryList() : QStringList();
}

}  // namespace vx::app
