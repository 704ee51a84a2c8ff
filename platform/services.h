#pragma once
// The service control manager: one interface with a systemd backend (systemctl with an argument
// vector) and an in-memory backend for tests. Results are the service manager's numeric error
// codes (0 = success), so callers keep their error handling; serviceErrorText() gives the message.
// What systemd cannot do (pause and continue, start arguments, load-order groups, the database
// lock, another machine) answers with the matching "not supported" code and changes nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vx::platform {

// ---- Codes ------------------------------------------------------------------------------------
namespace svc {
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr uint32_t ERROR_DEPENDENT_SERVICES_RUNNING = 1051;
constexpr uint32_t ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr uint32_t ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
constexpr uint32_t ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr uint32_t ERROR_SERVICE_DISABLED = 1058;
constexpr uint32_t ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr uint32_t ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
constexpr uint32_t ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr uint32_t ERROR_EXCEPTION_IN_SERVICE = 1064;
constexpr uint32_t ERROR_SERVICE_SPECIFIC_ERROR = 1066;
constexpr uint32_t ERROR_SERVICE_EXISTS = 1073;
constexpr uint32_t RPC_S_SERVER_UNAVAILABLE = 1722;

// States (SERVICE_STOPPED = 1 ... SERVICE_PAUSED = 7).
constexpr uint32_t STOPPED = 1, START_PENDING = 2, STOP_PENDING = 3, RUNNING = 4,
                   CONTINUE_PENDING = 5, PAUSE_PENDING = 6, PAUSED = 7;
// Controls.
constexpr uint32_t CONTROL_STOP = 1, CONTROL_PAUSE = 2, CONTROL_CONTINUE = 3,
                   CONTROL_INTERROGATE = 4, CONTROL_SHUTDOWN = 5, CONTROL_PARAMCHANGE = 6;
// Accepted controls.
constexpr uint32_t ACCEPT_STOP = 0x1, ACCEPT_PAUSE_CONTINUE = 0x2, ACCEPT_SHUTDOWN = 0x4,
                   ACCEPT_PARAMCHANGE = 0x8;
// Service types and start types.
constexpr uint32_t WIN32_OWN_PROCESS = 0x10, WIN32_SHARE_PROCESS = 0x20, WIN32 = 0x30,
                   DRIVER = 0x0B, INTERACTIVE_PROCESS = 0x100;
constexpr uint32_t BOOT_START = 0, SYSTEM_START = 1, AUTO_START = 2, DEMAND_START = 3,
                   DISABLED = 4;
constexpr uint32_t ERROR_NORMAL = 1;
// Enumeration states.
constexpr uint32_t STATE_ACTIVE = 1, STATE_INACTIVE = 2, STATE_ALL = 3;
constexpr uint32_t NO_CHANGE = 0xFFFFFFFFu;
}  // namespace svc

// English message of a code as the system words it; "System Error. Code: N." for others.
std::string serviceErrorText(uint32_t code);

// ---- Records ----------------------------------------------------------------------------------
struct ServiceStatus {
    uint32_t serviceType = svc::WIN32_OWN_PROCESS;
    uint32_t currentState = svc::STOPPED;
    uint32_t controlsAccepted = 0;
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;  // ms
};

struct ServiceConfig {
    uint32_t serviceType = svc::WIN32_OWN_PROCESS;
    uint32_t startType = svc::DEMAND_START;
    uint32_t errorControl = svc::ERROR_NORMAL;
    std::string binaryPathName;  // program and arguments
    std::string loadOrderGroup;
    uint32_t tagId = 0;
    std::vector<std::string> dependencies;  // key names; "+name" for a group
    std::string serviceStartName;           // account; "LocalSystem" for root
    std::string displayName;
};

// A change names only what changes.
struct ServiceConfigChange {
    uint32_t serviceType = svc::NO_CHANGE;
    uint32_t startType = svc::NO_CHANGE;
    uint32_t errorControl = svc::NO_CHANGE;
    std::optional<std::string> binaryPathName, loadOrderGroup, serviceStartName, password,
        displayName;
    std::optional<uint32_t> tagId;
    std::optional<std::vector<std::string>> dependencies;
};

struct ServiceEntry {
    std::string keyName;
    std::string displayName;
    ServiceStatus status;
};

// ---- The manager ------------------------------------------------------------------------------
class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // Reaches the manager of a machine ("" or "localhost" or this computer's name: this one).
    virtual uint32_t connect(const std::string& machine) = 0;
    // Whether the service exists and may be opened with these rights.
    virtual uint32_t openService(const std::string& keyName, uint32_t access) = 0;
    virtual uint32_t keyNameToDisplayName(const std::string& keyName, std::string& out) = 0;
    virtual uint32_t displayNameToKeyName(const std::string& displayName, std::string& out) = 0;
    virtual uint32_t listServices(uint32_t serviceType, uint32_t serviceState,
                                  std::vector<ServiceEntry>& out) = 0;
    virtual uint32_t listDependents(const std::string& keyName, uint32_t serviceState,
                                    std::vector<ServiceEntry>& out) = 0;
    virtual uint32_t queryConfig(const std::string& keyName, ServiceConfig& out) = 0;
    virtual uint32_t changeConfig(const std::string& keyName, const ServiceConfigChange& c) = 0;
    // The description; empty when the service has none.
    virtual uint32_t queryDescription(const std::string& keyName, std::string& out) = 0;
    virtual uint32_t changeDescription(const std::string& keyName, const std::string& text) = 0;
    virtual uint32_t queryStatus(const std::string& keyName, ServiceStatus& out) = 0;
    virtual uint32_t start(const std::string& keyName, const std::vector<std::string>& args) = 0;
    // Sends a control; the status after it in *out.
    virtual uint32_t control(const std::string& keyName, uint32_t code, ServiceStatus& out) = 0;
    virtual uint32_t createService(const std::string& keyName, const ServiceConfig& config) = 0;
    virtual uint32_t deleteService(const std::string& keyName) = 0;
    virtual uint32_t lockDatabase() = 0;
    virtual uint32_t unlockDatabase() = 0;
    virtual uint32_t queryLockStatus(bool& locked, std::string& owner, uint32_t& seconds) = 0;
};

// The manager in use: the systemd backend, unless a test installed another.
std::shared_ptr<ServiceManager> serviceManager();
void setServiceManager(std::shared_ptr<ServiceManager> manager);  // null: back to systemd
std::shared_ptr<ServiceManager> makeSystemdServiceManager();

// ---- systemd mapping (exposed for tests) ------------------------------------------------------
namespace systemd {
// Key name <-> unit name: bytes outside systemd's unit-name set become \xNN, ".service" is added;
// a key name that already names a unit ("x.service") stays.
std::string unitForKey(const std::string& keyName);
std::string keyForUnit(const std::string& unitName);
// "Key=Value" lines of systemctl show.
std::map<std::string, std::string> parseShow(const std::string& text);
// State and start type of show properties (ActiveState, UnitFileState).
uint32_t stateFromActive(const std::string& activeState);
uint32_t startTypeFromUnitFileState(const std::string& unitFileState);
// The argv text of an ExecStart property ("{ path=... ; argv[]=/usr/bin/x -a ; ... }").
std::string commandFromExecStart(const std::string& execStart);
// Error code for a failed systemctl call from its message.
uint32_t errorFromMessage(const std::string& message);
}  // namespace systemd

// ---- Test backend -----------------------------------------------------------------------------
// Services in memory. A start or stop stays pending for `pendingPolls` status queries, advancing
// the check-point on each unless `stallCheckPoint`; every call is written to `calls`.
class TestServiceManager : public ServiceManager {
public:
    struct Service {
        ServiceConfig config;
        std::string description;
        ServiceStatus status;
        uint32_t controlsAccepted = svc::ACCEPT_STOP;
        int pendingPolls = 0;
        bool stallCheckPoint = false;
        uint32_t failStartWith = 0;
        // internal: state reached when the pending polls run out
        uint32_t target = 0;
        int pollsLeft = 0;
    };

    void add(const std::string& keyName, Service service);
    Service* find(const std::string& keyName);  // case-insensitive
    std::vector<std::string> calls;
    bool reachable = true;

    uint32_t connect(const std::string& machine) override;
    uint32_t openService(const std::string& keyName, uint32_t access) override;
    uint32_t keyNameToDisplayName(const std::string& keyName, std::string& out) override;
    uint32_t displayNameToKeyName(const std::string& displayName, std::string& out) override;
    uint32_t listServices(uint32_t serviceType, uint32_t serviceState,
                          std::vector<ServiceEntry>& out) override;
    uint32_t listDependents(const std::string& keyName, uint32_t serviceState,
                            std::vector<ServiceEntry>& out) override;
    uint32_t queryConfig(const std::string& keyName, ServiceConfig& out) override;
    uint32_t changeConfig(const std::string& keyName, const ServiceConfigChange& c) override;
    uint32_t queryDescription(const std::string& keyName, std::string& out) override;
    uint32_t changeDescription(const std::string& keyName, const std::string& text) override;
    uint32_t queryStatus(const std::string& keyName, ServiceStatus& out) override;
    uint32_t start(const std::string& keyName, const std::vector<std::string>& args) override;
    uint32_t control(const std::string& keyName, uint32_t code, ServiceStatus& out) override;
    uint32_t createService(const std::string& keyName, const ServiceConfig& config) override;
    uint32_t deleteService(const std::string& keyName) override;
    uint32_t lockDatabase() override;
    uint32_t unlockDatabase() override;
    uint32_t queryLockStatus(bool& locked, std::string& owner, uint32_t& seconds) override;

private:
    std::recursive_mutex m_;
    std::vector<std::pair<std::string, Service>> services_;  // in the order added
    bool locked_ = false;
    bool matches(const Service& s, uint32_t serviceState) const;
};

}  // namespace vx::platform
