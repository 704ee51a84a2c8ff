#pragma once
// The threaded file scanner: walks folders on a worker thread (every drive of chosen kinds, the
// drive of a path, or a ";"-list of folders) and hands each matching entry to the main thread the
// moment it is found. The callbacks run on the thread that owns the scanner while the worker
// waits, so the owner must keep pumping events while InProcess() is true.
//
// The walk goes through folder descriptors: a symbolic link is reported as itself and never
// followed, another mount inside a tree is not entered, and paths may be of any length.
#include <QObject>
#include <QString>
#include <QThread>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "base/date_time.h"

namespace vx::filetools {

class TScanThread;

enum TScanStrategy { ssGlobal, ssSpecifiedDisk, ssSpecifiedDir };
// Drive kinds: fixed, optical, tmpfs/ramfs, network, removable.
enum TScanDrive { sdHard, sdCDROM, sdRAM, sdNetwork, sdFloppy };
enum TFileAttribute {
    tfaReadOnly,
    tfaHidden,
    tfaSysFile,
    tfaVolumeID,
    tfaDirectory,
    tfaArchive,
    tfaAnyFile
};

// A set of enumeration members; member n is bit n.
template <typename E>
class TEnumSet {
  public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members) {
        for (E member : members) FBits |= 1u << static_cast<unsigned>(member);
    }
    constexpr bool Contains(E member) const {
        return FBits & (1u << static_cast<unsigned>(member));
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr unsigned Bits() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;

  private:
    unsigned FBits = 0;
};

using TScanDrives = TEnumSet<TScanDrive>;
using TFileAttributes = TEnumSet<TFileAttribute>;

// The entry's name, the folder walked (as the walk formed it), its attribute word, its size and
// its last-write time (local, two-second steps, within the DOS range 1980..2107).
using TDoFileFound = std::function<void(const QString& AName, const QString& APath, int AAttr,
                                        int64_t ASize, vx::base::TDateTime ADateTime)>;
// Entries and bytes reported so far, the folder being entered, then 0 and 0.
using TDoProcess = std::function<void(int64_t ACount, int64_t ASize, const QString& ACurrent,
                                      int64_t ACurrentSize, int64_t ACurrentPos)>;
using TDoProcessDone = std::function<void(int64_t ACount, int64_t ASize)>;

class TBaseScanner : public QObject {
  public:
    explicit TBaseScanner(QObject* AOwner = nullptr);
    // A walk still running is stopped and waited for; no callback runs any more.
    ~TBaseScanner() override;

    const QString& Directory() const { return FDir; }
    void SetDirectory(const QString& Value) { FDir = Value; }
    const QString& Files() const { return FFiles; }
    void SetFiles(const QString& Value) { FFiles = Value; }
    TScanStrategy ScanStrategy() const { return FScanStrategy; }
    void SetScanStrategy(TScanStrategy Value) { FScanStrategy = Value; }
    TScanDrives ScanDrives() const { return FScanDrives; }
    void SetScanDrives(TScanDrives Value) { FScanDrives = Value; }
    TFileAttributes Attributes() const { return FAttr; }
    void SetAttributes(TFileAttributes Value) { FAttr = Value; }
    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool Value) { FRecursive = Value; }
    QThread::Priority Priority() const { return FPriority; }
    void SetPriority(QThread::Priority Value) { FPriority = Value; }
    const TDoProcess& OnProcess() const { return FOnProcess; }
    void SetOnProcess(TDoProcess Value) { FOnProcess = std::move(Value); }
    const TDoFileFound& OnFileFound() const { return FOnFileFound; }
    void SetOnFileFound(TDoFileFound Value) { FOnFileFound = std::move(Value); }
    const TDoProcessDone& OnProcessDone() const { return FOnProcessDone; }
    void SetOnProcessDone(TDoProcessDone Value) { FOnProcessDone = std::move(Value); }

    // From Scan until OnProcessDone has returned.
    bool InProcess() const { return FScanThread != nullptr; }
    // How the last walk ended, readable from OnProcessDone on: whether an error ended it (an
    // invalid mask, an exception in a callback) and the error's message.
    bool ScanFailed() const { return FScanFailed; }
    const QString& ScanError() const { return FScanError; }

    // Starts a walk on a new worker and returns at once; nothing while one runs.
    virtual void Scan();
    // Asks the running walk to end; it notices before its next folder entry.
    virtual void Stop();

    // tfaAnyFile: 511; otherwise the sum of the attribute bits (read-only 1 .. archive 32).
    static int AttributesToMask(TFileAttributes Attributes);
    int AttributesToMask() const { return AttributesToMask(FAttr); }

  protected:
    virtual TScanThread* CreateScanThread();
    // The default targets of OnProcess and OnFileFound: nothing, for derived scanners to override.
    virtual void DoProcess(int64_t ACount, int64_t ASize, const QString& ACurrent,
                           int64_t ACurrentSize, int64_t ACurrentPos);
    virtual void DoFileFound(const QString& AName, const QString& APath, int AAttr, int64_t ASize,
                             vx::base::TDateTime ADateTime);

  private:
    void ScanThreadTerminated(TScanThread* Thread);

    QString FDir;
    QString FFiles;
    TScanStrategy FScanStrategy = ssGlobal;
    TScanDrives FScanDrives;
    TFileAttributes FAttr;
    bool FRecursive = true;
    QThread::Priority FPriority = QThread::TimeCriticalPriority;
    TDoProcess FOnProcess;
    TDoFileFound FOnFileFound;
    TDoProcessDone FOnProcessDone;
    TScanThread* FScanThread = nullptr;
    bool FScanFailed = false;
    QString FScanError;
    bool FDestroying = false;
};

}  // namespace vx::filetools
