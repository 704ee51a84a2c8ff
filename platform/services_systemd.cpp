// The service manager on systemd: every request is one systemctl call with an argument vector.
// Unit files the suite installs live in /etc/systemd/system (VELLUMTREX_SYSTEMD_UNIT_DIR); only
// those are rewritten when a configuration changes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/ipc_mailslot.h"
#include "platform/process.h"
#include "platform/services.h"

namespace vx::platform {
namespace systemd {

namespace {
bool unitChar(unsigned char c) {
    return std::isalnum(c) || c == ':' || c == '_' || c == '.' || c == '-';
}
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

std::string unitForKey(const std::string& keyName) {
    if (endsWith(keyName, ".service") && keyName.find('/') == std::string::npos &&
        keyName.find('\n') == std::string::npos)
        return keyName;
    std::string out;
    for (size_t i = 0; i < keyName.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(keyName[i]);
        if (unitChar(c) && !(c == '.' && i == 0)) {
            out += static_cast<char>(c);
        } else {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out + ".service";
}

std::string keyForUnit(const std::string& unitName) {
    std::string base = endsWith(unitName, ".service")
                           ? unitName.substr(0, unitName.size() - 8)
                           : unitName;
    std::string out;
    for (size_t i = 0; i < base.size(); ++i) {
        if (base[i] == '\\' && i + 3 < base.size() && base[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(base[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(base[i + 3]))) {
            out += static_cast<char>(std::stoi(base.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += base[i];
        }
    }
    return out;
}

std::map<std::string, std::string> parseShow(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

uint32_t stateFromActive(const std::string& activeState) {
    if (activeState == "active" || activeState == "reloading" || activeState == "refreshing")
        return svc::RUNNING;
    if (activeState == "activating") return svc::START_PENDING;
    if (activeState == "deactivating") return svc::STOP_PENDING;
    return svc::STOPPED;  // inactive, failed, maintenance
}

uint32_t startTypeFromUnitFileState(const std::string& state) {
    if (state == "enabled" || state == "enabled-runtime" || state == "alias" || state == "linked" ||
        state == "linked-runtime")
        return svc::AUTO_START;
    if (state == "masked" || state == "masked-runtime") return svc::DISABLED;
    return svc::DEMAND_START;  // disabled, static, indirect, generated, transient
}

std::string commandFromExecStart(const std::string& execStart) {
    size_t at = execStart.find("argv[]=");
    if (at == std::string::npos) return {};
    at += 7;
    size_t end = execStart.find(" ;", at);
    std::string cmd = execStart.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
    return cmd;
}

uint32_t errorFromMessage(const std::string& message) {
    std::string m = lower(message);
    auto has = [&](const char* t) { return m.find(t) != std::string::npos; };
    if (has("not been booted with systemd") || has("failed to connect to bus") ||
        has("connection refused"))
        return svc::RPC_S_SERVER_UNAVAILABLE;
    if (has("access denied") || has("permission denied") || has("authentication"))
        return svc::ERROR_ACCESS_DENIED;
    if (has("masked")) return svc::ERROR_SERVICE_DISABLED;
    if (has("not found") || has("not loaded") || has("does not exist") || has("no such file"))
        return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    if (has("already exists")) return svc::ERROR_SERVICE_EXISTS;
    return svc::ERROR_EXCEPTION_IN_SERVICE;
}

}  // namespace systemd

namespace {

using namespace systemd;

std::string lowerText(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "1min 30s", "90s", "500ms", "infinity" -> milliseconds (capped to 32 bits).
uint32_t durationMs(const std::string& text) {
    if (text.empty() || text == "infinity") return 0;
    std::istringstream in(text);
    std::string part;
    double total = 0;
    while (in >> part) {
        size_t i = 0;
        while (i < part.size() && (std::isdigit(static_cast<unsigned char>(part[i])) ||
                                   part[i] == '.'))
            ++i;
        if (i == 0) continue;
        double v = std::atof(part.substr(0, i).c_str());
        std::string unit = part.substr(i);
        if (unit == "us") total += v / 1000;
        else if (unit == "ms") total += v;
        else if (unit == "s" || unit.empty()) total += v * 1000;
        else if (unit == "min") total += v * 60000;
        else if (unit == "h") total += v * 3600000;
        else if (unit == "d") total += v * 86400000;
    }
    return total > 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

bool hasNewline(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A command line for ExecStart: systemd would expand "%" and "$" itself.
std::string execText(const std::string& cmd) {
    std::string out;
    for (char c : cmd) {
        if (c == '%' || c == '$') out += c;
        out += c;
    }
    return out;
}

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

class SystemdServiceManager : public ServiceManager {
public:
    uint32_t connect(const std::string& machine) override {
        std::string m = lowerText(machine);
        if (!m.empty() && m != "localhost" && m != "." && m != lowerText(computerName()))
            return svc::ERROR_NOT_SUPPORTED;  // no service managers of other machines here
        RunResult r = systemctl({"show", "--property=Version"});
        return r.exitCode == 0 ? 0 : failure(r);
    }

    uint32_t openService(const std::string& keyName, uint32_t) override {
        std::map<std::string, std::string> p;
        return show(keyName, "LoadState", p);
    }

    uint32_t keyNameToDisplayName(const std::string& keyName, std::string& out) override {
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName, "Id,Description", p)) return e;
        out = p["Description"].empty() ? keyName : p["Description"];
        return 0;
    }

    uint32_t displayNameToKeyName(const std::string& displayName, std::string& out) override {
        std::vector<ServiceEntry> all;
        if (uint32_t e = listServices(svc::WIN32, svc::STATE_ALL, all)) return e;
        for (const auto& s : all)
            if (lowerText(s.displayName) == lowerText(displayName)) {
                out = s.keyName;
                return 0;
            }
        return svc::ERROR_SERVICE_DOES_NOT_EXIST;
    }

    uint32_t listServices(uint32_t serviceType, uint32_t serviceState,
                          std::vector<ServiceEntry>& out) override {
        out.clear();
        if (!(serviceType & svc::WIN32)) return 0;  // no drivers are services here
        RunResult units = systemctl(
            {"list-units", "--type=service", "--all", "--plain", "--no-legend", "--no-pager"});
        if (units.exitCode != 0) return failure(units);
        std::set<std::string> seen;
        std::istringstream in(units.output);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string unit, load, active, sub, description;
            if (!(f >> unit >> load >> active >> sub)) continue;
            std::getline(f, description);
            description.erase(0, description.find_first_not_of(' '));
            if (load == "not-found" || endsWith(unit, "@.service")) continue;
            seen.insert(unit);
            ServiceEntry e{keyForUnit(unit), description.empty() ? keyForUnit(unit) : description,
                           {}};
            e.status.currentState = stateFromActive(active);
            if (matches(e.status.currentState, serviceState)) out.push_back(e);
        }
        RunResult files = systemctl(
            {"list-unit-files", "--type=service", "--plain", "--no-legend", "--no-pager"});
        std::istringstream fin(files.exitCode == 0 ? files.output : std::string());
        while (std::getline(fin, line)) {
            std::istringstream f(line);
            std::string unit;
            if (!(f >> unit) || seen.count(unit) || endsWith(unit, "@.service")) continue;
            ServiceEntry e{keyForUnit(unit), keyForUnit(unit), {}};
            if (matches(svc::STOPPED, serviceState)) out.push_back(e);
        }
        return 0;
    }

    uint32_t listDependents(const std::string& keyName, uint32_t serviceState,
                            std::vector<ServiceEntry>& out) override {
        out.clear();
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName, "RequiredBy", p)) return e;
        for (const auto& unit : splitWords(p["RequiredBy"])) {
            if (!endsWith(unit, ".service")) continue;
            ServiceEntry e{keyForUnit(unit), {}, {}};
            if (queryStatus(e.keyName, e.status) != 0) continue;
            keyNameToDisplayName(e.keyName, e.displayName);
            if (matches(e.status.currentState, serviceState)) out.push_back(e);
        }
        return 0;
    }

    uint32_t queryConfig(const std::string& keyName, ServiceConfig& out) override {
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName, "Id,Description,ExecStart,UnitFileState,Requires,User", p))
            return e;
        out = ServiceConfig{};
        out.startType = startTypeFromUnitFileState(p["UnitFileState"]);
        out.binaryPathName = commandFromExecStart(p["ExecStart"]);
        for (const auto& unit : splitWords(p["Requires"]))
            if (endsWith(unit, ".service")) out.dependencies.push_back(keyForUnit(unit));
        out.serviceStartName = p["User"].empty() ? "LocalSystem" : p["User"];
        out.displayName = p["Description"].empty() ? keyName : p["Description"];
        return 0;
    }

    uint32_t changeConfig(const std::string& keyName, const ServiceConfigChange& c) override {
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName, "Id,UnitFileState", p)) return e;
        std::string unit = unitForKey(keyName);
        // Check everything first, so that a refused change changes nothing.
        bool fileChange = c.binaryPathName || c.displayName || c.dependencies ||
                          (c.serviceStartName && !c.serviceStartName->empty());
        if (fileChange && !ownUnitFile(unit)) return svc::ERROR_NOT_SUPPORTED;
        if (c.serviceType != svc::NO_CHANGE &&
            (c.serviceType & ~svc::INTERACTIVE_PROCESS) != svc::WIN32_OWN_PROCESS &&
            (c.serviceType & ~svc::INTERACTIVE_PROCESS) != svc::WIN32_SHARE_PROCESS)
            return svc::ERROR_NOT_SUPPORTED;
        if (c.errorControl != svc::NO_CHANGE && c.errorControl != svc::ERROR_NORMAL)
            return svc::ERROR_NOT_SUPPORTED;
        if ((c.loadOrderGroup && !c.loadOrderGroup->empty()) || (c.tagId && *c.tagId != 0) ||
            (c.password && !c.password->empty()))
            return svc::ERROR_NOT_SUPPORTED;
        if (c.startType != svc::NO_CHANGE && c.startType > svc::DISABLED)
            return svc::ERROR_INVALID_PARAMETER;
        for (const auto* s : {c.binaryPathName ? &*c.binaryPathName : nullptr,
                              c.displayName ? &*c.displayName : nullptr,
                              c.serviceStartName ? &*c.serviceStartName : nullptr})
            if (s && hasNewline(*s)) return svc::ERROR_INVALID_PARAMETER;
        if (c.dependencies)
            for (const auto& d : *c.dependencies)
                if (d.empty() || d[0] == '+' || hasNewline(d)) return svc::ERROR_NOT_SUPPORTED;

        if (fileChange) {
            std::string text = readUnit(unit);
            if (c.displayName) setKey(text, "Unit", "Description", *c.displayName);
            if (c.binaryPathName) setKey(text, "Service", "ExecStart", execText(*c.binaryPathName));
            if (c.serviceStartName) {
                std::string user = *c.serviceStartName == "LocalSystem" ? "" : *c.serviceStartName;
                setKey(text, "Service", "User", user);
            }
            if (c.dependencies) {
                std::string units;
                for (const auto& d : *c.dependencies) units += (units.empty() ? "" : " ") + unitForKey(d);
                setKey(text, "Unit", "Requires", units);
                setKey(text, "Unit", "After", units);
            }
            if (!writeUnit(unit, text)) return svc::ERROR_ACCESS_DENIED;
            RunResult r = systemctl({"daemon-reload"});
            if (r.exitCode != 0) return failure(r);
        }
        if (c.startType != svc::NO_CHANGE) return setStartType(unit, c.startType, p["UnitFileState"]);
        return 0;
    }

    uint32_t queryDescription(const std::string& keyName, std::string& out) override {
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName, "Id,Description", p)) return e;
        // systemd shows the unit's name where the unit has no description
        out = p["Description"] == p["Id"] ? std::string() : p["Description"];
        return 0;
    }

    uint32_t changeDescription(const std::string& keyName, const std::string& text) override {
        ServiceConfigChange c;
        c.displayName = text;  // systemd keeps one text for both
        return changeConfig(keyName, c);
    }

    uint32_t queryStatus(const std::string& keyName, ServiceStatus& out) override {
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName,
                              "ActiveState,CanStop,CanReload,ExecMainStatus,TimeoutStartUSec,"
                              "TimeoutStopUSec",
                              p))
            return e;
        out = ServiceStatus{};
        out.currentState = stateFromActive(p["ActiveState"]);
        if (p["CanStop"] == "yes") out.controlsAccepted |= svc::ACCEPT_STOP;
        if (p["CanReload"] == "yes") out.controlsAccepted |= svc::ACCEPT_PARAMCHANGE;
        if (out.currentState == svc::START_PENDING) out.waitHint = durationMs(p["TimeoutStartUSec"]);
        if (out.currentState == svc::STOP_PENDING) out.waitHint = durationMs(p["TimeoutStopUSec"]);
        if (p["ActiveState"] == "failed") {
            out.win32ExitCode = svc::ERROR_SERVICE_SPECIFIC_ERROR;
            out.serviceSpecificExitCode =
                static_cast<uint32_t>(std::strtoul(p["ExecMainStatus"].c_str(), nullptr, 10));
        }
        return 0;
    }

    uint32_t start(const std::string& keyName, const std::vector<std::string>& args) override {
        if (!args.empty()) return svc::ERROR_NOT_SUPPORTED;  // systemd passes no start arguments
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName, "LoadState,ActiveState", p)) return e;
        if (p["LoadState"] == "masked") return svc::ERROR_SERVICE_DISABLED;
        if (stateFromActive(p["ActiveState"]) != svc::STOPPED) return svc::ERROR_SERVICE_ALREADY_RUNNING;
        RunResult r = systemctl({"start", "--no-block", "--", unitForKey(keyName)});
        return r.exitCode == 0 ? 0 : failure(r);
    }

    uint32_t control(const std::string& keyName, uint32_t code, ServiceStatus& out) override {
        if (uint32_t e = queryStatus(keyName, out)) return e;
        std::string verb;
        switch (code) {
            case svc::CONTROL_STOP:
                if (!(out.controlsAccepted & svc::ACCEPT_STOP)) return svc::ERROR_INVALID_SERVICE_CONTROL;
                verb = "stop";
                break;
            case svc::CONTROL_PARAMCHANGE:
                if (!(out.controlsAccepted & svc::ACCEPT_PARAMCHANGE))
                    return svc::ERROR_INVALID_SERVICE_CONTROL;
                verb = "reload";
                break;
            case svc::CONTROL_INTERROGATE: break;
            default: return svc::ERROR_INVALID_SERVICE_CONTROL;  // pause, continue, own codes
        }
        if (out.currentState == svc::STOPPED) return svc::ERROR_SERVICE_NOT_ACTIVE;
        if (verb.empty()) return 0;
        RunResult r = systemctl({verb, "--no-block", "--", unitForKey(keyName)});
        if (r.exitCode != 0) return failure(r);
        return queryStatus(keyName, out);
    }

    uint32_t createService(const std::string& keyName, const ServiceConfig& config) override {
        std::string unit = unitForKey(keyName);
        std::map<std::string, std::string> p;
        if (show(keyName, "LoadState", p) == 0) return svc::ERROR_SERVICE_EXISTS;
        if (hasNewline(config.displayName) || hasNewline(config.binaryPathName) ||
            hasNewline(config.serviceStartName) || config.binaryPathName.empty())
            return svc::ERROR_INVALID_PARAMETER;
        std::string text = "[Unit]\nDescription=" + config.displayName + "\n";
        if (!config.dependencies.empty()) {
            std::string units;
            for (const auto& d : config.dependencies) units += (units.empty() ? "" : " ") + unitForKey(d);
            text += "Requires=" + units + "\nAfter=" + units + "\n";
        }
        text += "\n[Service]\nType=simple\nExecStart=" + execText(config.binaryPathName) + "\n";
        if (!config.serviceStartName.empty() && config.serviceStartName != "LocalSystem")
            text += "User=" + config.serviceStartName + "\n";
        text += "\n[Install]\nWantedBy=multi-user.target\n";
        if (!writeUnit(unit, text)) return svc::ERROR_ACCESS_DENIED;
        RunResult r = systemctl({"daemon-reload"});
        if (r.exitCode != 0) return failure(r);
        return setStartType(unit, config.startType, "disabled");
    }

    uint32_t deleteService(const std::string& keyName) override {
        std::string unit = unitForKey(keyName);
        std::map<std::string, std::string> p;
        if (uint32_t e = show(keyName, "LoadState", p)) return e;
        if (!ownUnitFile(unit)) return svc::ERROR_NOT_SUPPORTED;  // not one the suite installed
        systemctl({"disable", "--", unit});
        if (std::remove((unitDir() + "/" + unit).c_str()) != 0) return svc::ERROR_ACCESS_DENIED;
        RunResult r = systemctl({"daemon-reload"});
        return r.exitCode == 0 ? 0 : failure(r);
    }

    uint32_t lockDatabase() override { return svc::ERROR_CALL_NOT_IMPLEMENTED; }
    uint32_t unlockDatabase() override { return svc::ERROR_CALL_NOT_IMPLEMENTED; }
    uint32_t queryLockStatus(bool& locked, std::string& owner, uint32_t& seconds) override {
        locked = false;
        owner.clear();
        seconds = 0;
        return svc::ERROR_CALL_NOT_IMPLEMENTED;
    }

private:
    static RunResult systemctl(std::vector<std::string> args) {
        args.insert(args.begin(), "systemctl");
        return runProgram(args, 60000);
    }

    static uint32_t failure(const RunResult& r) {
        if (!r.started) return svc::RPC_S_SERVER_UNAVAILABLE;
        if (r.timedOut) return svc::ERROR_SERVICE_REQUEST_TIMEOUT;
        return errorFromMessage(r.errors);
    }

    static bool matches(uint32_t state, uint32_t serviceState) {
        return (serviceState & (state == svc::STOPPED ? svc::STATE_INACTIVE : svc::STATE_ACTIVE)) != 0;
    }

    static uint32_t show(const std::string& keyName, const std::string& properties,
                         std::map<std::string, std::string>& out) {
        if (keyName.empty()) return svc::ERROR_INVALID_PARAMETER;
        RunResult r = systemctl(
            {"show", "--no-pager", "--property=LoadState," + properties, "--", unitForKey(keyName)});
        if (r.exitCode != 0) return failure(r);
        out = parseShow(r.output);
        if (out["LoadState"] == "not-found" || out["LoadState"].empty())
            return svc::ERROR_SERVICE_DOES_NOT_EXIST;
        return 0;
    }

    static std::string unitDir() {
        const char* dir = std::getenv("VELLUMTREX_SYSTEMD_UNIT_DIR");
        return dir && *dir ? dir : "/etc/systemd/system";
    }

    static bool ownUnitFile(const std::string& unit) {
        struct stat st {};
        return lstat((unitDir() + "/" + unit).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    static std::string readUnit(const std::string& unit) {
        std::ifstream in(unitDir() + "/" + unit);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static bool writeUnit(const std::string& unit, const std::string& text) {
        std::string path = unitDir() + "/" + unit;
        std::string tmp = path + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << text;
            if (!out.flush()) return false;
        }
        chmod(tmp.c_str(), 0644);
        return std::rename(tmp.c_str(), path.c_str()) == 0;
    }

    // Replaces Key= in [Section] (or adds it there); an empty value removes it.
    static void setKey(std::string& text, const std::string& section, const std::string& key,
                       const std::string& value) {
        std::istringstream in(text);
        std::string line, out, current;
        bool done = false;
        auto flush = [&] {
            if (current == section && !done && !value.empty()) out += key + "=" + value + "\n";
            done = done || current == section;
        };
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') {
                flush();
                current = line.substr(1, line.find(']') - 1);
                out += line + "\n";
                continue;
            }
            if (current == section && line.rfind(key + "=", 0) == 0) continue;
            out += line + "\n";
        }
        flush();
        if (!done && !value.empty()) out += "[" + section + "]\n" + key + "=" + value + "\n";
        text = out;
    }

    static uint32_t setStartType(const std::string& unit, uint32_t startType,
                                 const std::string& current) {
        std::vector<std::vector<std::string>> steps;
        bool masked = startTypeFromUnitFileState(current) == svc::DISABLED;
        if (startType == svc::DISABLED) {
            steps = {{"disable", "--", unit}, {"mask", "--", unit}};
        } else {
            if (masked) steps.push_back({"unmask", "--", unit});
            steps.push_back({startType <= svc::AUTO_START ? "enable" : "disable", "--", unit});
        }
        for (auto& s : steps) {
            RunResult r = systemctl(s);
            if (r.exitCode != 0) return failure(r);
        }
        return 0;
    }
};

}  // namespace

std::shared_ptr<ServiceManager> makeSystemdServiceManager() {
    return std::make_shared<SystemdServiceManager>();
}

}  // namespace vx::platform
