#include "base/uninstaller.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "base/check_privileges.h"
#include "base/registry.h"
#include "base/shortcut.h"
#include "base/dpkg_status.h"
#include "platform/process.h"

namespace vx::base {


namespace {

const QString kUninstallKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
const QString kDpkgPrefix = QStringLiteral("dpkg:");

uint32_t viewFlag(bool view64) {
    return view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

bool isDpkgLine(const TStringList& list, int index) { return list.Data(index).toBool(); }

// The record of an uninstall entry. A value of an unexpected type ends the reading: the fields
// read before it stand, the others stay empty (in both views: one odd entry must not stop a scan).
TApplication readRegistryApplication(bool view64, const QString& name) {
    TApplication app;
    TRegistry reg(KEY_READ | viewFlag(view64));
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(kUninstallKey + QLatin1Char('\\') + name)) return app;
    try {
        const auto optional = [&](const char* value) {
            const QString n = QLatin1String(value);
            return reg.ValueExists(n) ? reg.ReadString(n) : QString();
        };
        const auto flag = [&](const char* value) {
            const QString n = QLatin1String(value);
            return reg.ValueExists(n) && reg.ReadInteger(n) == 1;
        };
        app.ValueName = name;
        app.DisplayName = reg.ReadString(QStringLiteral("DisplayName"));
        app.UninstallString = reg.ReadString(QStringLiteral("UninstallString"));
        app.QuietUninstallString = optional("QuietUninstallString");
        app.DisplayIcon = optional("DisplayIcon");
        app.URLInfoAbout = optional("URLInfoAbout");
        app.InstallSource = optional("InstallSource");
        app.Uninstallable = !flag("NoRemove") && (!app.UninstallString.trimmed().isEmpty() ||
                                                  !app.QuietUninstallString.trimmed().isEmpty());
        app.SystemComponent = flag("SystemComponent");
        const QString msi = QStringLiteral("msiexec");
        app.WindowsInstaller = flag("WindowsInstaller") ||
                               app.UninstallString.contains(msi, Qt::CaseInsensitive) ||
                               app.QuietUninstallString.contains(msi, Qt::CaseInsensitive);
    } catch (const ERegistryException&) {
    }
    return app;
}

bool entryIsShown(const TApplication& app) {
    return !app.DisplayName.trimmed().isEmpty() && !app.UninstallString.trimmed().isEmpty();
}

// What apt-get takes: a package of the 32-bit list is named with its architecture, since on a
// 64-bit system the bare name means the native package.
QString aptPackageName(const DpkgPackage& package) {
    return package.Is32Bit() ? package.Package + QLatin1Char(':') + package.Architecture : package.Package;
}

TApplication dpkgApplication(const DpkgPackage& package) {
    TApplication app;
    app.ValueName = DpkgEntryName(package.Package, package.Architecture);
    app.DisplayName = package.Package + QLatin1Char(' ') + package.Version;
    app.UninstallString = QStringLiteral("apt-get remove ") + aptPackageName(package);
    app.URLInfoAbout = package.Homepage;
    app.SystemComponent = package.Essential || package.Priority == QLatin1String("required");
    app.WindowsInstaller = true;  // the package manager's own: the scanner leaves it alone
    app.Uninstallable = !package.Essential;
    return app;
}

bool findPackage(const QString& statusFile, const QString& entry, DpkgPackage& out) {
    for (const DpkgPackage& package : ReadDpkgStatus(statusFile))
        if (package.Installed() && DpkgEntryName(package.Package, package.Architecture) == entry) {
            out = package;
            return true;
        }
    return false;
}

// The program an uninstall string names, as an executable path of this computer: a Windows path
// through the drive map, a bare name only from the system's own folders (what runs as root must
// not be found through the user's PATH). Empty when there is none.
QString resolveProgram(const QString& program) {
    QString path = program;
    if (path.contains(QLatin1Char('\\')) || (path.size() >= 2 && path[1] == QLatin1Char(':')))
        path = WindowsPathToNative(path);
    if (!path.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(
            path, {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/bin"),
                   QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                   QStringLiteral("/bin")});
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable() ? path : QString();
}

bool startElevated(const QStringList& command) {
    std::vector<std::string> args;
    for (int i = 1; i < command.size(); ++i) args.push_back(QFile::encodeName(command[i]).toStdString());
    const auto process = vx::platform::startElevated(QFile::encodeName(command[0]).toStdString(), args);
    return process.isValid();
}

}  // namespace

QString DpkgEntryName(const QString& package, const QString& architecture) {
    return kDpkgPrefix + package + QLatin1Char(':') + architecture;
}

QStringList SplitCommandLine(const QString& CommandLine) {
    QStringList args;
    QString current;
    bool inQuotes = false, haveArg = false;
    for (int i = 0; i < CommandLine.size(); ++i) {
        const QChar c = CommandLine[i];
        if (c == QLatin1Char('\\')) {
            int count = 0;
            while (i < CommandLine.size() && CommandLine[i] == QLatin1Char('\\')) {
                ++count;
                ++i;
            }
            if (i < CommandLine.size() && CommandLine[i] == QLatin1Char('"')) {
                current += QString(count / 2, QLatin1Char('\\'));
                if (count % 2) current += QLatin1Char('"');
                else inQuotes = !inQuotes;
            } else {
                current += QString(count, QLatin1Char('\\'));
                --i;
            }
            haveArg = true;
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            haveArg = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            if (haveArg) args << current;
            current.clear();
            haveArg = false;
        } else {
            current += c;
            haveArg = true;
        }
    }
    if (haveArg) args << current;
    return args;
}

TUninstaller::TUninstaller() : DpkgStatusFile(DefaultDpkgStatusFile()), is64_(IsWin64()) {}

void TUninstaller::RefreshView(bool view64, TStringList& list) {
    QStringList registryNames;
    TRegistry reg(KEY_READ | viewFlag(view64));
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly(kUninstallKey)) {
        registryNames = reg.GetKeyNames();
        for (int i = registryNames.size() - 1; i >= 0; --i)
            if (!entryIsShown(readRegistryApplication(view64, registryNames[i]))) registryNames.removeAt(i);
        reg.CloseKey();
    } else {
        // A view whose key cannot be opened keeps the entries it had.
        for (int i = 0; i < list.Count(); ++i)
            if (!isDpkgLine(list, i)) registryNames << list[i];
    }
    list.Clear();
    for (const QString& name : registryNames) list.Add(name);
    for (const DpkgPackage& package : packages_) {
        // On a 32-bit system the 32-bit list is the only one.
        if (!package.Installed() || (is64_ && package.Is32Bit() != !view64)) continue;
        const int at = list.Add(DpkgEntryName(package.Package, package.Architecture));
        list.SetData(at, true);
    }
}

void TUninstaller::RefreshList() {
    // The status file is read once per refresh: a scan asks for the record of every package.
    packages_ = ReadDpkgStatus(DpkgStatusFile);
    RefreshView(false, list32_);
    Count64 = 0;
    if (is64_) RefreshView(true, list64_);
    Count32 = list32_.Count();
    Count64 = list64_.Count();
}

int TUninstaller::IndexOf(bool view64, const QString& SubKey) const {
    const TStringList& list = view64 ? list64_ : list32_;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].compare(SubKey, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TApplication TUninstaller::GetApplication(bool view64, const QString& SubKey) {
    const TStringList& list = view64 ? list64_ : list32_;
    const int index = IndexOf(view64, SubKey);
    const QString name = list.Strings(index);  // raises the list's index error for -1
    if (!isDpkgLine(list, index)) return readRegistryApplication(view64, name);
    DpkgPackage package;
    for (const DpkgPackage& known : packages_)
        if (known.Installed() && DpkgEntryName(known.Package, known.Architecture) == name) return dpkgApplication(known);
    return TApplication();
}

bool TUninstaller::Uninstall(bool view64, const QString& SubKey, const TUninstallConfirm& Confirm) {
    const TStringList& list = view64 ? list64_ : list32_;
    const int index = IndexOf(view64, SubKey);
    const TApplication app = GetApplication(view64, SubKey);
    if (!Confirm || !app.Uninstallable) return false;

    if (isDpkgLine(list, index)) {
        DpkgPackage package;
        if (!findPackage(DpkgStatusFile, list[index], package)) return false;
        const QString name = aptPackageName(package);
        // The simulation needs no rights and shows what the removal would take along.
        const auto simulated = vx::platform::runProgram(
            {QFile::encodeName(AptGetProgram).toStdString(), "-s", "remove", name.toStdString()});
        if (!simulated.started || simulated.exitCode != 0) return false;
        QStringList removed;
        for (const QString& line : QString::fromUtf8(simulated.output.c_str()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Remv "))) removed << line;
        const QStringList command{AptGetProgram, QStringLiteral("remove"), QStringLiteral("-y"), name};
        if (!Confirm(app, command, removed.join(QLatin1Char('\n')))) return false;
        return startElevated(command);
    }

    QStringList command = SplitCommandLine(app.UninstallString.trimmed());
    if (command.isEmpty()) return false;
    command[0] = resolveProgram(command[0]);
    if (command[0].isEmpty() || !Confirm(app, command, QString())) return false;
    return startElevated(command);
}

bool TUninstaller::Delete(bool view64, const QString& SubKey) {
    const int index = IndexOf(view64, SubKey);
    if (index >= 0 && isDpkgLine(view64 ? list64_ : list32_, index)) return false;
    if (SubKey.trimmed().isEmpty() || SubKey.contains(QLatin1Char('\\'))) return false;
    TRegistry reg(KEY_ALL_ACCESS | viewFlag(view64));
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(kUninstallKey, false)) return false;
    return reg.DeleteKey(SubKey) && !reg.KeyExists(SubKey);
}

}  // namespace vx::base
