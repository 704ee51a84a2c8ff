#include "filetools/file_scanner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QtGlobal>
#include <exception>

#include "filetools/scan_thread.h"

namespace vx::filetools {

TBaseScanner::TBaseScanner(QObject* AOwner)
    : QObject(AOwner),
      FDir(QStringLiteral("/")),
      FFiles(QStringLiteral("*")),
      FScanDrives{sdHard, sdCDROM, sdRAM, sdNetwork},
      FAttr{tfaArchive} {
    FOnProcess = [this](int64_t ACount, int64_t ASize, const QString& ACurrent,
                        int64_t ACurrentSize, int64_t ACurrentPos) {
        DoProcess(ACount, ASize, ACurrent, ACurrentSize, ACurrentPos);
    };
    FOnFileFound = [this](const QString& AName, const QString& APath, int AAttr, int64_t ASize,
                          vx::base::TDateTime ADateTime) {
        DoFileFound(AName, APath, AAttr, ASize, ADateTime);
    };
}

TBaseScanner::~TBaseScanner() {
    FDestroying = true;
    if (!FScanThread) return;
    FScanThread->Detach();
    FScanThread->requestInterruption();
    // The worker may be waiting for a callback of ours: let those calls through (they return
    // at once now) until it has ended.
    while (!FScanThread->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete FScanThread;
    FScanThread = nullptr;
}

void TBaseScanner::Scan() {
    if (FScanThread) return;
    TScanThread* thread = CreateScanThread();
    FScanThread = thread;
    FScanFailed = false;
    FScanError.clear();
    connect(
        thread, &QThread::finished, this, [this, thread] { ScanThreadTerminated(thread); },
        Qt::QueuedConnection);
    thread->start(FPriority);
}

void TBaseScanner::Stop() {
    if (FScanThread) FScanThread->requestInterruption();
}

int TBaseScanner::AttributesToMask(TFileAttributes Attributes) {
    if (Attributes.Contains(tfaAnyFile)) return 511;
    int mask = 0;
    if (Attributes.Contains(tfaReadOnly)) mask += 1;
    if (Attributes.Contains(tfaHidden)) mask += 2;
    if (Attributes.Contains(tfaSysFile)) mask += 4;
    if (Attributes.Contains(tfaVolumeID)) mask += 8;
    if (Attributes.Contains(tfaDirectory)) mask += 16;
    if (Attributes.Contains(tfaArchive)) mask += 32;
    return mask;
}

TScanThread* TBaseScanner::CreateScanThread() {
    return new TScanThread(this, FOnFileFound, FOnProcess, FRecursive, FScanStrategy, FScanDrives,
                           FDir, FFiles, AttributesToMask(), FAttr.Contains(tfaDirectory));
}

void TBaseScanner::DoProcess(int64_t, int64_t, const QString&, int64_t, int64_t) {}

void TBaseScanner::DoFileFound(const QString&, const QString&, int, int64_t, vx::base::TDateTime) {}

void TBaseScanner::ScanThreadTerminated(TScanThread* Thread) {
    if (FDestroying || Thread != FScanThread) return;
    Thread->wait();
    FScanFailed = Thread->Status() != 0;
    FScanError = FScanFailed ? Thread->Current() : QString();
    try {
        if (FOnProcessDone) FOnProcessDone(Thread->Count(), Thread->Size());
    } catch (const std::exception& e) {
        // Raised inside an event delivery it would end the program.
        qWarning("Ende des Suchlaufs: %s", e.what());
    }
    FScanThread = nullptr;
    delete Thread;
}

}  // namespace vx::filetools
