#pragma once
// Facts about the running system: the distribution from /etc/os-release, the kernel from uname,
// whether the process has administrator rights (effective uid 0) and whether the user belongs to
// an administrators' group (sudo, wheel or admin). Tests inject the administrator answers.
#include <optional>
#include <string>

namespace vx::platform {

struct OsRelease {
    std::string name;        // NAME, "Linux" when missing
    std::string prettyName;  // PRETTY_NAME, else NAME and VERSION
    std::string versionId;   // VERSION_ID
    std::string id;          // ID
};
// Reads an os-release file (default: /etc/os-release, then /usr/lib/os-release).
OsRelease readOsRelease(const std::string& path = {});

struct KernelInfo {
    std::string sysname;  // "Linux"
    std::string release;  // "6.1.0-18-amd64"
    std::string machine;  // "x86_64"
    unsigned major = 0, minor = 0, patch = 0;  // numbers at the start of release
};
KernelInfo readKernelInfo();
// The native machine is a 64-bit one (x86_64, aarch64, ...).
bool isNative64Bit();

// Effective uid 0, or the injected answer.
bool isAdministrator();
// Member (by any of the process's groups) of sudo, wheel or admin; uid 0 counts as member.
bool isInAdministratorsGroup();

// Test seams: replace the answers until reset with std::nullopt.
void setAdministratorForTesting(std::optional<bool> answer);
void setAdministratorsGroupForTesting(std::optional<bool> answer);

}  // namespace vx::platform
