#include "regscan/check_events_startup.h"

#include <memory>
#include <vector>

#include "base/check_privileges.h"
#include "base/registry_root_names.h"
#include "regscan/check_desktop_entries.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/path_probe.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;

const char* const StartupRunKeys[8] = {
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\Setup",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunEx",
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run",
};

namespace {

const QString kAppEventsKey = QStringLiteral("\\AppEvents\\Schemes\\Apps");
const QString kApprovedKey = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved");
const QString kFirewallKey =
    QStringLiteral("\\SYSTEM\\ControlSet001\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules");
const QString kRunKey = QString::fromLatin1(StartupRunKeys[0]);

std::vector<uint32_t> bothViews() {
    std::vector<uint32_t> views{KEY_WOW64_32KEY};
    if (IsWin64()) views.push_back(KEY_WOW64_64KEY);
    return views;
}

// The key's default value when it is a text; false when it is none or its read raises.
bool readDefaultText(TRegistry& reg, QString& text) {
    try {
        if (!reg.ValueExists(QString())) return false;
        const TRegDataType kind = reg.GetDataType(QString());
        if (kind != rdString && kind != rdExpandString) return false;
        text = reg.ReadString(QString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString asciiUpper(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return text;
}

// The user's files of one check, each folder an area of the ignore list.
std::vector<TUserEntry> userEntries(TScanSession& s, const QStringList& folders,
                                    std::vector<TUserEntry> (*read)(const QString&)) {
    std::vector<TUserEntry> entries;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || s.IsRegScanIgnored(folder, QString())) continue;
        for (TUserEntry& entry : read(folder)) entries.push_back(std::move(entry));
    }
    return entries;
}

// Walks the user's files: a file finding for every entry whose program is gone. False on a cancel.
bool checkUserEntries(TScanSession& s, TCategoryCheckFrame& frame, const std::vector<TUserEntry>& entries,
                      int64_t& done, int64_t total, int category, const char* reason, bool autostart) {
    for (const TUserEntry& entry : entries) {
        s.UpdateScanProgress(++done, total);
        ShowProgressLine(s, frame.Header, entry.Entry.File, entry.Entry.Program);
        if (entry.Dead) {
            const QString detail = autostart ? entry.Entry.Name + QStringLiteral(": ") + entry.Entry.Exec : entry.Entry.Program;
            s.AddScanResult(frame.Caption, 0, entry.Entry.File, QString(), QString(), detail, dtFile, s.Texts()[reason],
                            s.Texts()["strHigh"], frame.Errors, category, false);
            ShowProgressLine(s, frame.Header, entry.Entry.File, detail, QString(), TotalErrorsText(s));
        }
        if (s.Terminated()) return false;
        s.PumpEvents();
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Check 12: sound and application events

void CheckSoundEvents(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catSoundAndAppEvents, 0);
    Session.Display().SetProgressPositions(0, -1);
    if (Session.Terminated() || Session.IsRegScanIgnored(CompletePathOf(HKEY_CURRENT_USER, kAppEventsKey), QString()))
        return;
    TSoundThemes themes;
    int64_t total = 0, done = 0;
    const auto CheckSoundEventKey = [&](const QString& EventKey, const QString& Suffix) {
        const QString path = EventKey + QLatin1Char('\\') + Suffix;
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKeyReadOnly(path)) return;
        QString sound;
        if (!readDefaultText(reg, sound)) return;
        const QString complete = CompletePathOf(HKEY_CURRENT_USER, path);
        if (Session.IsRegScanIgnored(complete, QString())) {
            ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
        } else {
            ShowProgressLine(Session, frame.Header, complete, sound);
            if (!sound.isEmpty() && !FileReferenceExists(sound, 2) &&
                !FileReferenceExists(PathProbe().WindowsDir() + QStringLiteral("Media\\") + sound, 2) &&
                !themes.Contains(sound)) {
                Session.AddScanResult(frame.Caption, HKEY_CURRENT_USER, complete, path, QString(), sound, dtKey,
                                      Session.Texts()["strInvalidpath"], Session.Texts()["strLow"], frame.Errors,
                                      catSoundAndAppEvents, DefaultViewFlag());
                ShowProgressLine(Session, frame.Header, complete, sound, QString(), TotalErrorsText(Session));
            }
        }
        if (!Session.Terminated()) Session.PumpEvents();
    };
    for (int pass = 0; pass < 2; ++pass) {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(kAppEventsKey, false) || !reg.HasSubKeys()) return;
        const QStringList applications = reg.GetKeyNames();
        if (pass == 0) {
            total += applications.size();
            continue;
        }
        for (const QString& application : applications) {
            Session.UpdateScanProgress(++done, total);
            const QString appKey = kAppEventsKey + QLatin1Char('\\') + application;
            TRegistry app(KEY_READ);
            app.SetRootKey(HKEY_CURRENT_USER);
            if (!app.OpenKeyReadOnly(appKey)) continue;
            for (const QString& event : app.GetKeyNames()) {
                const QString eventKey = appKey + QLatin1Char('\\') + event;
                CheckSoundEventKey(eventKey, QStringLiteral(".Current"));
                CheckSoundEventKey(eventKey, QStringLiteral(".Default"));
            }
            if (Session.Terminated()) return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Check 11: shell extensions and the user's file-manager actions

void CheckShellExtensions(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catShellExtensions, 2);
    Session.Display().SetProgressPositions(0, -1);
    if (Session.Terminated()) return;
    const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kApprovedKey);
    const bool storeUsed = !Session.IsRegScanIgnored(complete, QString());
    const std::vector<TUserEntry> actions = userEntries(Session, FileManagerActionFolders(), ReadFileManagerActions);
    int64_t done = 0;
    int64_t total = int64_t(actions.size());
    if (storeUsed)
        total += CountRegValues(HKEY_LOCAL_MACHINE, kApprovedKey, false) +
                 CountRegValues(HKEY_LOCAL_MACHINE, kApprovedKey, true);
    for (uint32_t view : storeUsed ? bothViews() : std::vector<uint32_t>{}) {
        TRegistry reg(KEY_ALL_ACCESS | view);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(kApprovedKey, false)) continue;
        for (const QString& name : reg.GetValueNames()) {
            Session.UpdateScanProgress(++done, total);
            TRegistry server(KEY_ALL_ACCESS | view);
            server.SetRootKey(HKEY_CLASSES_ROOT);
            if (!server.OpenKey(QStringLiteral("\\CLSID\\") + name + QStringLiteral("\\InprocServer32"), false)) continue;
            QString library;
            if (!readDefaultText(server, library)) continue;
            if (Session.IsRegScanIgnored(complete, name)) {
                ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                continue;
            }
            ShowProgressLine(Session, frame.Header, complete, library);
            if (!library.isEmpty() && !FileReferenceExists(library, 2) &&
                !FolderReferenceExists(ExpandLowerPath(library), 2)) {
                Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, complete, kApprovedKey, name, library, dtValue,
                                      Session.Texts()["strInvalidkey"], Session.Texts()["strHigh"], frame.Errors,
                                      catShellExtensions, view == KEY_WOW64_64KEY);
                ShowProgressLine(Session, frame.Header, complete, library, QString(), TotalErrorsText(Session));
            }
            if (Session.Terminated()) return;
            Session.PumpEvents();
        }
    }
    checkUserEntries(Session, frame, actions, done, total, catShellExtensions, "strInvalidkey", false);
}

// ---------------------------------------------------------------------------------------------
// Check 13: startup programs and the user's autostart entries

void CheckStartupPrograms(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catStartupPrograms, 2);
    if (Session.Terminated()) return;
    // With the machine's Run key ignored, the user's Run key is checked on its own rules (empty
    // data counts, the program must be found); every other key is walked all the same.
    const bool userRunAlone = Session.IsRegScanIgnored(CompletePathOf(HKEY_LOCAL_MACHINE, kRunKey), QString());
    const QString autostartFolder = UserAutostartFolder();
    const std::vector<TUserEntry> autostart =
        userEntries(Session, {autostartFolder}, ReadAutostartEntries);
    int64_t total = int64_t(autostart.size()), done = 0;

    const auto CheckStartupKey = [&](TRegistry& Registry, HKEY Root, bool CountOnly, bool View2) {
        if (View2 && !IsWin64()) return;
        if (CountOnly) {
            total += CountOpenKeyValues(&Registry);
            return;
        }
        const QString keyPath = GetRegKeyPathText(&Registry);
        const QString reason = Session.Texts()[Root == HKEY_CURRENT_USER ? "strInvalidAutostartUser" : "strInvalidAutostartGlobal"];
        for (const QString& name : Registry.GetValueNames()) {
            if (Session.Terminated()) return;
            // A value whose handling raises (a text read of a value that is none) is passed over.
            try {
                Session.UpdateScanProgress(++done, total);
                if (Session.IsRegScanIgnored(keyPath, name)) {
                    ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                    continue;
                }
                ShowProgressLine(Session, frame.Header);
                const QString data = Registry.ValueExists(name) ? Registry.ReadString(name).trimmed() : QString();
                if (data.isEmpty() || FileReferenceExists(data, 2)) continue;
                Session.AddScanResult(frame.Caption, Root, keyPath, Registry.CurrentPath(), name,
                                      name + QStringLiteral(": ") + data, dtValue, reason, Session.Texts()["strHigh"],
                                      frame.Errors, catStartupPrograms, View2);
                ShowProgressLine(Session, frame.Header, keyPath, QString(), name, TotalErrorsText(Session));
            } catch (const std::exception&) {
            }
        }
    };
    const int views = IsWin64() ? 2 : 1;
    for (int pass = 0; pass < 2; ++pass)
        for (int view = 1; view <= views; ++view)
            for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
                for (const char* key : StartupRunKeys) {
                    const QString path = QString::fromLatin1(key);
                    if (Session.IsRegScanIgnored(CompletePathOf(root, path), QString())) continue;
                    if (userRunAlone && root == HKEY_CURRENT_USER && path == kRunKey) continue;
                    TRegistry reg(KEY_ALL_ACCESS | (view == 2 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY));
                    reg.SetRootKey(root);
                    if (reg.OpenKey(path, false)) CheckStartupKey(reg, root, pass == 0, view == 2);
                }

    const QString userRun = CompletePathOf(HKEY_CURRENT_USER, kRunKey);
    if (userRunAlone && !Session.Terminated() && !Session.IsRegScanIgnored(userRun, QString())) {
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(kRunKey, false)) {
            for (const QString& name : reg.GetValueNames()) {
                if (Session.Terminated()) break;
                QString data;
                try {
                    data = reg.ReadString(name);
                } catch (const std::exception&) {
                    data.clear();
                }
                if (Session.IsRegScanIgnored(userRun, name)) {
                    ShowProgressLine(Session, frame.Header, Session.Texts()["strIgnored"]);
                    continue;
                }
                ShowProgressLine(Session, frame.Header, userRun, data);
                if (!name.isEmpty() && (data.isEmpty() || !FileExistsEx(ResolveCommandPath(data), false) ||
                                        !FileExistsEx(ResolveCommandPath(data), true))) {
                    Session.AddScanResult(frame.Caption, HKEY_CURRENT_USER, userRun, kRunKey, name,
                                          name + QStringLiteral(": ") + data, dtValue,
                                          Session.Texts()["strInvalidAutostartUser"], Session.Texts()["strHigh"],
                                          frame.Errors, catStartupPrograms, DefaultViewFlag());
                    ShowProgressLine(Session, frame.Header, userRun, QString(), name, TotalErrorsText(Session));
                }
                Session.PumpEvents();
            }
        }
    }
    if (Session.Terminated()) return;
    checkUserEntries(Session, frame, autostart, done, total, catStartupPrograms, "strInvalidAutostartUser", true);
}

// ---------------------------------------------------------------------------------------------
// Check 15: firewall rules

void CheckFirewallRules(TScanSession& Session) {
    TCategoryCheckFrame frame(Session, catWindowsFirewall, 2);
    Session.Display().SetProgressPositions(0, -1);
    const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kFirewallKey);
    if (Session.Terminated() || Session.IsRegScanIgnored(complete, QString())) return;
    const int64_t total = CountRegValues(HKEY_LOCAL_MACHINE, kFirewallKey, false);
    if (total == 0) return;
    TRegistry reg(KEY_ALL_ACCESS | (IsWin64() ? KEY_WOW64_64KEY : KEY_WOW64_32KEY));
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(kFirewallKey, false)) return;
    int64_t done = 0;
    for (const QString& name : reg.GetValueNames()) {
        Session.UpdateScanProgress(++done, total);
        ShowProgressLine(Session, frame.Header, complete, name);
        QString rule;
        try {
            if (reg.GetDataType(name) != rdString) continue;
            rule = reg.ReadString(name);
        } catch (const std::exception&) {
            continue;
        }
        const int at = rule.indexOf(QLatin1String("|App="));
        QString app = at < 0 ? QString() : rule.mid(at + 5);
        if (const int bar = app.indexOf(QLatin1Char('|')); bar >= 0) app.truncate(bar);
        app = asciiUpper(app);
        if (app.isEmpty() || app == QLatin1String("SYSTEM") || app.contains(QLatin1String("\\SYSTEM32\\"))) continue;
        app = ResolveCommandPath(app);
        // A program on a drive that is not there is not reported.
        if (!PathProbe().DirectoryExists(app.left(3)) || FileReferenceExists(app, 2)) continue;
        Session.AddScanResult(frame.Caption, HKEY_LOCAL_MACHINE, complete, kFirewallKey, name, app, dtValue,
                              Session.Texts()["strInvalidFirewallEntry"], Session.Texts()["strHigh"], frame.Errors,
                              catWindowsFirewall, IsWin64());
        ShowProgressLine(Session, frame.Header, complete, rule, QString(), TotalErrorsText(Session));
    }
}

}  // namespace vx::regscan
