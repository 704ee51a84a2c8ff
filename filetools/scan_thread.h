#pragma once
// The worker of one walk of TBaseScanner. Everything it needs is copied in when it is made; it
// reaches its owner's thread only through blocking calls (the worker waits until each callback
// has returned), and reads the stop request before every folder entry.
#include <sys/stat.h>

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>

#include "filetools/file_scanner.h"
#include "filetools/scan_masks.h"
#include "platform/mount_identity.h"

namespace vx::filetools {

// Attribute bits beyond those of the base services' walks (base/folder_walks.h).
enum : int { faSparseFile = 0x200, faCompressed = 0x800, faEncrypted = 0x4000 };

// The entry being reported; one record per worker, cleared after each entry.
struct TScanFindData {
    QString Name;
    int Attributes = 0;
    int64_t Size = 0;
    struct timespec LastWrite {};
};

class TScanThread : public QThread {
  public:
    // SyncTarget: the object on the owner's thread that the callbacks run with.
    TScanThread(QObject* SyncTarget, TDoFileFound DoFileFound, TDoProcess DoProcess, bool Recursive,
                TScanStrategy Strategy, TScanDrives Drives, const QString& Dir,
                const QString& Files, int Attr, bool NotifyOnNewDir);

    int64_t Count() const { return FCount; }
    int64_t Size() const { return FSize; }
    int Status() const { return FStatus; }
    // The folder being walked; after an error the error's message.
    const QString& Current() const { return FCurrent; }
    // The owner is going away: callbacks still queued return without running.
    void Detach() { FDetached = true; }

    // The last-write time as the callbacks get it: local time in the DOS range, two-second steps;
    // a time outside 1980..2107 is moved to the nearest end of the range.
    static vx::base::TDateTime ReportedDateTime(const struct timespec& LastWrite);
    // The attribute word of an entry of the folder DirFd (a final link not followed); false when
    // the entry cannot be examined.
    static bool EntryAttributes(int DirFd, const char* Name, const struct stat& St, int& Attr);

  protected:
    void run() override;  // the walk
    virtual void ScanAll();
    virtual void CallProcess();
    virtual void CallFileFound();
    virtual void SyncFileFound();

  private:
    void ScanAllDrives(const TMultiMasks& Masks);
    void ScanDirectory(const QString& Folder, int Attr, const TMultiMasks& Masks);
    void ScanDirectoryAt(int ParentFd, const char* Name, const QString& Folder, int Attr,
                         const TMultiMasks& Masks);
    void ListFolder(int Fd, const QString& Folder, int Attr, const TMultiMasks& Masks);
    void Report(const char* Name, const struct stat& St, int Attr, const QString& Folder);
    // Runs Call on the owner's thread and waits for it; what Call raises is raised here.
    void Synchronize(const std::function<void()>& Call);

    QObject* FSyncTarget;
    bool FDoNotifyOnNewDir;
    TDoFileFound FDoFileFound;
    TDoProcess FDoProcess;
    bool FRecursive;
    TScanStrategy FScanStrategy;
    TScanDrives FScanDrives;
    QString FDir;
    QString FFiles;
    int FAttr;
    TScanFindData FFindData;
    int FStatus = 0;
    int64_t FCount = 0;
    int64_t FSize = 0;
    QString FCurrent;
    vx::platform::MountIdentity FVolume;  // of the folder a top-level walk started in
    std::atomic<bool> FDetached{false};
};

}  // namespace vx::filetools
