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

std::string below(const std::string& base, const char* relative) {
    if (base.empty()) return {};
    return (base == "/" ? std::string() : base) + "/" + relative;
}

bool isFolder(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const std::vector<BrowserFolderEntry>& browserFolderTable() { return kTable; }

std::string browserFolderPath(BrowserFolder folder) {
    for (const auto& entry : kTable) {
        if (entry.folder != folder) continue;
        const std::string path = below(basePath(entry.base), entry.relative);
        if (folder == B::FirefoxProfiles && !path.empty() && !isFolder(path))
            return below(basePath("XDG_CONFIG_HOME"), "mozilla/firefox");
        return path;
    }
    return {};
}

std::vector<BrowserPlace> browserPlaces(BrowserFamily family) {
    const std::string home = basePath("HOME");
    if (home.empty()) return {};
    const std::string config = basePath("XDG_CONFIG_HOME");
    const std::string cache = basePath("XDG_CACHE_HOME");
    const std::string snap = below(home, "snap");
    const std::string flatpak = below(home, ".var/app");
    std::vector<BrowserPlace> all;
    if (family == BrowserFamily::Firefox) {
        const std::string firefoxCache = below(cache, "mozilla/firefox");
        const std::string snapHome = below(snap, "firefox/common");
        const std::string flatpakHome = below(flatpak, "org.mozilla.firefox");
        all = {
            {"firefox", below(home, ".mozilla/firefox"), firefoxCache},
            {"firefox (XDG)", below(config, "mozilla/firefox"), firefoxCache},
            // The snap's Firefox runs with its "common" folder as its home.
            {"firefox (snap)", below(snapHome, ".mozilla/firefox"), below(snapHome, ".cache/mozilla/firefox")},
            // The flatpak's keeps the old folder in its own place, or with today's Firefox the XDG
            // folder the flatpak gives it.
            {"firefox (flatpak)", below(flatpakHome, ".mozilla/firefox"), below(flatpakHome, "cache/mozilla/firefox")},
            {"firefox (flatpak, XDG)", below(flatpakHome, "config/mozilla/firefox"),
             below(flatpakHome, "cache/mozilla/firefox")},
        };
    } else {
        const std::string chromiumSnap = below(snap, "chromium/common");
        const std::string chromiumFlatpak = below(flatpak, "org.chromium.Chromium");
        const std::string chromeFlatpak = below(flatpak, "com.google.Chrome");
        all = {
            {"google-chrome", below(config, "google-chrome"), below(cache, "google-chrome")},
            {"chromium", below(config, "chromium"), below(cache, "chromium")},
            {"chromium (snap)", below(chromiumSnap, "chromium"), below(chromiumSnap, ".cache/chromium")},
            {"chromium (flatpak)", below(chromiumFlatpak, "config/chromium"), below(chromiumFlatpak, "cache/chromium")},
            {"google-chrome (flatpak)", below(chromeFlatpak, "config/google-chrome"),
             below(chromeFlatpak, "cache/google-chrome")},
        };
    }
    std::vector<BrowserPlace> places;
    for (BrowserPlace& place : all) {
        bool known = place.data.empty();
        for (const BrowserPlace& kept : places) known = known || kept.data == place.data;
        if (!known) places.push_back(std::move(place));
    }
    return places;
}

std::string operaProgramFolder() {
    // The Debian package of the browser and the tar installs of its makers.
    static const char* const kCandidates[] = {"/usr/lib/x86_64-linux-gnu/opera", "/usr/lib/opera",
                                              "/opt/opera"};
    for (const char* candidate : kCandidates) {
        if (isFolder(candidate)) return candidate;
    }
    return {};
}

}  // namespace vx::platform
