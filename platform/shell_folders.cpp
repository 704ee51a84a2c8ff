#include "platform/shell_folders.h"

#include "platform/ipc.h"
#include "platform/user_rights.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace vx::platform {

namespace {

using L = FolderLocation;

const std::vector<CsidlEntry> kCsidlTable = {
    {"CSIDL_ADMINTOOLS", CSIDL_ADMINTOOLS, L::Virtual, "Verwaltung"},
    {"CSIDL_ALTSTARTUP", CSIDL_ALTSTARTUP, L::Virtual, "Autostart (nicht lokalisiert)"},
    {"CSIDL_APPDATA", CSIDL_APPDATA, L::DataHome, "Anwendungsdaten"},
    {"CSIDL_BITBUCKET", CSIDL_BITBUCKET, L::Virtual, "Papierkorb"},
    {"CSIDL_CDBURN_AREA", CSIDL_CDBURN_AREA, L::Virtual, "CD-Brennbereich"},
    {"CSIDL_COMMON_ADMINTOOLS", CSIDL_COMMON_ADMINTOOLS, L::Virtual, "Verwaltung (alle Benutzer)"},
    {"CSIDL_COMMON_ALTSTARTUP", CSIDL_COMMON_ALTSTARTUP, L::Virtual,
     "Autostart (alle Benutzer, nicht lokalisiert)"},
    {"CSIDL_COMMON_APPDATA", CSIDL_COMMON_APPDATA, L::CommonAppData, "Programmdaten"},
    {"CSIDL_COMMON_DESKTOPDIRECTORY", CSIDL_COMMON_DESKTOPDIRECTORY, L::Virtual,
     "Öffentlicher Desktop"},
    {"CSIDL_COMMON_DOCUMENTS", CSIDL_COMMON_DOCUMENTS, L::Virtual, "Öffentliche Dokumente"},
    {"CSIDL_COMMON_FAVORITES", CSIDL_COMMON_FAVORITES, L::Virtual, "Favoriten (alle Benutzer)"},
    {"CSIDL_COMMON_MUSIC", CSIDL_COMMON_MUSIC, L::Virtual, "Öffentliche Musik"},
    {"CSIDL_COMMON_OEM_LINKS", CSIDL_COMMON_OEM_LINKS, L::Virtual, "OEM-Verknüpfungen"},
    {"CSIDL_COMMON_PICTURES", CSIDL_COMMON_PICTURES, L::Virtual, "Öffentliche Bilder"},
    {"CSIDL_COMMON_PROGRAMS", CSIDL_COMMON_PROGRAMS, L::CommonApplications,
     "Programme (alle Benutzer)"},
    {"CSIDL_COMMON_STARTMENU", CSIDL_COMMON_STARTMENU, L::CommonApplications,
     "Startmenü (alle Benutzer)"},
    {"CSIDL_COMMON_STARTUP", CSIDL_COMMON_STARTUP, L::CommonAutostart, "Autostart (alle Benutzer)"},
    {"CSIDL_COMMON_TEMPLATES", CSIDL_COMMON_TEMPLATES, L::Virtual, "Vorlagen (alle Benutzer)"},
    {"CSIDL_COMMON_VIDEO", CSIDL_COMMON_VIDEO, L::Virtual, "Öffentliche Videos"},
    {"CSIDL_COMPUTERSNEARME", CSIDL_COMPUTERSNEARME, L::Virtual, "Computer in der Nähe"},
    {"CSIDL_CONNECTIONS", CSIDL_CONNECTIONS, L::Virtual, "Netzwerkverbindungen"},
    {"CSIDL_CONTROLS", CSIDL_CONTROLS, L::Virtual, "Systemsteuerung"},
    {"CSIDL_COOKIES", CSIDL_COOKIES, L::Virtual, "Cookies"},
    {"CSIDL_DESKTOP", CSIDL_DESKTOP, L::Desktop, "Desktop"},
    {"CSIDL_DESKTOPDIRECTORY", CSIDL_DESKTOPDIRECTORY, L::Desktop, "Desktop"},
    {"CSIDL_DRIVES", CSIDL_DRIVES, L::Virtual, "Dieser PC"},
    {"CSIDL_FAVORITES", CSIDL_FAVORITES, L::Virtual, "Favoriten"},
    {"CSIDL_FONTS", CSIDL_FONTS, L::Fonts, "Schriftarten"},
    {"CSIDL_HISTORY", CSIDL_HISTORY, L::Virtual, "Verlauf"},
    {"CSIDL_INTERNET", CSIDL_INTERNET, L::Virtual, "Internet"},
    {"CSIDL_INTERNET_CACHE", CSIDL_INTERNET_CACHE, L::CacheHome, "Temporäre Internetdateien"},
    {"CSIDL_LOCAL_APPDATA", CSIDL_LOCAL_APPDATA, L::DataHome, "Lokale Anwendungsdaten"},
    {"CSIDL_MYDOCUMENTS", CSIDL_MYDOCUMENTS, L::Documents, "Dokumente"},
    {"CSIDL_MYMUSIC", CSIDL_MYMUSIC, L::Music, "Musik"},
    {"CSIDL_MYPICTURES", CSIDL_MYPICTURES, L::Pictures, "Bilder"},
    {"CSIDL_MYVIDEO", CSIDL_MYVIDEO, L::Videos, "Videos"},
    {"CSIDL_NETHOOD", CSIDL_NETHOOD, L::Virtual, "Netzwerkumgebung"},
    {"CSIDL_NETWORK", CSIDL_NETWORK, L::Virtual, "Netzwerk"},
    {"CSIDL_PERSONAL", CSIDL_PERSONAL, L::Documents, "Dokumente"},
    {"CSIDL_PRINTERS", CSIDL_PRINTERS, L::Virtual, "Drucker"},
    {"CSIDL_PRINTHOOD", CSIDL_PRINTHOOD, L::Virtual, "Druckumgebung"},
    {"CSIDL_PROFILE", CSIDL_PROFILE, L::Home, "Persönlicher Ordner"},
    {"CSIDL_PROFILES", CSIDL_PROFILES, L::Profiles, "Benutzer"},
    {"CSIDL_PROGRAM_FILES", CSIDL_PROGRAM_FILES, L::ProgramFiles, "Programme"},
    {"CSIDL_PROGRAM_FILESX86", CSIDL_PROGRAM_FILESX86, L::ProgramFiles, "Programme (x86)"},
    {"CSIDL_PROGRAM_FILES_COMMON", CSIDL_PROGRAM_FILES_COMMON, L::ProgramFilesCommon,
     "Gemeinsame Dateien"},
    {"CSIDL_PROGRAM_FILES_COMMONX86", CSIDL_PROGRAM_FILES_COMMONX86, L::ProgramFilesCommon,
     "Gemeinsame Dateien (x86)"},
    {"CSIDL_PROGRAMS", CSIDL_PROGRAMS, L::Applications, "Programme"},
    {"CSIDL_RECENT", CSIDL_RECENT, L::Virtual, "Zuletzt verwendet"},
    {"CSIDL_RESOURCES", CSIDL_RESOURCES, L::Virtual, "Ressourcen"},
    {"CSIDL_RESOURCES_LOCALIZED", CSIDL_RESOURCES_LOCALIZED, L::Virtual,
     "Lokalisierte Ressourcen"},
    {"CSIDL_SENDTO", CSIDL_SENDTO, L::Virtual, "Senden an"},
    {"CSIDL_STARTMENU", CSIDL_STARTMENU, L::Applications, "Startmenü"},
    {"CSIDL_STARTUP", CSIDL_STARTUP, L::Autostart, "Autostart"},
    {"CSIDL_SYSTEM", CSIDL_SYSTEM, L::System, "System"},
    {"CSIDL_SYSTEMX86", CSIDL_SYSTEMX86, L::System, "System (x86)"},
    {"CSIDL_TEMPLATES", CSIDL_TEMPLATES, L::Templates, "Vorlagen"},
    {"CSIDL_WINDOWS", CSIDL_WINDOWS, L::Windows, "Betriebssystem"},
};

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string passwdHome(uid_t uid) {
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_dir ? std::string(found->pw_dir) : std::string();
}

// An elevated process (pkexec, sudo) works on the folders of the user who asked for it; the
// launchers set HOME to root's home, which is not where that user's data lives.
std::string invokingUserHome() {
    if (geteuid() != 0) return {};
    uid_t uid = invokingUserId();
    return uid == 0 ? std::string() : passwdHome(uid);
}

std::string homeDir() {
    std::string home = env("HOME");
    std::string invoking = invokingUserHome();
    if (!invoking.empty() && (home.empty() || home == passwdHome(0))) return invoking;
    if (home.empty()) home = passwdHome(geteuid());
    return withoutTrailingSlash(home);
}

// The temporary folder the user's TMPDIR names is taken, by a process that runs as root for that
// user, only where the user could write into it: the plug-ins clean %TEMP%, and a TMPDIR naming a
// folder of root's or of another user's would have root clean it on the user's word.
bool tempFolderOfInvokingUser(const std::string& folder) {
    if (!actsForAnotherUser()) return true;
    UserFileRights rights;
    return rights.active() && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// An XDG base folder: the variable when it holds an absolute path, else the default below HOME.
std::string xdgBase(const char* variable, const char* relDefault) {
    std::string value = env(variable);
    if (!value.empty() && value.front() == '/') return withoutTrailingSlash(value);
    std::string home = homeDir();
    if (home.empty()) return {};
    return home + "/" + relDefault;
}

std::string installPrefix() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n > 0) {
        std::string exe(buffer, static_cast<size_t>(n));
        auto slash = exe.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            std::string folder = exe.substr(0, slash);
            auto parentSlash = folder.rfind('/');
            if (parentSlash != std::string::npos && folder.substr(parentSlash + 1) == "bin")
                return parentSlash == 0 ? std::string("/usr") : folder.substr(0, parentSlash);
        }
    }
    return "/usr";
}

// The user-dirs value, or its freedesktop fallback: $HOME/Desktop for the desktop, $HOME else.
std::string userDir(const char* key) {
    std::string value = withoutTrailingSlash(xdgUserDir(key));
    if (!value.empty()) return value;
    std::string home = homeDir();
    if (home.empty()) return {};
    return std::string(key) == "DESKTOP" ? home + "/Desktop" : home;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// One shell-quoted value of user-dirs.dirs: "$HOME/..." or an absolute path, with \-escapes.
std::string unquoteUserDirValue(std::string_view raw) {
    if (raw.size() < 2 || raw.front() != '"') return {};
    std::string out;
    for (size_t i = 1; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') break;
        if (c == '\\' && i + 1 < raw.size()) {
            out += raw[++i];
            continue;
        }
        out += c;
    }
    if (out.rfind("$HOME", 0) == 0 && (out.size() == 5 || out[5] == '/')) {
        std::string home = homeDir();
        if (home.empty()) return {};
        return home + out.substr(5);
    }
    if (out.empty() || out.front() != '/') return {};
    return out;
}

}  // namespace

const FolderGuid FOLDERID_Downloads = {0x374DE290, 0x123F, 0x4565,
                                       {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};
const FolderGuid FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF,
                                       {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
const FolderGuid FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C,
                                     {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const FolderGuid FOLDERID_RoamingAppData = {0x3EB685DB, 0x65F9, 0x4CF6,
                                            {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const FolderGuid FOLDERID_LocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF,
                                          {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

const std::vector<CsidlEntry>& csidlTable() { return kCsidlTable; }

const CsidlEntry* findCsidl(int csidl) {
    for (const auto& entry : kCsidlTable)
        if (entry.csidl == csidl) return &entry;
    return nullptr;
}

int csidlFromName(std::string_view name) {
    for (const auto& entry : kCsidlTable)
        if (equalsIgnoringAsciiCase(entry.name, name)) return entry.csidl;
    return -1;
}

std::string xdgUserDir(std::string_view key) {
    std::string variable = "XDG_" + std::string(key) + "_DIR";
    std::string fromEnv = env(variable.c_str());
    if (!fromEnv.empty() && fromEnv.front() == '/') return fromEnv;
    std::string configHome = xdgBase("XDG_CONFIG_HOME", ".config");
    if (configHome.empty()) return {};
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::string_view view(line);
        view.remove_prefix(start);
        if (view.substr(0, variable.size()) != variable) continue;
        view.remove_prefix(variable.size());
        if (view.empty() || view.front() != '=') continue;
        view.remove_prefix(1);
        found = unquoteUserDirValue(view);  // a later line wins, as when the shell sources it
    }
    return found;
}

std::string locationPath(FolderLocation location) {
    switch (location) {
    case L::Virtual: return {};
    case L::Desktop: return userDir("DESKTOP");
    case L::Documents: return userDir("DOCUMENTS");
    case L::Music: return userDir("MUSIC");
    case L::Pictures: return userDir("PICTURES");
    case L::Videos: return userDir("VIDEOS");
    case L::Downloads: return userDir("DOWNLOAD");
    case L::Templates: return userDir("TEMPLATES");
    case L::Home: return homeDir();
    case L::Profiles: return "/home";
    case L::DataHome: return xdgBase("XDG_DATA_HOME", ".local/share");
    case L::CacheHome: return xdgBase("XDG_CACHE_HOME", ".cache");
    case L::CommonAppData: return "/var/lib";
    case L::Temp: {
        std::string tmp = env("TMPDIR");
        if (tmp.empty() || tmp.front() != '/' || !tempFolderOfInvokingUser(tmp)) return "/tmp";
        return withoutTrailingSlash(tmp);
    }
    case L::Applications: {
        std::string data = xdgBase("XDG_DATA_HOME", ".local/share");
        return data.empty() ? data : data + "/applications";
    }
    case L::CommonApplications: return "/usr/share/applications";
    case L::Autostart: {
        std::string config = xdgBase("XDG_CONFIG_HOME", ".config");
        return config.empty() ? config : config + "/autostart";
    }
    case L::CommonAutostart: return "/etc/xdg/autostart";
    case L::Fonts: {
        std::string data = xdgBase("XDG_DATA_HOME", ".local/share");
        return data.empty() ? data : data + "/fonts";
    }
    case L::ProgramFiles: return installPrefix();
    case L::ProgramFilesCommon: return installPrefix() + "/lib";
    case L::Windows: return "/usr";
    case L::System: return "/usr/lib";
    case L::ConfigHome: return xdgBase("XDG_CONFIG_HOME", ".config");
    case L::StateHome: return xdgBase("XDG_STATE_HOME", ".local/state");
    case L::SystemLogs: {
        const std::string root = env("VELLUMTREX_SYSTEM_ROOT");
        return (!root.empty() && root.front() == '/' ? withoutTrailingSlash(root) : std::string()) + "/var/log";
    }
    }
    return {};
}

ShellFolder shellFolder(int csidl) {
    ShellFolder result;
    const CsidlEntry* entry = findCsidl(csidl);
    if (!entry) return result;
    result.known = true;
    result.displayName = entry->displayName;
    std::string overrideName = "VELLUMTREX_FOLDER_" + std::string(entry->name + 6);
    std::string overridden = env(overrideName.c_str());
    if (!overridden.empty() && overridden.front() == '/')
        result.path = withoutTrailingSlash(overridden);
    else
        result.path = locationPath(entry->location);
    result.isVirtual = result.path.empty();
    return result;
}

bool parseFolderGuid(std::string_view text, FolderGuid& guid) {
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36) return false;
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash) {
            if (text[i] != '-') return false;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
        hex += text[i];
    }
    auto value = [&](size_t from, size_t digits) {
        return std::strtoull(hex.substr(from, digits).c_str(), nullptr, 16);
    };
    guid.data1 = static_cast<uint32_t>(value(0, 8));
    guid.data2 = static_cast<uint16_t>(value(8, 4));
    guid.data3 = static_cast<uint16_t>(value(12, 4));
    for (size_t i = 0; i < 8; ++i) guid.data4[i] = static_cast<uint8_t>(value(16 + 2 * i, 2));
    return true;
}

bool knownFolderLocation(const FolderGuid& id, FolderLocation& location) {
    struct Known {
        const FolderGuid* id;
        FolderLocation location;
    };
    static const Known kKnown[] = {
        {&FOLDERID_Downloads, L::Downloads},      {&FOLDERID_Documents, L::Documents},
        {&FOLDERID_Desktop, L::Desktop},          {&FOLDERID_RoamingAppData, L::DataHome},
        {&FOLDERID_LocalAppData, L::DataHome},
    };
    for (const auto& known : kKnown) {
        if (*known.id == id) {
            location = known.location;
            return true;
        }
    }
    return false;
}

std::string userDataFolderPath() {
    std::string data = locationPath(L::DataHome);
    return data.empty() ? data : data + "/VXQuillmark";
}

}  // namespace vx::platform
