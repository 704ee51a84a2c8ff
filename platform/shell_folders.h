#pragma once
// The folders of the user and the system, by CSIDL number and by known-folder identifier, mapped to
// XDG locations. Every location comes from the environment (HOME, XDG_*, TMPDIR, user-dirs.dirs),
// and each CSIDL folder can be pointed elsewhere with VELLUMTREX_FOLDER_<name without "CSIDL_">.
// Folders that Linux has no counterpart for are "virtual": known, with an empty path.
// Paths here never end with "/" (except "/" itself, which no entry maps to).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// CSIDL numbers of the shell.
enum Csidl : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_INTERNET = 0x01,
    CSIDL_PROGRAMS = 0x02,
    CSIDL_CONTROLS = 0x03,
    CSIDL_PRINTERS = 0x04,
    CSIDL_PERSONAL = 0x05,
    CSIDL_FAVORITES = 0x06,
    CSIDL_STARTUP = 0x07,
    CSIDL_RECENT = 0x08,
    CSIDL_SENDTO = 0x09,
    CSIDL_BITBUCKET = 0x0a,
    CSIDL_STARTMENU = 0x0b,
    CSIDL_MYDOCUMENTS = 0x0c,
    CSIDL_MYMUSIC = 0x0d,
    CSIDL_MYVIDEO = 0x0e,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_DRIVES = 0x11,
    CSIDL_NETWORK = 0x12,
    CSIDL_NETHOOD = 0x13,
    CSIDL_FONTS = 0x14,
    CSIDL_TEMPLATES = 0x15,
    CSIDL_COMMON_STARTMENU = 0x16,
    CSIDL_COMMON_PROGRAMS = 0x17,
    CSIDL_COMMON_STARTUP = 0x18,
    CSIDL_COMMON_DESKTOPDIRECTORY = 0x19,
    CSIDL_APPDATA = 0x1a,
    CSIDL_PRINTHOOD = 0x1b,
    CSIDL_LOCAL_APPDATA = 0x1c,
    CSIDL_ALTSTARTUP = 0x1d,
    CSIDL_COMMON_ALTSTARTUP = 0x1e,
    CSIDL_COMMON_FAVORITES = 0x1f,
    CSIDL_INTERNET_CACHE = 0x20,
    CSIDL_COOKIES = 0x21,
    CSIDL_HISTORY = 0x22,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_WINDOWS = 0x24,
    CSIDL_SYSTEM = 0x25,
    CSIDL_PROGRAM_FILES = 0x26,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
    CSIDL_SYSTEMX86 = 0x29,
    CSIDL_PROGRAM_FILESX86 = 0x2a,
    CSIDL_PROGRAM_FILES_COMMON = 0x2b,
    CSIDL_PROGRAM_FILES_COMMONX86 = 0x2c,
    CSIDL_COMMON_TEMPLATES = 0x2d,
    CSIDL_COMMON_DOCUMENTS = 0x2e,
    CSIDL_COMMON_ADMINTOOLS = 0x2f,
    CSIDL_ADMINTOOLS = 0x30,
    CSIDL_CONNECTIONS = 0x31,
    CSIDL_COMMON_MUSIC = 0x35,
    CSIDL_COMMON_PICTURES = 0x36,
    CSIDL_COMMON_VIDEO = 0x37,
    CSIDL_RESOURCES = 0x38,
    CSIDL_RESOURCES_LOCALIZED = 0x39,
    CSIDL_COMMON_OEM_LINKS = 0x3a,
    CSIDL_CDBURN_AREA = 0x3b,
    CSIDL_COMPUTERSNEARME = 0x3d,
    CSIDL_PROFILES = 0x3e,
};

// Where a folder lies on Linux.
enum class FolderLocation {
    Virtual,             // no counterpart: known, empty path
    Desktop,             // user-dirs DESKTOP
    Documents,           // user-dirs DOCUMENTS
    Music,               // user-dirs MUSIC
    Pictures,            // user-dirs PICTURES
    Videos,              // user-dirs VIDEOS
    Downloads,           // user-dirs DOWNLOAD
    Templates,           // user-dirs TEMPLATES
    Home,                // $HOME
    Profiles,            // the folder that holds the users' homes
    DataHome,            // $XDG_DATA_HOME (application data, roaming and local alike)
    CacheHome,           // $XDG_CACHE_HOME
    CommonAppData,       // /var/lib
    Temp,                // $TMPDIR or /tmp
    Applications,        // $XDG_DATA_HOME/applications (start menu)
    CommonApplications,  // /usr/share/applications
    Autostart,           // $XDG_CONFIG_HOME/autostart
    CommonAutostart,     // /etc/xdg/autostart
    Fonts,               // $XDG_DATA_HOME/fonts
    ProgramFiles,        // the install prefix
    ProgramFilesCommon,  // <install prefix>/lib
    Windows,             // /usr
    System,              // /usr/lib
    // Beyond the shell's folders: where Linux programs keep their settings, their state and the
    // system its logs. No CSIDL names them; the cleaning engine's global variables do.
    ConfigHome,          // $XDG_CONFIG_HOME
    StateHome,           // $XDG_STATE_HOME
    SystemLogs,          // /var/log (below $VELLUMTREX_SYSTEM_ROOT when that is set: tests)
};

struct CsidlEntry {
    const char* name;         // "CSIDL_APPDATA"
    int csidl;
    FolderLocation location;
    const char* displayName;  // German name as a file manager shows it
};

// The 58 CSIDL names in their search order.
const std::vector<CsidlEntry>& csidlTable();
// The entry of a CSIDL number; null for a number outside the table.
const CsidlEntry* findCsidl(int csidl);
// CSIDL number of a name, ignoring the case of A-Z; -1 when the name is not in the table.
int csidlFromName(std::string_view name);

// Path of a location (no trailing "/"); empty for Virtual or when HOME is unknown.
std::string locationPath(FolderLocation location);

struct ShellFolder {
    bool known = false;      // the number is in the table
    bool isVirtual = false;  // known, but no file-system path
    std::string path;        // empty for a virtual folder
    std::string displayName;
};
// The folder of a CSIDL number, honouring VELLUMTREX_FOLDER_<name> overrides. The folder is not
// created and may not exist; callers decide what a missing folder means.
ShellFolder shellFolder(int csidl);

// A known-folder identifier ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}).
struct FolderGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
    bool operator==(const FolderGuid&) const = default;
};
// Parses "{...}" (braces optional, any case); false for anything else.
bool parseFolderGuid(std::string_view text, FolderGuid& guid);

// The location of a known-folder identifier; false for identifiers we do not map.
bool knownFolderLocation(const FolderGuid& id, FolderLocation& location);
extern const FolderGuid FOLDERID_Downloads;
extern const FolderGuid FOLDERID_Documents;
extern const FolderGuid FOLDERID_Desktop;
extern const FolderGuid FOLDERID_RoamingAppData;
extern const FolderGuid FOLDERID_LocalAppData;

// One value of $XDG_CONFIG_HOME/user-dirs.dirs ("DOCUMENTS", "DOWNLOAD", ...): the environment
// variable XDG_<key>_DIR wins, then the file; empty when neither names it.
std::string xdgUserDir(std::string_view key);

// The suite's per-user data folder: $XDG_DATA_HOME/VXQuillmark (no trailing "/").
std::string userDataFolderPath();

}  // namespace vx::platform
