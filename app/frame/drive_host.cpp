#include "app/frame/drive_host.h"


#include "app/fm_main.h"
#include "app/frame/progress_area.h"
#include "app/frame/shredding.h"
#include "app/pages/settings_page.h"
#include "base/ui/file_manager.h"
#include "filetools/format_dialog.h"
#include "filetools/ssd_detection.h"
#include "platform/process.h"
#include "platform/system_shutdown.h"
#include "wipe/include/Rirozere.h"

namespace vx::app {

using namespace vx::filetools;

std::function<void(TFormatDialog&)> TFrameDriveHost::FormatDialogHook;

namespace {

// What the library reports as failed during the running drive wipe.
thread_local TWipeFailures* g_failures = nullptr;

extern "C" void recordingErrorCallback(const char16_t* Text, int32_t Kind, int32_t Code,
                                       intptr_t Ctx1, intptr_t Ctx2) {
    try {
        if (Kind != 0 && g_failures && Text) {
            g_failures->Texts << QString::fromUtf16(Text);
            if (Code == SHRED_RESERVED_FOR_ADMIN) g_failures->NeedsAdmin = true;
        }
    } catch (...) {
    }
    ShredderErrorCallback(Text, Kind, Code, Ctx1, Ctx2);
}

}  // namespace

TFrameDriveHost::TFrameDriveHost(TfmMain& Frame) : QObject(&Frame), f_(Frame) {
    setObjectName(QStringLiteral("DriveHost"));
}

TFrameDriveHost& FrameDriveHost(TfmMain& Frame) {
    auto* host = Frame.findChild<TFrameDriveHost*>(QString(), Qt::FindDirectChildrenOnly);
    return host ? *host : *new TFrameDriveHost(Frame);
}

void TFrameDriveHost::Log(const QString& Msg, int ImageIndex, const QString& Detail,
                          bool WithDetail, bool WithTimestamp, int Kind) {
    f_.AddLogEntryEx(Msg, ImageIndex, Detail, WithDetail, WithTimestamp, Kind);
}

void TFrameDriveHost::BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) {
    f_.BeginEndAction(Starting, UseLogbook, ActionName);
}

void TFrameDriveHost::BeginActionProgress(bool ShowProblemLabel) {
    f_.BeginActionProgress(ShowProblemLabel);
}

void TFrameDriveHost::EndActionProgress(bool ShowProblemLabel) {
    f_.EndActionProgress(ShowProblemLabel);
}

TWipeChoice TFrameDriveHost::SelectWipeMethod(TWipePurpose Purpose, const QString& DriveRoot) {
    return f_.SelectWipeMethod(Purpose, DriveRoot);
}

QString TFrameDriveHost::EraseMethodName(bool ForFreeSpace) {
    return f_.GetEraseMethodName(ForFreeSpace);
}

int32_t TFrameDriveHost::RunShredder(const QString& DriveRoot, int32_t Repeat, bool FreeSpace,
                                     bool ClusterTips, int32_t Method, TWipeFailures& Failures) {
    TWipeFailures* outer = g_failures;
    g_failures = &Failures;
    struct Restore {
        TWipeFailures* outer;
        ~Restore() { g_failures = outer; }
    } restore{outer};
    // The second context value 1 moves the overall bar with the drive wipe.
    return fnShredder(reinterpret_cast<const char16_t*>(DriveRoot.utf16()), Repeat,
                      FreeSpace ? -1 : 0, ClusterTips ? -1 : 0, 0, 0, Method,
                      ShredderProgressCallback, recordingErrorCallback,
                      reinterpret_cast<intptr_t>(&f_), 1);
}

void TFrameDriveHost::RepeatFreeSpaceAsAdmin(const QStringList& DriveRoots) {
    if (DriveRoots.isEmpty() || f_.FbIsAdmin || DoNotShowMessages) return;
    f_.RepeatFreeSpaceAsAdmin(DriveRoots);
}

void TFrameDriveHost::NoteLeftForAdmin(const QString& DriveRoot) {
    if (!leftForAdmin_.contains(DriveRoot)) leftForAdmin_ << DriveRoot;
}

void TFrameDriveHost::RepeatLeftForAdmin() {
    const QStringList roots = leftForAdmin_;
    leftForAdmin_.clear();
    RepeatFreeSpaceAsAdmin(roots);
}

void TFrameDriveHost::LogShredderResult(int Code) { f_.LogShredderResult(Code); }
bool TFrameDriveHost::IsAdmin() { return f_.FbIsAdmin; }
bool TFrameDriveHost::IsBusy() { return f_.FbIsBusy; }
void TFrameDriveHost::SetBusy(bool Busy) { f_.FbIsBusy = Busy; }
bool TFrameDriveHost::CancelRequested() { return f_.FbCancel; }
void TFrameDriveHost::SetCancel(bool Cancel) { f_.FbCancel = Cancel; }

int TFrameDriveHost::AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                                     bool AutoClose, int AutoCloseSeconds, int AutoCloseResult,
                                     bool Force) {
    if (DoNotShowMessages) return ResultWhenSuppressed;
    return f_.AskQuestionOnce(Text, MessageID, ResultWhenSuppressed, AutoClose, AutoCloseSeconds,
                              AutoCloseResult, Force);
}

void TFrameDriveHost::ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose,
                                   int AutoCloseSeconds) {
    if (!DoNotShowMessages) f_.ShowInfoOnce(Text, MessageID, AutoClose, AutoCloseSeconds);
}

void TFrameDriveHost::ShowErrorMessage(const QString& Text) {
    if (!DoNotShowMessages) f_.ShowErrorMessage(Text);
}

bool TFrameDriveHost::IsDriveSSD(const QString& DriveRoot) {
    return vx::filetools::IsDriveSSD(DriveRoot);
}

bool TFrameDriveHost::HasRetrim() { return !f_.Shredding().RetrimSetup.FstrimPath.isEmpty(); }

void TFrameDriveHost::RetrimDrives(const QStringList& DriveRoots, bool Capture) {
    f_.RetrimDrives(DriveRoots, Capture);
}

void TFrameDriveHost::ShowFormatDialog(const TFormatTarget& Target) {
    TFormatDialog dlg(Target, FormatSetup,
                      [this](const QString& text, const QString& detail, int kind) {
                          f_.AddLogEntryEx(text, -1, detail, !detail.isEmpty(), true, kind);
                      },
                      &f_);
    if (FormatDialogHook)
        FormatDialogHook(dlg);
    else
        dlg.exec();
}

bool TFrameDriveHost::ShutdownSystem(QString& Reason) {
    std::string error;
    // Never forced: logind and its inhibitors decide.
    const bool done = vx::platform::ShutdownWindows("1", false, &error);
    if (!done) Reason = QString::fromStdString(error);
    return done;
}

bool TFrameDriveHost::DeleteAtReboot(const QString& Path) { return f_.DeleteAtReboot(Path); }

void TFrameDriveHost::ShowFolder(const QString& Folder) {
    if (!vx::ui::ShowFolderInFileManager(Folder))
        f_.AddLogEntryEx(QStringLiteral("Der Ordner %1 kann nicht angezeigt werden").arg(Folder), -1,
                         QString(), false, true, 2);
}

void TFrameDriveHost::OpenSettingsTab(const QString& TabName) {
    f_.GotoPage(pgSettings, false, false);
    f_.aopSettings->SelectTab(TabName);
}

QString TFrameDriveHost::MethodFreespaceText() { return f_.FMethodFreespaceText; }
QString TFrameDriveHost::MethodPartitionText() { return f_.FMethodPartitionText; }
QString TFrameDriveHost::ProgramFolder() { return f_.Folders().ProgramFolder; }

}  // namespace vx::app
