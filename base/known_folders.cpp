#include "base/known_folders.h"

#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::base {

namespace vp = vx::platform;

namespace {

QString decoded(const std::string& path) { return QFile::decodeName(path.c_str()); }

// What the Explorer "Shell Folders" values name, here through the shell-folder table. An entry
// with no CSIDL counterpart (-1) has no value.
constexpr int kUserFolderCsidl[TTavoDirectories::ufCount] = {
    vp::CSIDL_APPDATA,         // "AppData"
    vp::CSIDL_INTERNET_CACHE,  // "Cache"
    vp::CSIDL_CDBURN_AREA,     // "CD Burning"
    vp::CSIDL_COOKIES,         // "Cookies"
    vp::CSIDL_DESKTOPDIRECTORY,  // "Desktop"
    vp::CSIDL_FAVORITES,       // "Favorites"
    vp::CSIDL_FONTS,           // "Fonts"
    vp::CSIDL_HISTORY,         // "History"
    vp::CSIDL_LOCAL_APPDATA,   // "Local AppData"
    -1,                        // "Local Settings"
    vp::CSIDL_NETHOOD,         // "NetHood"
    vp::CSIDL_PERSONAL,        // "Personal"
    vp::CSIDL_PROGRAMS,        // "Programs"
    vp::CSIDL_RECENT,          // "Recent"
    vp::CSIDL_SENDTO,          // "SendTo"
    vp::CSIDL_STARTMENU,       // "Start Menu"
    vp::CSIDL_STARTUP,         // "Startup"
    vp::CSIDL_TEMPLATES,       // "Templates"
};

constexpr int kCommonFolderCsidl[TTavoDirectories::cfCount] = {
    vp::CSIDL_COMMON_ADMINTOOLS,         // "Common Administrative Tools"
    vp::CSIDL_COMMON_APPDATA,            // "Common AppData"
    vp::CSIDL_COMMON_DESKTOPDIRECTORY,   // "Common Desktop"
    vp::CSIDL_COMMON_DOCUMENTS,          // "Common Documents"
    vp::CSIDL_COMMON_PROGRAMS,           // "Common Programs"
    vp::CSIDL_COMMON_STARTMENU,          // "Common Start Menu"
    vp::CSIDL_COMMON_STARTUP,            // "Common Startup"
    vp::CSIDL_COMMON_TEMPLATES,          // "Common Templates"
    -1,                                  // "Personal" of the machine: no all-users documents
    vp::CSIDL_COMMON_FAVORITES,          // "Common Favorites"
};

// The value a "Shell Folders" entry would hold: the mapped path with trailing "/", whether or
// not the folder exists (the registry values do not check either).
QString folderValue(int csidl) {
    if (csidl < 0) return {};
    vp::ShellFolder folder = vp::shellFolder(csidl);
    if (!folder.known || folder.isVirtual) return {};
    return IncludeTrailingBackslash(decoded(folder.path));
}

}  // namespace

int CSIDLFromName(const QString& Name) { return vp::csidlFromName(Name.toStdString()); }

// --- TTavoSpecialFolderInfo ---

TTavoSpecialFolderInfo::TTavoSpecialFolderInfo(QObject* Owner) : QObject(Owner) { Refresh(); }

void TTavoSpecialFolderInfo::SetFolderID(int Value) {
    if (Value == fFolderID) return;
    if (!vp::findCsidl(Value)) throw ETavoShellFolders("Invalid special folder ID");
    fFolderID = Value;
    Refresh();
}

void TTavoSpecialFolderInfo::Refresh() {
    vp::ShellFolder folder = vp::shellFolder(fFolderID);
    bool exists = folder.known && (folder.isVirtual || QFileInfo(decoded(folder.path)).isDir());
    if (!exists) {
        fIsSupported = false;
        fPath.clear();
        fDisplayName.clear();
        fIsVirtual = false;
        return;
    }
    fIsSupported = true;
    fPath = decoded(folder.path);
    fDisplayName = QString::fromUtf8(folder.displayName.c_str());
    fIsVirtual = fPath.isEmpty();
}

// --- TTavoDirectories ---

QString TTavoDirectories::CurrentDirectory() const { return QDir::currentPath(); }
QString TTavoDirectories::WindowsDirectory() const { return GetWindowsDir(); }
QString TTavoDirectories::SystemDirectory() const { return GetSystemDir(); }
QString TTavoDirectories::GetTempPath() const { return GetTempDir(); }
QString TTavoDirectories::ProgramFiles() const { return folderValue(vp::CSIDL_PROGRAM_FILES); }

QString TTavoDirectories::GetUserFolder(int Index) const {
    if (Index < 0 || Index >= ufCount) return {};
    return folderValue(kUserFolderCsidl[Index]);
}

QString TTavoDirectories::GetCommonFolder(int Index) const {
    if (Index < 0 || Index >= cfCount) return {};
    return folderValue(kCommonFolderCsidl[Index]);
}

// --- known folders ---

bool GetKnownFolderPath(const vp::FolderGuid& FolderId, QString& Path) {
    Path.clear();
    vp::FolderLocation location;
    if (!vp::knownFolderLocation(FolderId, location)) return false;
    QString path = decoded(vp::locationPath(location));
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    Path = path;
    return true;
}

}  // namespace vx::base
