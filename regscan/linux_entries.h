#pragma once
// What Linux keeps where the store keeps registrations, read for the checks: each reader gives
// every entry it examined, in file-name order, and marks the ones whose file, folder or program is
// gone. The user's folders are always read, the machine's own (below SystemPath) only when asked
// (System: the scan runs with administrator rights). Files a package owns are never a finding
// where the entry is the package's choice (a folder a library list names, a font folder): the
// package manager owns them.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vx::regscan {

class TPackageFiles;
class TDpkgExcludes;

struct TLinuxEntry {
    QString File;     // the file, link or folder that holds the entry: a finding names it
    int Line = 0;     // the entry's line in File; 0 for a link or a folder
    QString Target;   // what it names (a program, a folder, a package)
    // The entry a repair takes out of File, and how (Section); empty: File itself goes.
    QString Key;
    QString Section;
    bool Dead = false;
};

// Sections of a repair that takes an entry out of a file.
inline const char* const kSectionLdConf = "ld.so.conf";
inline const char* const kSectionFontconfig = "fontconfig";
inline const char* const kSectionDpkg = "dpkg";

// The walk keeps the window alive through this now and then (may be empty).
using TPump = std::function<void()>;

// COM/ActiveX: D-Bus service files whose Exec program is gone ($XDG_DATA_HOME/dbus-1/services;
// the machine's service folders).
std::vector<TLinuxEntry> DbusServiceEntries(bool System);
// Browser helper objects: native-messaging host manifests of Firefox and Chromium whose "path" is
// gone.
std::vector<TLinuxEntry> NativeMessagingEntries(bool System);
// Services: systemd service units whose ExecStart program is gone, and links of *.wants and
// *.requires folders (and unit links) to unit files that are gone ($XDG_CONFIG_HOME/systemd/user;
// /etc/systemd/system).
std::vector<TLinuxEntry> SystemdUnitEntries(bool System);
// Shared libraries: folders of the library lists (/etc/ld.so.conf and ld.so.conf.d) that are gone,
// each line a finding of its own.
std::vector<TLinuxEntry> LdConfigEntries(TPackageFiles& Packages);
// Fonts: <dir> entries of the fontconfig files naming folders that are gone.
std::vector<TLinuxEntry> FontconfigDirEntries(bool System, TPackageFiles& Packages);

// Links whose target is gone (dpkg's excluded paths are not gone: they were never installed).
// Application paths: ~/.local/bin; /usr/local/bin, /usr/local/sbin and the alternatives folder.
std::vector<TLinuxEntry> ProgramLinkEntries(bool System, const TDpkgExcludes& Excludes, const TPump& Pump = {});
// Shared libraries: library links (names with ".so") below ~/.local/lib; /usr/local/lib.
std::vector<TLinuxEntry> LibraryLinkEntries(bool System, const TDpkgExcludes& Excludes, const TPump& Pump = {});
// Help and resources: links of the manual and info folders.
std::vector<TLinuxEntry> HelpLinkEntries(bool System, const TDpkgExcludes& Excludes, const TPump& Pump = {});

// Uninstall entries: packages removed with their settings left (dpkg state "rc"), from the status
// file ($VELLUMTREX_DPKG_STATUS, else the machine's); only with System.
std::vector<TLinuxEntry> DpkgLeftoverEntries(bool System);
// The settings files ("Conffiles") the status file lists for a package ("name" or "name:arch").
QStringList PackageConffiles(const QString& StatusFile, const QString& Package);
// Uninstall entries: the data folders of sandboxed apps (~/.var/app/<id>) of apps that are no
// longer installed in any flatpak installation.
std::vector<TLinuxEntry> FlatpakDataEntries();

}  // namespace vx::regscan
