// Shredding on the main window: the list walks through the wiping library, the result lines, the
// cancel path and the shutdown wait, the status-line link and RETRIM.
#include "app/frame/shredding.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "frame_api/file_checks.h"
#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "app/frame/progress_area.h"
#include "app/pages/settings_page.h"
#include "base/delete_at_reboot.h"
#include "base/file_deletion.h"
#include "base/paths.h"
#include "filetools/dropped_folders.h"
#include "filetools/duplicate_commands.h"
#include "filetools/ssd_detection.h"
#include "platform/volumes.h"
#include "wipe/include/Rirozere.h"

namespace vx::app {

using namespace vx::filetools;

namespace {

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

TMethodButton buttonOf(TEraseMethod method) {
    switch (method) {
        case TEraseMethod::DoD: return TMethodButton::rgDoD;
        case TEraseMethod::CryptoRandom: return TMethodButton::rgFastOverwrite;
        case TEraseMethod::CryptoRandomPlus: return TMethodButton::rgCryptoRandiomPlus;
        case TEraseMethod::Gutmann: return TMethodButton::rgGutmann;
        case TEraseMethod::ECE: return TMethodButton::rgECE;
        case TEraseMethod::VSITR: return TMethodButton::rgVSITR;
        case TEraseMethod::BSI2011VS: return TMethodButton::rgBSI2011VS;
    }
    return TMethodButton::None;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The collaborator

TShredding::TShredding(TfmMain& Frame) : QObject(&Frame), f_(Frame) {
    TProgressArea* area = f_.ProgressArea();
    lblProblemProgress = new QLabel(QStringLiteral("---"), area);
    lblProblemProgress->setObjectName(QStringLiteral("lblProblemProgress"));
    lblProblemProgress->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(area->layout()))
        grid->addWidget(lblProblemProgress, 0, 3);
    connect(area->btnAbbruch, &QPushButton::clicked, &f_, &TfmMain::btnAbbruchClick);
    connect(f_.hlblIdentifiedSystem, &QLabel::linkActivated, &f_,
            &TfmMain::hlblIdentifiedSystemAnchorClick);
    retrimTimer_ = new QTimer(this);
    retrimTimer_->setInterval(100);
    connect(retrimTimer_, &QTimer::timeout, this, &TShredding::pollRetrims);
}

TShredding::~TShredding() = default;

void TShredding::Log(const QString& Msg, bool WithTimestamp, int Kind, const QString& Detail,
                     bool ItemText) {
    f_.Logbook()->AddLogEntryEx(Msg, -1, Detail, !Detail.isEmpty(), WithTimestamp, Kind, ItemText);
}

void TShredding::ShowCurrentAction(const QString& Text) {
    f_.ProgressArea()->lblCurrentAktionInfo->setText(Text);
}

void TShredding::ShowProgressPercent(uint32_t Percent) {
    // Inside a run that counts its own items the list is one item: its share is the action's.
    if (OverallOwners > 0) {
        if (Percent <= 100) f_.SetProgressPositions(Percent, -1);
        return;
    }
    f_.ShowProgressPercent(Percent);
}

void TShredding::SetOverallPosition(int Position) {
    f_.ProgressArea()->progressoverall->setValue(Position);
}

bool TShredding::CancelRequested() { return f_.FbCancel; }
void TShredding::ClearCancel() { f_.FbCancel = false; }
void TShredding::SetShredderCanceled() { f_.FbShredderCanceled = true; }

TDeletionOptions TShredding::DeletionOptions() { return f_.DeletionOptions(); }

QString TShredding::EraseMethodName(bool ForFreeSpace) {
    return GetEraseMethodName(f_.DeletionOptions(), ForFreeSpace);
}

TWipeChoice TShredding::SelectWipeMethod(TWipePurpose Purpose, const QString& DriveRoot) {
    return f_.SelectWipeMethod(Purpose, DriveRoot);
}

QString TShredding::DriveRootOf(const QString& Path) {
    return QFile::decodeName(QByteArray::fromStdString(vx::platform::driveRootOf(nativePath(Path))));
}

bool TShredding::IsDriveSSD(const QString& DriveRoot) { return vx::filetools::IsDriveSSD(DriveRoot); }

int64_t TShredding::FileSize(const QString& Path) { return vx::base::GetFileSizeByName(Path, false); }

bool TShredding::CanOpenExclusive(const QString& Path) { return vx::app::CanOpenExclusive(Path); }

bool TShredding::IsInPrefetchFolder(const QString& Path) {
    return vx::app::IsInPrefetchFolder(Path);
}

int32_t TShredding::ShredFile(const QString& Path, int32_t Rounds, int32_t Method,
                              QString& FailureText) {
    const std::unique_ptr<IShredQueue> queue = OpenShredQueue();
    TShredJob job{Path, Rounds, Method};
    job.CheckExclusive = false;
    queue->Queue(job);
    const TShredOutcome outcome = queue->Next({});
    FailureText = outcome.Failure;
    return outcome.Started ? outcome.Result : SHRED_STOPPED;
}

int32_t TShredding::ShredOne(const QString& Path, int32_t Rounds, int32_t Method) {
    const int32_t result = worker_.ShredOne(Path, Rounds, Method, window(false));
    EntryEnded(result == SHRED_OK, result != SHRED_OK && result != SHRED_STOPPED);
    return result;
}

TShredWorker::TWindow TShredding::window(bool LogItems) {
    TShredWorker::TWindow w;
    TfmMain* frame = &f_;
    w.FileBegun = [this, frame, LogItems](const QString& name, uint64_t total, uint64_t done, uint32_t percent) {
        // As the library's own report of the file would show it on the window's thread.
        TProgressArea* area = frame->ProgressArea();
        if (LogItems)
            area->ShowShredderProgress(name, total, done, percent, reinterpret_cast<intptr_t>(frame), 0,
                                       OverallOwners == 0);
        else
            area->lblCurrentAktionInfo->setText(name);
    };
    w.Notice = [frame](const QString& text, int32_t code) {
        frame->ProgressArea()->ShredderError(text, 0, code, reinterpret_cast<intptr_t>(frame), 0);
    };
    w.Live = [this, frame](const QString&, uint32_t percent) {
        if (OverallOwners > 0) return;
        QProgressBar* bar = frame->ProgressArea()->Progress;
        const int p = int(std::min<uint32_t>(percent, 100));
        if (bar->value() != p) bar->setValue(p);
    };
    w.Pump = [] { ProcessPendingMessages(); };
    w.CancelRequested = [frame] { return frame->FbCancel.load(); };
    return w;
}

std::unique_ptr<IShredQueue> TShredding::OpenShredQueue() { return worker_.OpenQueue(window(true)); }

void TShredding::EntryEnded(bool Removed, bool Failed) {
    if (Removed) ++Tally.Removed;
    if (Failed) ++Tally.Failed;
}

void TShredding::StopShredder() { fnShredderStop(-1); }

bool TShredding::OverwriteAndDeleteFile(const QString& Path) {
    return vx::base::OverwriteAndDeleteFile(Path);
}

bool TShredding::DeleteFile(const QString& Path) { return vx::filetools::DeleteFilePlain(Path); }

bool TShredding::DeleteAtReboot(const QString& Path) { return f_.DeleteAtReboot(Path); }

QStringList TShredding::RemoveEmptiedFolders(const QStringList& Folders) {
    return vx::filetools::RemoveEmptiedFolders(Folders);
}

void TShredding::RetrimDrives(const QStringList& DriveRoots, bool Capture) {
    try {
        auto run = std::make_unique<TRetrimRun>(DriveRoots, RetrimSetup,
                                                [this](const QString& text, int kind) {
                                                    f_.AddLogEntryEx(text, -1, QString(), false,
                                                                     false, kind);
                                                });
        if (Capture) {
            run->RunCaptured([] { ProcessPendingMessages(); });
            return;
        }
        run->Start();
        if (run->Done()) return;
        retrims_.push_back(std::move(run));
        retrimTimer_->start();
    } catch (...) {
        // A RETRIM that cannot run leaves the action it follows as it was.
    }
}

void TShredding::pollRetrims() {
    for (auto it = retrims_.begin(); it != retrims_.end();) {
        if ((*it)->Step(0))
            it = retrims_.erase(it);
        else
            ++it;
    }
    if (retrims_.empty()) retrimTimer_->stop();
}

// ---------------------------------------------------------------------------------------------
// The frame's routines

void TfmMain::buildShredding() { FShredding = new TShredding(*this); }

TDeletionOptions TfmMain::DeletionOptions() const {
    // The options page keeps its controls in the settings until it shows them itself.
    TDeletionOptions o;
    o.Checked = buttonOf(FSettings.Method);
    o.cbIncludeVerify = FSettings.BSI2011VSVerify;
    o.roundsfiles = FSettings.RoundsFile;
    o.roundsfreespace = FSettings.RoundsFReespace;
    o.cbUltrafastFreeSpace = FSettings.UltrafastFreespace;
    o.cbSSDRandomOverwrite = FSettings.SSDSingleCryptoRandom;
    o.cbSSDTrimAfterDelete = FSettings.SSDTrimAfterDelete;
    return o;
}

TWipeChoice TfmMain::SelectWipeMethod(TWipePurpose Purpose, const QString& DriveRoot) {
    TDriveQuestions drive;
    drive.Kind = [&DriveRoot] {
        vx::platform::Volume v;
        return vx::platform::volumeFactsOfPath(nativePath(DriveRoot), v)
                   ? v.kind
                   : vx::platform::DriveKind::Unknown;
    };
    drive.IsSSD = [&DriveRoot] { return vx::filetools::IsDriveSSD(DriveRoot); };
    const TWipeChoice choice = vx::filetools::SelectWipeMethod(DeletionOptions(), Purpose, drive);
    if (choice.UltrafastRefused) AddLogEntry(UltrafastRefusedText);
    return choice;
}

void TfmMain::ShredFileList(QStringList& Files, bool TreatSystemFiles, qint64 TotalBytes) {
    vx::filetools::ShredFileList(*FShredding, Files, TreatSystemFiles, TotalBytes);
}

void TfmMain::ShredAutoShredderList() {
    vx::filetools::ShredAutoShredderList(*FShredding, FShredding->ShredderList());
}

TShredderListModel& TfmMain::ShredderList() { return FShredding->ShredderList(); }

bool TfmMain::DeleteAtReboot(const QString& Path) {
    // There is no delayed move here: the service's pending-delete spool serves root as well.
    if (IsPortable()) return false;
    return vx::base::DeleteAtRebootViaService(Path);
}

void TfmMain::LogShredderResult(int Code) {
    AddLogEntry(ShredResultText(Code), QString(), false, true, lkPlain);
}

void TfmMain::RetrimDrives(const QStringList& DriveRoots, bool Capture) {
    FShredding->RetrimDrives(DriveRoots, Capture);
}

void TfmMain::CancelAllOperations() {
    fnShredderStop(-1);
    FbCancel = true;
    for (std::atomic<bool>* flag :
         {&Flags.FbCancelAllPlugins, &Flags.FbCancelIntelligentSelection,
          &Flags.FDeleteSelectedDuplicatesCancel, &Flags.FDeleteSelectedADSStreamsCancel,
          &Flags.FbCancelDoQuarantine, &Flags.FbAnalyseCancel, &Flags.FbDupFinderCancel,
          &Flags.FbADSScannerCancel})
        *flag = true;
    for (const auto& stop : Flags.ScannerStops) stop();
    Flags.FDFContinueCompare = false;
    Flags.FADSContinueScanning = false;
    Flags.FbScanning = false;
    Flags.FbScannerTerminated = true;
}

void TfmMain::btnAbbruchClick() { CancelAllOperations(); }

void TfmMain::waitForBackgroundWork() {
    CancelAllOperations();
    for (const auto& stop : Flags.TimerStops) stop();
    Flags.FbCancelCollector = true;
    for (int i = 0; i < 5 && Flags.FRoomMakerBusy; ++i) QThread::msleep(500);
    // The workers report their end through calls the main thread runs: keep handling events.
    while (!Flags.FCollectionThreadFinished) {
        QThread::msleep(500);
        ProcessPendingMessages();
    }
    while (!Flags.FCleanerThreadFinished) {
        QThread::msleep(500);
        ProcessPendingMessages();
    }
}

void TfmMain::hlblIdentifiedSystemAnchorClick(const QString& Anchor) {
    if (FbWizardActive) {
        ShowInfoMessage(QStringLiteral("Beenden Sie bitte zuerst den Einrichtungsassistenten"));
        return;
    }
    if (Anchor != QLatin1String("loesch") || FbIsBusy) return;
    GotoPage(pgSettings, false, false);
    FGoto = 0;
    aopSettings->SelectTab(QStringLiteral("tsSecurity"));
}

}  // namespace vx::app
