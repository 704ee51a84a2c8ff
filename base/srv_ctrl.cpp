#include "base/srv_ctrl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "platform/registry.h"
#include "platform/unicode.h"

namespace vx::base {
namespace {

namespace svc = vx::platform::svc;

quintptr nextHandle() {
    static std::atomic<quintptr> counter{0};
    return ++counter;
}

QString trimmedMessage(QString text) {
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' ||
                               text.back() == '.'))
        text.chop(1);
    return text;
}

void pumpEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

TSrvRunState runStateOf(const vx::platform::ServiceStatus& status) {
    uint32_t s = std::clamp<uint32_t>(status.currentState, svc::STOPPED, svc::PAUSED);
    return static_cast<TSrvRunState>(s - 1);
}

}  // namespace

ESrvCtrlException::ESrvCtrlException(uint32_t AErrorCode)
    : std::runtime_error(
          trimmedMessage(QString::fromStdString(vx::platform::serviceErrorText(AErrorCode)))
              .toStdString()),
      FErrorCode(AErrorCode) {}

ESrvCtrlException::ESrvCtrlException(const QString& Msg) : std::runtime_error(Msg.toStdString()) {}

TSrvCtrl::TSrvCtrl(QObject* AOwner) : QObject(AOwner) {}

TSrvCtrl::~TSrvCtrl() {
    try {
        if (FLockHandle) Unlock();
        Disconnect();
    } catch (const std::exception&) {
        // nothing may leave a destructor; the handles go with the object
    }
}

void TSrvCtrl::check(uint32_t Code) const {
    if (Code != 0) throw ESrvCtrlException(Code);
}

bool TSrvCtrl::CheckHandle(bool ServiceHandle, bool RaiseIfNone) {
    bool exists = ServiceHandle ? FService != 0 : FSCHandle != 0;
    if (!exists && RaiseIfNone)
        throw ESrvCtrlException(ServiceHandle ? QStringLiteral("Kein Dienst geöffnet!")
                                              : QStringLiteral("Keine Verbindung zur Dienstverwaltung!"));
    return exists;
}

void TSrvCtrl::Connect() {
    if (Active()) Disconnect();
    fire(BeforeConnect);
    FManager = vx::platform::serviceManager();
    check(FManager->connect(FMachine.toStdString()));
    FSCHandle = nextHandle();
    fire(AfterConnect);
    if (!FKeyName.isEmpty()) SetKeyName(FKeyName);
}

void TSrvCtrl::Disconnect() {
    if (FService) CloseService();
    if (Active()) {
        fire(BeforeDisconnect);
        FSCHandle = 0;
        fire(AfterDisconnect);
    }
}

void TSrvCtrl::SetActive(bool Value) {
    Disconnect();
    if (Value) Connect();
}

void TSrvCtrl::SetMachine(const QString& Value) {
    if (Value == Machine()) return;
    SetActive(false);
    FMachine = Value == QLatin1String("localhost") ? QString() : Value;
}

void TSrvCtrl::SetKeyName(const QString& Value) {
    if (FService) CloseService();
    QString previous = FKeyName;
    FKeyName = Value;
    if (!Active()) return;
    fire(BeforeOpen);
    uint32_t e = FManager->openService(key(), FAccess);
    if (e != 0) {
        FKeyName = previous;
        throw ESrvCtrlException(e);
    }
    FService = nextHandle();
    fire(AfterOpen);
}

void TSrvCtrl::SetAccess(TSrvAccessTypes Value) {
    FAccess = Value & AllSrvAccess;
    if (Active()) {
        Disconnect();
        Connect();
    }
}

void TSrvCtrl::OpenServiceByDisp(const QString& ADisplayName) {
    SetKeyName(DisplayNameToKeyName(ADisplayName));
}

void TSrvCtrl::CloseService() {
    CheckHandle(true, true);
    fire(BeforeClose);
    FService = 0;
    fire(AfterClose);
}

QString TSrvCtrl::KeyNameToDisplayName(const QString& AKeyName) {
    CheckHandle(false, true);
    std::string out;
    check(FManager->keyNameToDisplayName(AKeyName.toStdString(), out));
    return QString::fromStdString(out);
}

QString TSrvCtrl::DisplayNameToKeyName(const QString& ADisplayName) {
    CheckHandle(false, true);
    std::string out;
    check(FManager->displayNameToKeyName(ADisplayName.toStdString(), out));
    return QString::fromStdString(out);
}

namespace {
uint32_t stateMask(TListServiceState s) {
    return s == lssActive ? svc::STATE_ACTIVE : s == lssInactive ? svc::STATE_INACTIVE : svc::STATE_ALL;
}
void fillList(QStringList& Services, const std::vector<vx::platform::ServiceEntry>& entries,
              TReturnFormat Format) {
    Services.clear();
    for (const auto& e : entries) {
        if (e.keyName.empty()) continue;
        QString key = QString::fromStdString(e.keyName);
        QString display = QString::fromStdString(e.displayName);
        Services.append(Format == rfKeyNames       ? key
                        : Format == rfDisplayNames ? display
                                                   : key + "=" + display);
    }
}
}  // namespace

void TSrvCtrl::ListServices(QStringList& Services, TListServiceType ServiceType,
                            TListServiceState ServiceState, bool WithInterActive,
                            TReturnFormat ReturnFormat) {
    CheckHandle(false, true);
    uint32_t type = ServiceType == lstWin32 ? 0x30 : ServiceType == lstDriver ? 0x0B : 0x3B;
    if (WithInterActive) type |= svc::INTERACTIVE_PROCESS;
    std::vector<vx::platform::ServiceEntry> entries;
    Services.clear();
    check(FManager->listServices(type, stateMask(ServiceState), entries));
    fillList(Services, entries, ReturnFormat);
}

void TSrvCtrl::ListDependOnServices(QStringList& Services, TListServiceState ServiceState,
                                    TReturnFormat ReturnFormat) {
    CheckHandle(true, true);
    std::vector<vx::platform::ServiceEntry> entries;
    Services.clear();
    check(FManager->listDependents(key(), stateMask(ServiceState), entries));
    fillList(Services, entries, ReturnFormat);
}

const QStringList& TSrvCtrl::LoadOrderGroups() {
    namespace reg = vx::platform::registry;
    static const char* path = "\\SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder";
    reg::Key key;
    if (reg::openKey(reg::HKEY_LOCAL_MACHINE, path, reg::KEY_READ, key) != reg::ERROR_SUCCESS)
        throw ESrvCtrlException(QStringLiteral("Der Registrierungsschlüssel \"%1\"\r\n für die Ladereihenfolge "
                                               "lässt sich nicht öffnen!")
                                    .arg(QString::fromLatin1(path)));
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (reg::queryValue(key, "List", &type, &data) != reg::ERROR_SUCCESS)
        throw ESrvCtrlException(QStringLiteral("Die Daten von 'List' lassen sich nicht lesen"));
    if (data.size() > 1024) throw ESrvCtrlException(QStringLiteral("Falscher Datentyp für 'List'"));
    FLoadOrderGroups.clear();
    std::u16string all = vx::platform::leBytesToUtf16(data.data(), data.size());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(u'\0', start);
        if (end == std::u16string::npos) end = all.size();
        if (end == start) break;  // the empty entry ends the list
        FLoadOrderGroups.append(QString::fromStdU16String(all.substr(start, end - start)));
        start = end + 1;
    }
    return FLoadOrderGroups;
}

// ---- Configuration ----------------------------------------------------------------------------

void TSrvCtrl::GetConfig(vx::platform::ServiceConfig& Config) {
    CheckHandle(true, true);
    check(FManager->queryConfig(key(), Config));
}

void TSrvCtrl::change(const vx::platform::ServiceConfigChange& Change) {
    CheckHandle(true, true);
    check(FManager->changeConfig(key(), Change));
}

vx::platform::ServiceConfig TSrvCtrl::config() {
    vx::platform::ServiceConfig c;
    GetConfig(c);
    return c;
}

void TSrvCtrl::change(const std::function<void(vx::platform::ServiceConfigChange&)>& Set) {
    vx::platform::ServiceConfigChange c;  // everything else: no change
    Set(c);
    change(c);
}

uint32_t TSrvCtrl::ServiceType() { return config().serviceType; }
void TSrvCtrl::SetServiceType(uint32_t Value) {
    change([&](auto& c) { c.serviceType = Value; });
}

TSrvStartType TSrvCtrl::StartType() {
    return static_cast<TSrvStartType>(std::min<uint32_t>(config().startType, sstDisabled));
}
void TSrvCtrl::SetStartType(TSrvStartType Value) {
    change([&](auto& c) { c.startType = static_cast<uint32_t>(Value); });
}

TSrvErrorCtrl TSrvCtrl::ErrorControl() {
    return static_cast<TSrvErrorCtrl>(std::min<uint32_t>(config().errorControl, secCritical));
}
void TSrvCtrl::SetErrorControl(TSrvErrorCtrl Value) {
    change([&](auto& c) { c.errorControl = static_cast<uint32_t>(Value); });
}

uint32_t TSrvCtrl::TagId() { return config().tagId; }
void TSrvCtrl::SetTagId(uint32_t Value) {
    change([&](auto& c) { c.tagId = Value; });
}

QString TSrvCtrl::BinaryPathName() { return QString::fromStdString(config().binaryPathName); }
void TSrvCtrl::SetBinaryPathName(const QString& Value) {
    change([&](auto& c) { c.binaryPathName = Value.toStdString(); });
}

QString TSrvCtrl::LoadOrderGroup() { return QString::fromStdString(config().loadOrderGroup); }
void TSrvCtrl::SetLoadOrderGroup(const QString& Value) {
    change([&](auto& c) { c.loadOrderGroup = Value.toStdString(); });
}

QString TSrvCtrl::ServiceStartName() { return QString::fromStdString(config().serviceStartName); }

QString TSrvCtrl::DisplayName() { return QString::fromStdString(config().displayName); }
void TSrvCtrl::SetDisplayName(const QString& Value) {
    change([&](auto& c) { c.displayName = Value.left(256).toStdString(); });
}

QStringList TSrvCtrl::Dependencies() {
    FDependencies.clear();
    for (const auto& d : config().dependencies) FDependencies.append(QString::fromStdString(d));
    return FDependencies;
}

void TSrvCtrl::SetDependencies(const QStringList& Value) {
    CheckHandle(true, true);
    if (!Value.isEmpty()) {
        QStringList all;
        ListServices(all, lstAll, lssAll, true, rfKeyNames);
        for (const QString& entry : Value) {
            if (IsGroupName(entry)) continue;
            if (!all.contains(entry, Qt::CaseInsensitive))
                throw ESrvCtrlException(
                    QStringLiteral("Den Dienst mit dem internen Namen \"%1\" gibt es nicht!")
                        .arg(entry));
        }
    }
    vx::platform::ServiceConfigChange c;
    c.dependencies.emplace();
    for (const QString& entry : Value) c.dependencies->push_back(entry.toStdString());
    change(c);
    FDependencies = Value;
}

void TSrvCtrl::SetupStartAccount(const QString& AccountName, const QString& Password) {
    change([&](auto& c) {
        c.serviceStartName = AccountName.toStdString();
        c.password = Password.toStdString();
    });
}

QString TSrvCtrl::Description() {
    CheckHandle(true, true);
    std::string out;
    check(FManager->queryDescription(key(), out));
    return QString::fromStdString(out);
}

void TSrvCtrl::SetDescription(const QString& Value) {
    CheckHandle(true, true);
    check(FManager->changeDescription(key(), Value.left(1024).toStdString()));
}

// ---- Status and control -----------------------------------------------------------------------

void TSrvCtrl::GetStatus(vx::platform::ServiceStatus& Status) {
    CheckHandle(true, true);
    check(FManager->queryStatus(key(), Status));
}

TSrvRunState TSrvCtrl::GetRunState() {
    vx::platform::ServiceStatus s;
    GetStatus(s);
    return runStateOf(s);
}

uint32_t TSrvCtrl::ControlsAccepted() {
    vx::platform::ServiceStatus s;
    GetStatus(s);
    return s.controlsAccepted;
}

uint32_t TSrvCtrl::Win32ExitCode() {
    vx::platform::ServiceStatus s;
    GetStatus(s);
    return s.win32ExitCode;
}

uint32_t TSrvCtrl::ServiceSpecificExitCode() {
    vx::platform::ServiceStatus s;
    GetStatus(s);
    return s.serviceSpecificExitCode;
}

void TSrvCtrl::Start() { Start(QStringList()); }

void TSrvCtrl::Start(const QStringList& Args) {
    CheckHandle(true, true);
    fire(BeforeStateChange);
    std::vector<std::string> args;
    for (const QString& a : Args) args.push_back(a.toStdString());
    check(FManager->start(key(), args));
    WaitForState(srtRunning);
    fire(AfterStateChange);
}

void TSrvCtrl::RereadParams() {
    if (!ExtendedInfos())
        throw ESrvCtrlException(QStringLiteral("Diese Funktion wird auf diesem System nicht unterstützt!"));
    DoControl(svc::CONTROL_PARAMCHANGE);
}

void TSrvCtrl::DoControl(uint32_t Control) {
    TSrvRunState target = srtRunning;
    bool wait = true;
    switch (Control) {
        case svc::CONTROL_STOP: target = srtStopped; break;
        case svc::CONTROL_PAUSE: target = srtPaused; break;
        case svc::CONTROL_CONTINUE:
        case svc::CONTROL_PARAMCHANGE: target = srtRunning; break;
        case svc::CONTROL_INTERROGATE: wait = false; break;
        default: return;  // no events, no request
    }
    CheckHandle(true, true);
    fire(BeforeStateChange);
    vx::platform::ServiceStatus status;
    check(FManager->control(key(), Control, status));
    if (wait) WaitForState(target);
    fire(AfterStateChange);
}

void TSrvCtrl::WaitForState(TSrvRunState State) {
    if (!FVerifyControl) return;
    vx::platform::ServiceStatus status;
    GetStatus(status);
    while (runStateOf(status) != State) {
        uint32_t c0 = status.checkPoint;
        bool waitFor = true;
        if (OnProgress) {
            OnProgress(this, c0, waitFor);
            if (!waitFor) return;
        }
        pumpEvents();
        QElapsedTimer t0;
        t0.start();
        const qint64 period = std::max(status.waitHint, FTimeOut);
        while (t0.elapsed() <= period && runStateOf(status) != State) {
            pumpEvents();
            QThread::msleep(10);
            GetStatus(status);
            if (OnProgress) {
                OnProgress(this, status.checkPoint, waitFor);
                if (!waitFor) return;
            }
        }
        GetStatus(status);
        if (status.checkPoint == c0 && runStateOf(status) != State)
            throw ESrvCtrlException(QStringLiteral("Fehler beim Ändern des Dienstzustands!"));
    }
}

void TSrvCtrl::Delete(bool Close) {
    CheckHandle(true, true);
    check(FManager->deleteService(key()));
    if (Close) CloseService();
}

// ---- Database lock ----------------------------------------------------------------------------

void TSrvCtrl::Lock() {
    CheckHandle(false, true);
    if (FLockHandle) throw ESrvCtrlException(QStringLiteral("Die Datenbank ist bereits gesperrt!"));
    check(FManager->lockDatabase());
    FLockHandle = nextHandle();
}

void TSrvCtrl::Unlock() {
    CheckHandle(false, true);
    if (!FLockHandle) throw ESrvCtrlException(QStringLiteral("Die Datenbank ist nicht gesperrt!"));
    check(FManager->unlockDatabase());
    FLockHandle = 0;
}

void TSrvCtrl::GetLockStatus(bool& Locked, QString& Owner, uint32_t& Duration) {
    CheckHandle(false, true);
    std::string owner;
    check(FManager->queryLockStatus(Locked, owner, Duration));
    Owner = QString::fromStdString(owner);
}

namespace {
struct LockStatus {
    bool locked = false;
    QString owner;
    uint32_t duration = 0;
};
LockStatus lockStatus(TSrvCtrl& c) {
    LockStatus l;
    c.GetLockStatus(l.locked, l.owner, l.duration);
    return l;
}
}  // namespace

bool TSrvCtrl::IsLocked() { return lockStatus(*this).locked; }
QString TSrvCtrl::LockOwner() { return lockStatus(*this).owner; }
uint32_t TSrvCtrl::LockDuration() { return lockStatus(*this).duration; }

}  // namespace vx::base
