#pragma once
// The installed programs of the machine, for the system-error scanner: the uninstall entries of
// the registry store (HKLM ...\CurrentVersion\Uninstall, both views; the 32-bit view is
// Wow6432Node) and the packages the package manager has installed (the dpkg status file). A
// package is an entry "dpkg:<package>:<arch>", in the 32-bit list for i386 and armhf; the package
// manager owns it, so it counts as installed by the installer and is never deleted here.
//
// Uninstalling runs nothing before the caller has confirmed the exact argument vector: an entry's
// UninstallString is split into arguments (never handed to a shell), a package is removed with
// "apt-get remove -y <package>" once a simulated removal has shown what would go; both through the
// elevation launcher.
#include <QString>
#include <QStringList>

#include <functional>

#include "base/dpkg_status.h"
#include "base/string_list.h"

namespace vx::base {

struct TApplication {
    QString ValueName;
    QString DisplayName;
    QString UninstallString;
    QString QuietUninstallString;
    QString DisplayIcon;
    QString URLInfoAbout;
    QString InstallSource;
    bool SystemComponent = false;
    bool WindowsInstaller = false;
    bool Uninstallable = false;
};

// Asked before anything starts: the entry, the program and arguments that would run (as root),
// and for a package what the simulated removal lists. True lets it run.
using TUninstallConfirm =
    std::function<bool(const TApplication& App, const QStringList& Command, const QString& Preview)>;

class TUninstaller {
public:
    TUninstaller();

    int Count32 = 0;
    int Count64 = 0;
    // The dpkg status file read by RefreshList and GetApplication (DefaultDpkgStatusFile()).
    QString DpkgStatusFile;
    // The package tool; a fixed path, because it runs with administrator rights.
    QString AptGetProgram = QStringLiteral("/usr/bin/apt-get");

    void RefreshList();
    QString GetSubKey32(int Index) const { return list32_.Strings(Index); }
    QString GetSubKey64(int Index) const { return list64_.Strings(Index); }
    // A name of the view's list (any case); another name raises the list's index error.
    TApplication GetApplication32(const QString& SubKey) { return GetApplication(false, SubKey); }
    TApplication GetApplication64(const QString& SubKey) { return GetApplication(true, SubKey); }
    // False when there is nothing to run, the program is missing, the caller declined, or the
    // launcher could not start; true once the uninstaller was started.
    bool Uninstall32(const QString& SubKey, const TUninstallConfirm& Confirm) {
        return Uninstall(false, SubKey, Confirm);
    }
    bool Uninstall64(const QString& SubKey, const TUninstallConfirm& Confirm) {
        return Uninstall(true, SubKey, Confirm);
    }
    // Deletes the entry's key with everything below it; true when the key is gone. Packages are
    // never deleted (false).
    bool Delete32(const QString& SubKey) { return Delete(false, SubKey); }
    bool Delete64(const QString& SubKey) { return Delete(true, SubKey); }

private:
    void RefreshView(bool view64, TStringList& list);
    TApplication GetApplication(bool view64, const QString& SubKey);
    bool Uninstall(bool view64, const QString& SubKey, const TUninstallConfirm& Confirm);
    bool Delete(bool view64, const QString& SubKey);
    int IndexOf(bool view64, const QString& SubKey) const;

    TStringList list32_, list64_;
    // The packages of the last RefreshList.
    QList<DpkgPackage> packages_;
    bool is64_ = false;
};

// The name of a package's entry.
QString DpkgEntryName(const QString& package, const QString& architecture);

// Splits a Windows command line into arguments by the system's rules: blanks separate, double
// quotes group, 2n backslashes before a quote give n and the quote groups, 2n+1 give n and a
// literal quote; other backslashes stay as they are (paths).
QStringList SplitCommandLine(const QString& CommandLine);

}  // namespace vx::base
