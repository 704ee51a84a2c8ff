// The manager in use, the messages of the codes, and the in-memory backend for tests.
#include "platform/services.h"

#include <algorithm>
#include <cctype>

namespace vx::platform {
namespace {

std::mutex g_managerMutex;
std::shared_ptr<ServiceManager> g_manager;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::string serviceErrorText(uint32_t code) {
    switch (code) {
        case 0: return "Der Vorgang wurde erfolgreich beendet.";
        case svc::ERROR_ACCESS_DENIED: return "Zugriff verweigert.";
        case svc::ERROR_NOT_SUPPORTED: return "Die Anforderung wird nicht unterstützt.";
        case svc::ERROR_INVALID_PARAMETER: return "Falscher Parameter.";
        case svc::ERROR_CALL_NOT_IMPLEMENTED: return "Diese Funktion wird auf diesem System nicht unterstützt.";
        case svc::ERROR_DEPENDENT_SERVICES_RUNNING:
            return "Der Dienst kann nicht beendet werden, weil andere laufende Dienste von ihm "
                   "abhängen.";
        case svc::ERROR_INVALID_SERVICE_CONTROL:
            return "Die angeforderte Steuerung ist für diesen Dienst ungültig.";
        case svc::ERROR_SERVICE_REQUEST_TIMEOUT:
            return "Der Dienst hat auf die Start- oder Steuerungsanforderung nicht rechtzeitig "
                   "geantwortet.";
        case svc::ERROR_SERVICE_ALREADY_RUNNING:
            return "Eine Instanz des Dienstes wird bereits ausgeführt.";
        case svc::ERROR_SERVICE_DISABLED:
            return "Der Dienst kann nicht gestartet werden, weil er deaktiviert ist oder ihm "
                   "kein aktiviertes Gerät zugeordnet ist.";
        case svc::ERROR_SERVICE_DOES_NOT_EXIST:
            return "Der angegebene Dienst ist kein installierter Dienst.";
        case svc::ERROR_SERVICE_CANNOT_ACCEPT_CTRL:
            return "Der Dienst kann zurzeit keine Steuerungsmeldungen annehmen.";
        case svc::ERROR_SERVICE_NOT_ACTIVE: return "Der Dienst wurde nicht gestartet.";
        case svc::ERROR_EXCEPTION_IN_SERVICE:
            return "Im Dienst ist bei der Bearbeitung der Steuerungsanforderung eine Ausnahme aufgetreten.";
        case svc::ERROR_SERVICE_SPECIFIC_ERROR:
            return "Der Dienst hat einen dienstspezifischen Fehlercode zurückgegeben.";
        case svc::ERROR_SERVICE_EXISTS: return "Der angegebene Dienst ist bereits vorhanden.";
        case svc::RPC_S_SERVER_UNAVAILABLE: return "Der RPC-Server ist nicht verfügbar.";
        default: return "Systemfehler. Code: " + std::to_string(code) + ".";
    }
}

std::shared_ptr<ServiceManager> serviceManager() {
    std::lock_guard lock(g_managerMutex);
    if (!g_manager) g_manager = makeSystemdServiceManager();
    return g_manager;
}

void setServiceManager(std::shared_ptr<ServiceManager> manager) {
    std::lock_guard lock(g_managerMutex);
    g_manager = std::move(manager);
}

// ---- Test backend -----------------------------------------------------------------------------

void TestServiceManager::add(const std::string& keyName, Service service) {
    std::lock_guard lock(m_);
    if (service.config.displayName.empty()) service.config.displayName = keyName;
    service.status.controlsAccepted = service.controlsAccepted;
    services_.emplace_back(keyName, std::move(service));
}

TestServiceManager::Service* TestServiceManager::find(const std::string& keyName) {
    std::lock_guard lock(m_);
    for (auto& [name, s] : services_)
        if (lower(name) == lower(keyName)) return &s;
    return nullptr;
}

uint32_t TestServiceManager::connect(const std::string& machine) {
    calls.push_back("connect " + machine);
    if (!reachable) return svc::RPC_S_SERVER_UNAVAILABLE;
    return machine.empty() || lower(machine) == "localhost" ? 0 : svc::ERROR_NOT_SUPPORTED;
}

uint32_t TestServiceManager::openService(const std::string& keyName, uint32_t access) {
    calls.push_back("open " + keyName + " " + std::to_string(access));
    return find(keyName) ? 0 : svc::ERROR_SERVICE_DOES_NOT_EXIST;
}

uint32_t TestServiceManager::keyNameToDisplayName(const std::string& keyName, std::string& out) {
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    out = s->config.displayName;
    return 0;
}

uint32_t TestServiceManager::displayNameToKeyName(const std::string& displayName,
                                                  std::string& out) {
    std::lock_guard lock(m_);
    for (auto& [name, s] : services_)
        if (lower(s.config.displayName) == lower(displayName)) {
            out = name;
            return 0;
        }
    return svc::ERROR_SERVICE_DOES_NOT_EXIST;
}

bool TestServiceManager::matches(const Service& s, uint32_t serviceState) const {
    bool active = s.status.currentState != svc::STOPPED;
    return (serviceState & (active ? svc::STATE_ACTIVE : svc::STATE_INACTIVE)) != 0;
}

uint32_t TestServiceManager::listServices(uint32_t serviceType, uint32_t serviceState,
                                          std::vector<ServiceEntry>& out) {
    std::lock_guard lock(m_);
    out.clear();
    for (auto& [name, s] : services_)
        if ((s.config.serviceType & serviceType & ~svc::INTERACTIVE_PROCESS) &&
            matches(s, serviceState))
            out.push_back({name, s.config.displayName, s.status});
    return 0;
}

uint32_t TestServiceManager::listDependents(const std::string& keyName, uint32_t serviceState,
                                            std::vector<ServiceEntry>& out) {
    std::lock_guard lock(m_);
    out.clear();
    if (!find(keyName)) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    for (auto& [name, s] : services_)
        for (const auto& d : s.config.dependencies)
            if (lower(d) == lower(keyName) && matches(s, serviceState)) {
                out.push_back({name, s.config.displayName, s.status});
                break;
            }
    return 0;
}

uint32_t TestServiceManager::queryConfig(const std::string& keyName, ServiceConfig& out) {
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    out = s->config;
    return 0;
}

uint32_t TestServiceManager::changeConfig(const std::string& keyName,
                                          const ServiceConfigChange& c) {
    std::lock_guard lock(m_);
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    std::string what = "change " + keyName;
    if (c.serviceType != svc::NO_CHANGE) s->config.serviceType = c.serviceType, what += " type";
    if (c.startType != svc::NO_CHANGE) {
        if (c.startType > svc::DISABLED) return svc::ERROR_INVALID_PARAMETER;
        s->config.startType = c.startType;
        what += " start=" + std::to_string(c.startType);
    }
    if (c.errorControl != svc::NO_CHANGE) s->config.errorControl = c.errorControl, what += " error";
    if (c.binaryPathName) s->config.binaryPathName = *c.binaryPathName, what += " path";
    if (c.loadOrderGroup) s->config.loadOrderGroup = *c.loadOrderGroup, what += " group";
    if (c.serviceStartName) s->config.serviceStartName = *c.serviceStartName, what += " account";
    if (c.password) what += " password";
    if (c.displayName) s->config.displayName = *c.displayName, what += " display";
    if (c.tagId) s->config.tagId = *c.tagId, what += " tag";
    if (c.dependencies) s->config.dependencies = *c.dependencies, what += " dependencies";
    calls.push_back(what);
    return 0;
}

uint32_t TestServiceManager::queryDescription(const std::string& keyName, std::string& out) {
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    out = s->description;
    return 0;
}

uint32_t TestServiceManager::changeDescription(const std::string& keyName,
                                               const std::string& text) {
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    s->description = text;
    calls.push_back("description " + keyName);
    return 0;
}

uint32_t TestServiceManager::queryStatus(const std::string& keyName, ServiceStatus& out) {
    std::lock_guard lock(m_);
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    if (s->target != 0) {
        if (s->pollsLeft > 0) {
            --s->pollsLeft;
            if (!s->stallCheckPoint) ++s->status.checkPoint;
        } else {
            s->status.currentState = s->target;
            s->status.checkPoint = 0;
            s->target = 0;
        }
    }
    out = s->status;
    return 0;
}

uint32_t TestServiceManager::start(const std::string& keyName,
                                   const std::vector<std::string>& args) {
    std::lock_guard lock(m_);
    std::string line = "start " + keyName;
    for (const auto& a : args) line += " " + a;
    calls.push_back(line);
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    if (s->config.startType == svc::DISABLED) return svc::ERROR_SERVICE_DISABLED;
    if (s->status.currentState != svc::STOPPED) return svc::ERROR_SERVICE_ALREADY_RUNNING;
    if (s->failStartWith) return s->failStartWith;
    s->status.checkPoint = 0;
    if (s->pendingPolls > 0) {
        s->status.currentState = svc::START_PENDING;
        s->target = svc::RUNNING;
        s->pollsLeft = s->pendingPolls;
    } else {
        s->status.currentState = svc::RUNNING;
    }
    return 0;
}

uint32_t TestServiceManager::control(const std::string& keyName, uint32_t code,
                                     ServiceStatus& out) {
    std::lock_guard lock(m_);
    calls.push_back("control " + keyName + " " + std::to_string(code));
    Service* s = find(keyName);
    if (!s) return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    uint32_t pending = 0, target = 0;
    switch (code) {
        case svc::CONTROL_STOP:
            if (!(s->controlsAccepted & svc::ACCEPT_STOP)) return svc::ERROR_INVALID_SERVICE_CONTROL;
            if (s->status.currentState == svc::STOPPED) return svc::ERROR_SERVICE_NOT_ACTIVE;
            pending = svc::STOP_PENDING, target = svc::STOPPED;
            break;
        case svc::CONTROL_PAUSE:
        case svc::CONTROL_CONTINUE:
            if (!(s->controlsAccepted & svc::ACCEPT_PAUSE_CONTINUE))
                return svc::ERROR_INVALID_SERVICE_CONTROL;
            pending = code == svc::CONTROL_PAUSE ? svc::PAUSE_PENDING : svc::CONTINUE_PENDING;
            target = code == svc::CONTROL_PAUSE ? svc::PAUSED : svc::RUNNING;
            break;
        case svc::CONTROL_INTERROGATE:
            if (s->status.currentState == svc::STOPPED) return svc::ERROR_SERVICE_NOT_ACTIVE;
            break;
        case svc::CONTROL_PARAMCHANGE:
            if (!(s->controlsAccepted & svc::ACCEPT_PARAMCHANGE))
                return svc::ERROR_INVALID_SERVICE_CONTROL;
            break;
        default: return svc::ERROR_INVALID_SERVICE_CONTROL;
    }
    if (target) {
        s->status.checkPoint = 0;
        if (s->pendingPolls > 0) {
            s->status.currentState = pending;
            s->target = target;
            s->pollsLeft = s->pendingPolls;
        } else {
            s->status.currentState = target;
        }
    }
    out = s->status;
    return 0;
}

uint32_t TestServiceManager::createService(const std::string& keyName,
                                           const ServiceConfig& config) {
    if (find(keyName)) return svc::ERROR_SERVICE_EXISTS;
    Service s;
    s.config = config;
    add(keyName, s);
    calls.push_back("create " + keyName);
    return 0;
}

uint32_t TestServiceManager::deleteService(const std::string& keyName) {
    std::lock_guard lock(m_);
    calls.push_back("delete " + keyName);
    for (auto it = services_.begin(); it != services_.end(); ++it)
        if (lower(it->first) == lower(keyName)) {
            services_.erase(it);
            return 0;
        }
    return svc::ERROR_SERVICE_DOES_NOT_EXIST;
}

uint32_t TestServiceManager::lockDatabase() {
    locked_ = true;
    calls.push_back("lock");
    return 0;
}

uint32_t TestServiceManager::unlockDatabase() {
    locked_ = false;
    calls.push_back("unlock");
    return 0;
}

uint32_t TestServiceManager::queryLockStatus(bool& locked, std::string& owner, uint32_t& seconds) {
    locked = locked_;
    owner = locked_ ? "test" : "";
    seconds = 0;
    return 0;
}

}  // namespace vx::platform
