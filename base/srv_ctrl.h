#pragma once
// Service control (TSrvCtrl): one service at a time through the service control manager of the
// platform layer (systemd here): connect, open by key or display name, list services and
// dependents, read and change the configuration, start, stop, interrogate and re-read parameters
// with an optional wait for the resulting state. Refusals raise ESrvCtrlException with the
// manager's error code. What systemd cannot do (pause and continue, start arguments, load-order
// groups, the database lock, other machines) is refused by the manager with its error code.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "platform/services.h"

namespace vx::base {

enum TSrvStartType { sstBoot, sstSystem, sstAuto, sstDemand, sstDisabled };
enum TSrvErrorCtrl { secIgnore, secNormal, secSevere, secCritical };
enum TSrvRunState {
    srtStopped,
    srtStartPending,
    srtStopPending,
    srtRunning,
    srtContinuePending,
    srtPausePending,
    srtPaused
};
enum TSrvAccessType {
    satGetConfig,
    satChangeConfig,
    satGetStatus,
    satEnumDependents,
    satStart,
    satStop,
    satPauseContinue,
    satInterrogate,
    satUserDefCtrl
};
enum TListServiceType { lstAll, lstWin32, lstDriver };
enum TListServiceState { lssAll, lssActive, lssInactive };
enum TReturnFormat { rfKeyNames, rfDisplayNames, rfAll };

// A set of TSrvAccessType: member i is bit i, which is also the service right it grants.
using TSrvAccessTypes = uint32_t;
constexpr TSrvAccessTypes AllSrvAccess = 511;
constexpr TSrvAccessTypes SrvAccess(std::initializer_list<TSrvAccessType> Members) {
    TSrvAccessTypes set = 0;
    for (TSrvAccessType m : Members) set |= 1u << m;
    return set;
}

class ESrvCtrlException : public std::runtime_error {
public:
    // The manager's message for the code, without trailing blanks, line breaks and full stops.
    explicit ESrvCtrlException(uint32_t AErrorCode);
    // The message as given; ErrorCode 0.
    explicit ESrvCtrlException(const QString& Msg);
    uint32_t ErrorCode() const { return FErrorCode; }
    QString Message() const { return QString::fromUtf8(what()); }

private:
    uint32_t FErrorCode = 0;
};

class TSrvCtrl;
using TSrvNotifyEvent = std::function<void(TSrvCtrl* Sender)>;
// Progress: the service's check-point; set WaitFor to false to end the wait.
using TOnProgressEvent = std::function<void(TSrvCtrl* Sender, uint32_t Progress, bool& WaitFor)>;

class TSrvCtrl : public QObject {
public:
    explicit TSrvCtrl(QObject* AOwner = nullptr);
    ~TSrvCtrl() override;

    // Connection and opening
    void Connect();
    void Disconnect();
    bool Active() const { return FSCHandle != 0; }
    void SetActive(bool Value);
    QString Machine() const { return FMachine.isEmpty() ? QStringLiteral("localhost") : FMachine; }
    void SetMachine(const QString& Value);
    const QString& KeyName() const { return FKeyName; }
    void SetKeyName(const QString& Value);
    TSrvAccessTypes Access() const { return FAccess; }
    void SetAccess(TSrvAccessTypes Value);
    void OpenServiceByDisp(const QString& ADisplayName);
    void CloseService();
    virtual bool CheckHandle(bool ServiceHandle, bool RaiseIfNone);
    quintptr SCHandle() const { return FSCHandle; }
    quintptr Service() const { return FService; }

    // Names and lists
    QString KeyNameToDisplayName(const QString& AKeyName);
    QString DisplayNameToKeyName(const QString& ADisplayName);
    void ListServices(QStringList& Services, TListServiceType ServiceType = lstAll,
                      TListServiceState ServiceState = lssAll, bool WithInterActive = true,
                      TReturnFormat ReturnFormat = rfKeyNames);
    void ListDependOnServices(QStringList& Services, TListServiceState ServiceState = lssAll,
                              TReturnFormat ReturnFormat = rfKeyNames);
    const QStringList& LoadOrderGroups();
    static bool IsGroupName(const QString& AName) { return AName.startsWith('+'); }

    // Configuration (needs an open service)
    void GetConfig(vx::platform::ServiceConfig& Config);
    uint32_t ServiceType();
    void SetServiceType(uint32_t Value);
    TSrvStartType StartType();
    void SetStartType(TSrvStartType Value);
    TSrvErrorCtrl ErrorControl();
    void SetErrorControl(TSrvErrorCtrl Value);
    uint32_t TagId();
    void SetTagId(uint32_t Value);
    QString BinaryPathName();
    void SetBinaryPathName(const QString& Value);
    QString LoadOrderGroup();
    void SetLoadOrderGroup(const QString& Value);
    QString ServiceStartName();
    QString DisplayName();
    void SetDisplayName(const QString& Value);
    // The dependencies (group names begin with "+"). A changed list is written back with
    // SetDependencies; every entry that is not a group must name an existing service.
    QStringList Dependencies();
    void SetDependencies(const QStringList& Value);
    void SetupStartAccount(const QString& AccountName, const QString& Password);
    QString Description();
    void SetDescription(const QString& Value);
    bool ExtendedInfos() const { return true; }

    // Status and control (needs an open service)
    void GetStatus(vx::platform::ServiceStatus& Status);
    TSrvRunState GetRunState();
    bool InRunState(TSrvRunState RunState) { return GetRunState() == RunState; }
    uint32_t ControlsAccepted();
    uint32_t Win32ExitCode();
    uint32_t ServiceSpecificExitCode();
    bool AcceptControl(uint32_t Code) { return (ControlsAccepted() & Code) == Code; }
    void Start();
    void Start(const QStringList& Args);
    void Stop() { DoControl(1); }
    void Pause() { DoControl(2); }
    void Continue() { DoControl(3); }
    void Interrogate() { DoControl(4); }
    void RereadParams();
    virtual void DoControl(uint32_t Control);
    void Delete(bool Close = true);

    // Service database lock (needs a connection)
    void Lock();
    void Unlock();
    void GetLockStatus(bool& Locked, QString& Owner, uint32_t& Duration);
    bool IsLocked();
    QString LockOwner();
    uint32_t LockDuration();
    quintptr LockHandle() const { return FLockHandle; }

    bool VerifyAction() const { return FVerifyControl; }
    void SetVerifyAction(bool Value) { FVerifyControl = Value; }
    uint32_t TimeOut() const { return FTimeOut; }
    void SetTimeOut(uint32_t Value) { FTimeOut = Value; }

    TSrvNotifyEvent AfterClose, AfterConnect, AfterDisconnect, AfterOpen, AfterStateChange,
        BeforeClose, BeforeConnect, BeforeDisconnect, BeforeOpen, BeforeStateChange;
    TOnProgressEvent OnProgress;

protected:
    virtual void WaitForState(TSrvRunState State);

private:
    void fire(const TSrvNotifyEvent& Event) {
        if (Event) Event(this);
    }
    void check(uint32_t Code) const;
    vx::platform::ServiceConfig config();
    void change(const vx::platform::ServiceConfigChange& Change);
    void change(const std::function<void(vx::platform::ServiceConfigChange&)>& Set);
    std::string key() const { return FKeyName.toStdString(); }

    TSrvAccessTypes FAccess = AllSrvAccess;
    QStringList FDependencies;
    QStringList FLoadOrderGroups;
    QString FKeyName;
    quintptr FLockHandle = 0;
    QString FMachine;
    quintptr FSCHandle = 0;
    quintptr FService = 0;
    bool FVerifyControl = false;
    uint32_t FTimeOut = 60000;
    std::shared_ptr<vx::platform::ServiceManager> FManager;
};

}  // namespace vx::base
