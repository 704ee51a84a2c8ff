#include "platform/browser_folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace vx::platform {

namespace {

using B = BrowserFolder;

const std::vector<BrowserFolderEntry> kTable = {
    {B::ChromeUserData, "ChromeUserData", "XDG_CONFIG_HOME", "google-chrome"},
    {B::ChromeCache, "ChromeCache", "XDG_CACHE_HOME", "google-chrome"},
    {B::ChromiumUserData, "ChromiumUserData", "XDG_CONFIG_HOME", "chromium"},
    {B::ChromiumCache, "ChromiumCache", "XDG_CACHE_HOME", "chromium"},
    {B::FirefoxProfiles, "FirefoxProfiles", "HOME", ".mozilla/firefox"},
    {B::FirefoxCache, "FirefoxCache", "XDG_CACHE_HOME", "mozilla/firefox"},
    {B::OperaUserData, "OperaUserData", "XDG_CONFIG_HOME", "opera"},
    {B::OperaCache, "OperaCache", "XDG_CACHE_HOME", "opera"},
    {B::OperaLegacy, "OperaLegacy", "HOME", ".opera"},
};

std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    std::string text(value);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The base folder; the XDG defaults below HOME when the variable is unset or relative.
std::string basePath(const char* base) {
    std::string path = absoluteEnv(base);
    if (!path.empty() || std::strcmp(base, "HOME") == 0) return path;
    std::string home = absoluteEnv("HOME");
    if (home.empty()) return {};
    return home + (std::strcmp(base, "XDG_CACHE_HOME") == 0 ? "/.cache" : "/.config");
}

}  // namespace

const std::vector<BrowserFolderEntry>& browserFolderTable() { return kTable; }

std::string browserFolderPath(BrowserFolder folder) {
    for (const auto& entry : kTable) {
        if (entry.folder != folder) continue;
        std::string base = basePath(entry.base);
        if (base.empty()) return {};
        return (base == "/" ? std::string() : base) + "/" + entry.relative;
    }
    return {};
}

std::string operaProgramFolder() {
    // The Debian package of the browser and the tar installs of its makers.
    static const char* const kCandidates[] = {"/usr/lib/x86_64-linux-gnu/opera", "/usr/lib/opera",
                                              "/opt/opera"};
    for (const char* candidate : kCandidates) {
        struct stat st{};
        if (::stat(candidate, &st) == 0 && S_ISDIR(st.st_mode)) return candidate;
    }
    return {};
}

}  // namespace vx::platform
