#include "platform/system_info.h"

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <vector>

namespace vx::platform {

namespace {

std::mutex gOverrideMutex;
std::optional<bool> gAdminOverride;
std::optional<bool> gGroupOverride;

// os-release values may be quoted with " or ' and carry \-escapes inside double quotes.
std::string unquote(const std::string& raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
        std::string out;
        bool escapes = raw.front() == '"';
        for (size_t i = 1; i + 1 < raw.size(); ++i) {
            if (escapes && raw[i] == '\\' && i + 2 < raw.size()) ++i;
            out += raw[i];
        }
        return out;
    }
    return raw;
}

unsigned leadingNumber(const std::string& text, size_t& pos) {
    unsigned value = 0;
    bool any = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
        any = true;
    }
    return any ? value : 0;
}

}  // namespace

OsRelease readOsRelease(const std::string& path) {
    OsRelease result;
    std::ifstream file;
    if (!path.empty()) {
        file.open(path);
    } else {
        file.open("/etc/os-release");
        if (!file) file.open("/usr/lib/os-release");
    }
    std::string line, version;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string value = unquote(line.substr(eq + 1));
        if (key == "NAME") result.name = value;
        else if (key == "PRETTY_NAME") result.prettyName = value;
        else if (key == "VERSION_ID") result.versionId = value;
        else if (key == "VERSION") version = value;
        else if (key == "ID") result.id = value;
    }
    if (result.name.empty()) result.name = "Linux";
    if (result.prettyName.empty())
        result.prettyName = version.empty() ? result.name : result.name + " " + version;
    return result;
}

KernelInfo readKernelInfo() {
    KernelInfo info;
    struct utsname names;
    if (uname(&names) != 0) return info;
    info.sysname = names.sysname;
    info.release = names.release;
    info.machine = names.machine;
    size_t pos = 0;
    info.major = leadingNumber(info.release, pos);
    if (pos < info.release.size() && info.release[pos] == '.') ++pos;
    info.minor = leadingNumber(info.release, pos);
    if (pos < info.release.size() && info.release[pos] == '.') ++pos;
    info.patch = leadingNumber(info.release, pos);
    return info;
}

bool isNative64Bit() {
    std::string machine = readKernelInfo().machine;
    for (const char* known : {"x86_64", "aarch64", "ppc64", "ppc64le", "s390x", "riscv64",
                              "mips64", "loongarch64", "sparc64"})
        if (machine == known) return true;
    return false;
}

bool isAdministrator() {
    {
        std::lock_guard lock(gOverrideMutex);
        if (gAdminOverride) return *gAdminOverride;
    }
    return geteuid() == 0;
}

bool isInAdministratorsGroup() {
    {
        std::lock_guard lock(gOverrideMutex);
        if (gGroupOverride) return *gGroupOverride;
    }
    if (geteuid() == 0) return true;
    int count = getgroups(0, nullptr);
    if (count < 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    count = getgroups(count, groups.data());
    if (count < 0) return false;
    groups.resize(static_cast<size_t>(count));
    groups.push_back(getegid());
    for (const char* name : {"sudo", "wheel", "admin"}) {
        struct group entry;
        struct group* found = nullptr;
        std::vector<char> buffer(16384);
        if (getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) continue;
        for (gid_t gid : groups)
            if (gid == found->gr_gid) return true;
    }
    return false;
}

void setAdministratorForTesting(std::optional<bool> answer) {
    std::lock_guard lock(gOverrideMutex);
    gAdminOverride = answer;
}

void setAdministratorsGroupForTesting(std::optional<bool> answer) {
    std::lock_guard lock(gOverrideMutex);
    gGroupOverride = answer;
}

}  // namespace vx::platform
