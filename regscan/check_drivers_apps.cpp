#include "regscan/check_drivers_apps.h"

#include <memory>
#include <vector>

#include "base/check_privileges.h"
#include "base/registry_root_names.h"
#include "regscan/check_desktop_entries.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/check_linux.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;

namespace {

const QString kDrivers32Key = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32");
const QString kServicesKey = QStringLiteral("\\SYSTEM\\CurrentControlSet\\Services");
const QString kApplicationsKey = QStringLiteral("\\Applications");

// A service that runs in a process of its own.
constexpr int kOwnProcess = 16;

// The "TYPE" and "ImagePath" of a service key; false when a value is not of the type it must
// have, which leaves this service alone and goes on with the next.
bool readService(TRegistry& reg, int& type, QString& image) {
    type = 0;
    image.clear();
    try {
        if (reg.ValueExists(QStringLiteral("TYPE"))) type = reg.ReadInteger(QStringLiteral("TYPE"));
        if (type == kOwnProcess && reg.ValueExists(QStringLiteral("ImagePath"))) {
            const TRegDataType kind = reg.GetDataType(QStringLiteral("ImagePath"));
            if (kind != rdString && kind != rdExpandString) return false;
            image = reg.ReadString(QStringLiteral("ImagePath")).trimmed();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Check 17: drivers and services

void CheckDrivers(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catDrivers, 2);
    Session.Display().SetProgressPositions(0, -1);
    if (Session.Terminated()) return;
    const QString driversComplete = CompletePathOf(HKEY_LOCAL_MACHINE, kDrivers32Key);
    const QString servicesComplete = CompletePathOf(HKEY_LOCAL_MACHINE, kServicesKey);
    const bool driversUsed = !Session.IsRegScanIgnored(driversComplete.toUpper(), QString());
    const bool servicesUsed = !Session.IsRegScanIgnored(servicesComplete.toUpper(), QString());
    int64_t total = 0, done = 0;
    if (driversUsed) total += CountRegValues(HKEY_LOCAL_MACHINE, kDrivers32Key, IsWin64());
    if (servicesUsed) total += CountRegSubKeys(HKEY_LOCAL_MACHINE, kServicesKey, IsWin64());
    if (Session.Terminated()) return;

    if (driversUsed) {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(kDrivers32Key, false)) {
            for (const QString& name : reg.GetValueNames()) {
                Session.UpdateScanProgress(++done, total);
                ShowProgressLine(Session, frame.Header, driversComplete + QLatin1Char('\\') + name);
                QString data;
                try {
                    const TRegDataType kind = reg.GetDataType(name);
                    if (kind != rdString && kind != rdExpandString) continue;
                    data = reg.ReadString(name).trimmed();
                } catch (const std::exception&) {
                    continue;
                }
                if (!data.isEmpty() && !FileReferenceExists(data, 2)) {
                    Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, driversComplete, kDrivers32Key, name, data,
                                          dtValue, Session.Texts()["strMissingFile"], Session.Texts()["strHigh"],
                                          frame.Errors, catDrivers, DefaultViewFlag());
                    ShowProgressLine(Session, frame.Header, driversComplete, data, QString(), TotalErrorsText(Session));
                }
                if (Session.Terminated()) return;
            }
        }
    }
    if (Session.Terminated()) return;

    if (servicesUsed) {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (reg.OpenKey(kServicesKey, false)) {
            for (const QString& name : reg.GetKeyNames()) {
                Session.UpdateScanProgress(++done, total);
                ShowProgressLine(Session, frame.Header, servicesComplete + QLatin1Char('\\') + name);
                const std::unique_ptr<TRegistry> service = OpenRegSubKey(reg, name);
                if (!service) continue;
                int type = 0;
                QString image;
                if (readService(*service, type, image) && !image.isEmpty() && !FileReferenceExists(image, 2)) {
                    const QString complete = GetRegKeyPathText(service.get());
                    Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, complete,
                                          kServicesKey + QLatin1Char('\\') + name, QString(), image, dtKey,
                                          Session.Texts()["strMissingFile"], Session.Texts()["strHigh"], frame.Errors,
                                          catDrivers, DefaultViewFlag());
                    ShowProgressLine(Session, frame.Header, complete, image, QString(), TotalErrorsText(Session));
                }
                if (Session.Terminated()) return;
            }
        }
    }

    // The user's units and, elevated, the machine's: what Linux keeps for services.
    CheckLinuxUnits(Session, frame);
}

// ---------------------------------------------------------------------------------------------
// Check 8: applications

void CheckApplications(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catApplications, 1);
    Session.Display().SetProgressPositions(0, -1);
    const QString root = RootKeyToName(HKEY_CLASSES_ROOT);
    if (Session.Terminated() || Session.IsRegScanIgnored(root + kApplicationsKey, QString())) return;
    int64_t total = 0, done = 0;
    {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_CLASSES_ROOT);
        if (!reg.OpenKey(kApplicationsKey, false)) return;
        total += reg.GetKeyNames().size();
    }
    TRegistry reg(KEY_ALL_ACCESS);
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(kApplicationsKey, false)) return;
    const QStringList names = reg.GetKeyNames();
    const QString reason = Session.Texts()["strApplicationsError"];
    const QString severity = Session.Texts()["strMedium"];
    for (const QString& name : names) {
        Session.UpdateScanProgress(++done, total);
        if (Session.IsRegScanIgnored(root + kApplicationsKey + QLatin1Char('\\') + name, QString())) {
            ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
            continue;
        }
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot).toLower() != QLatin1String(".exe")) continue;
        const QString appKey = kApplicationsKey + QLatin1Char('\\') + name;
        {
            TRegistry app(KEY_ALL_ACCESS);
            app.SetRootKey(HKEY_CLASSES_ROOT);
            if (app.OpenKey(appKey, false) && app.ValueExists(QStringLiteral("NoOpenWith"))) continue;
        }
        const QString shellKey = appKey + QStringLiteral("\\shell");
        TRegistry shell(KEY_ALL_ACCESS);
        shell.SetRootKey(HKEY_CLASSES_ROOT);
        // An application without a "shell" key names no verbs to test.
        const bool hasShell = shell.OpenKey(shellKey, false);
        const QStringList verbs = hasShell ? shell.GetKeyNames() : QStringList();
        if (hasShell && verbs.isEmpty()) {
            // Kind A: an application without verbs; the repair takes the whole application key.
            Session.AddScanResult(frame.Caption, HKEY_CLASSES_ROOT, root + shellKey, appKey, QString(), name, dtKey,
                                  reason, severity, frame.Errors, catApplications, DefaultViewFlag());
            ShowProgressLine(Session, frame.Header, root + shellKey, QString(), name, TotalErrorsText(Session));
        }
        for (const QString& verb : verbs) {
            const QString verbKey = appKey + QStringLiteral("\\shell\\") + verb;
            const QString verbPath = root + verbKey;
            TRegistry command(KEY_ALL_ACCESS);
            command.SetRootKey(HKEY_CLASSES_ROOT);
            if (!command.OpenKey(verbKey + QStringLiteral("\\Command"), false)) continue;
            if (Session.IsRegScanIgnored(verbPath, QString())) {
                ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                continue;
            }
            QString cmd;
            try {
                const TRegDataType kind = command.GetDataType(QString());
                if (kind != rdString && kind != rdExpandString) continue;
                cmd = command.ReadString(QString()).trimmed();
            } catch (const std::exception&) {
                continue;
            }
            if (cmd.isEmpty() && command.ValueExists(QStringLiteral("command"))) continue;
            const QString file = ResolveCommandPath(cmd);
            const QString exe = GuessExeFromCommand(cmd);
            ShowProgressLine(Session, frame.Header, verbPath + QStringLiteral("\\Command"), file);
            const bool exempt = startsWithAny(cmd, {"%1", "\"%1", "explorer", "\"explorer", "iexplore", "\"iexplore", "play"});
            if (!exempt && (file.isEmpty() || (!FileReferenceExists(file, 2) && !FileReferenceExists(exe, 2)))) {
                // Kind B: a verb whose program is gone; the repair takes the verb.
                Session.AddScanResult(frame.Caption, HKEY_CLASSES_ROOT, verbPath, verbKey, QString(), cmd, dtKey, reason,
                                      severity, frame.Errors, catApplications, DefaultViewFlag());
                ShowProgressLine(Session, frame.Header, verbPath + QStringLiteral("\\Command"), QString(), cmd,
                                 TotalErrorsText(Session));
            }
            if (Session.Terminated()) return;
            Session.PumpEvents();
        }
        if (Session.Terminated()) return;
        Session.PumpEvents();
    }
}

}  // namespace vx::regscan
