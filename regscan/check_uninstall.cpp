#include "regscan/check_uninstall.h"

#include <memory>

#include "base/check_privileges.h"
#include "base/registry_root_names.h"
#include "base/uninstaller.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/check_linux.h"
#include "regscan/check_fonts_classes.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;

namespace {

const QString kUninstallKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
const QString kFoldersKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders");
const QString kArpCacheKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Management\\ArpCache");
const QString kDotNet = QStringLiteral("windows\\Microsoft.net\\");

bool belowDotNet(const QString& text) { return text.contains(kDotNet, Qt::CaseInsensitive); }

// The parts answer false when the check ends (a cancel).
class TUninstallRun {
public:
    TUninstallRun(TScanSession& s, TCategoryCheckFrame& frame) : s_(s), frame_(frame) {}

    int64_t total = 0;

    bool PartU() {
        TUninstaller uninstaller;
        uninstaller.RefreshList();
        total += uninstaller.Count32 + uninstaller.Count64;
        for (bool view64 : {false, true}) {
            if (view64 && !IsWin64()) break;
            const int count = view64 ? uninstaller.Count64 : uninstaller.Count32;
            for (int i = 0; i < count; ++i) {
                s_.UpdateScanProgress(++done_, total);
                if (s_.Terminated()) return false;
                const QString name = view64 ? uninstaller.GetSubKey64(i) : uninstaller.GetSubKey32(i);
                if (!view64 && name.startsWith(QLatin1Char('{'))) continue;
                const TApplication app =
                    view64 ? uninstaller.GetApplication64(name) : uninstaller.GetApplication32(name);
                if (app.SystemComponent || app.WindowsInstaller || belowDotNet(app.UninstallString)) continue;
                const QString subPath = kUninstallKey + QLatin1Char('\\') + name;
                const QString complete = RootKeyToName(HKEY_LOCAL_MACHINE) + subPath;
                if (s_.IsRegScanIgnored(complete, QString())) {
                    ShowProgressLine(s_, frame_.Header, s_.Texts()["strIgnored"]);
                    continue;
                }
                ShowProgressLine(s_, frame_.Header, complete, app.UninstallString);
                if (app.UninstallString.isEmpty() || FileReferenceExists(ResolveCommandPath(app.UninstallString), 2) ||
                    FileReferenceExists(app.UninstallString, 2))
                    continue;
                s_.AddScanResult(frame_.Caption, HKEY_LOCAL_MACHINE, complete, subPath,
                                 QStringLiteral("UninstallString"), app.UninstallString, dtKey,
                                 s_.Texts()["strInvalidUninstaller"], s_.Texts()["strMedium"], frame_.Errors,
                                 catUninstall, view64);
                ShowProgressLine(s_, frame_.Header, complete, app.UninstallString, QString(), TotalErrorsText(s_));
            }
        }
        return true;
    }

    bool PartF() {
        const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kFoldersKey);
        if (s_.IsRegScanIgnored(complete, QString())) return true;
        TRegistry reg(KEY_ALL_ACCESS | areaView());
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(kFoldersKey, false)) return true;
        for (const QString& name : reg.GetValueNames()) {
            s_.UpdateScanProgress(++done_, total);
            const QString folder = ExpandLowerPath(name);
            ShowProgressLine(s_, frame_.Header, complete, name);
            if (belowDotNet(folder)) continue;
            if (!FolderReferenceExists(folder, 2)) {
                s_.AddScanResult(frame_.Caption, HKEY_LOCAL_MACHINE, complete, kFoldersKey, name, name, dtValue,
                                 s_.Texts()["strInvalidpathToUninstaller"], s_.Texts()["strMedium"], frame_.Errors,
                                 catUninstall, IsWin64());
                ShowProgressLine(s_, frame_.Header, complete, QString(), name, TotalErrorsText(s_));
            }
            s_.PumpEvents();
            if (s_.Terminated()) return false;
        }
        return true;
    }

    bool PartA() {
        const QString areaComplete = CompletePathOf(HKEY_LOCAL_MACHINE, kArpCacheKey);
        if (s_.IsRegScanIgnored(areaComplete, QString())) return true;
        TRegistry reg(KEY_ALL_ACCESS | areaView());
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(kArpCacheKey, false)) return true;
        const QStringList names = reg.GetKeyNames();
        for (const QString& name : names) {
            s_.UpdateScanProgress(++done_, total);
            reg.CloseKey();
            const QString subPath = kArpCacheKey + QLatin1Char('\\') + name;
            const QString complete = areaComplete + QLatin1Char('\\') + name;
            if (s_.IsRegScanIgnored(complete, QString())) {
                ShowProgressLine(s_, frame_.Header, s_.Texts()["strIgnored"]);
                continue;
            }
            if (!reg.OpenKey(subPath, false)) continue;
            // A value that is not raw bytes is no record: the entry is left.
            QByteArray data;
            bool present = false;
            try {
                present = reg.ValueExists(QStringLiteral("SlowInfoCache"));
                if (present) data = reg.ReadBinaryData(QStringLiteral("SlowInfoCache"));
            } catch (const std::exception&) {
                continue;
            }
            TSlowInfoCache record;
            if (!ReadSlowInfoCache(data, present, record)) continue;
            QString detail, reason;
            if (record.NameFlag != 0) {
                const QString program = ResolveCommandPath(record.ProgramPath);
                ShowProgressLine(s_, frame_.Header, complete, program);
                if (belowDotNet(program)) continue;
                if (!FileReferenceExists(program, 2)) {
                    detail = program;
                    reason = s_.Texts()["strInvalidARPCacheMissingFile"];
                }
            } else if (!IsValidGUID(name)) {
                detail = name;
                reason = s_.Texts()["strInvalidARPCache"];
            }
            if (!reason.isEmpty()) {
                s_.AddScanResult(frame_.Caption, HKEY_LOCAL_MACHINE, complete, subPath, QString(), detail, dtKey, reason,
                                 s_.Texts()["strMedium"], frame_.Errors, catUninstall, IsWin64());
                ShowProgressLine(s_, frame_.Header, complete, QString(), detail, TotalErrorsText(s_));
            }
            s_.PumpEvents();
            if (s_.Terminated()) return false;
        }
        return true;
    }

private:
    // The folder list and the cache are read in the system's own view.
    static uint32_t areaView() { return IsWin64() ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

    TScanSession& s_;
    TCategoryCheckFrame& frame_;
    int64_t done_ = 0;
};

}  // namespace

bool ReadSlowInfoCache(const QByteArray& Data, bool Present, TSlowInfoCache& Record) {
    Record = TSlowInfoCache();
    if (!Present || Data.size() < TSlowInfoCache::Size) return true;
    if (Data.size() > TSlowInfoCache::Size) return false;
    const auto byte = [&](int at) { return uint32_t(uint8_t(Data[at])); };
    Record.NameFlag = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    for (int at = 28; at + 1 < TSlowInfoCache::Size; at += 2) {
        const char16_t unit = char16_t(byte(at) | byte(at + 1) << 8);
        if (unit == 0) break;
        Record.ProgramPath += QChar(unit);
    }
    return true;
}

namespace {

void uninstallStore(TScanSession& Session, TCategoryCheckFrame& frame) {
    Session.Display().SetProgressPositions(0, -1);
    TUninstallRun run(Session, frame);
    run.total = CountRegValues(HKEY_LOCAL_MACHINE, kFoldersKey, false) +
                CountRegSubKeys(HKEY_LOCAL_MACHINE, kArpCacheKey, false) +
                CountRegValues(HKEY_LOCAL_MACHINE, kFoldersKey, true) +
                CountRegSubKeys(HKEY_LOCAL_MACHINE, kArpCacheKey, true);
    if (Session.Terminated()) return;
    if (!Session.IsRegScanIgnored(CompletePathOf(HKEY_LOCAL_MACHINE, kUninstallKey), QString()) && !run.PartU())
        return;
    if (Session.Terminated() || !run.PartF()) return;
    if (Session.Terminated()) return;
    run.PartA();
}

}  // namespace

void CheckUninstallEntries(TScanSession& Session) {
    RunCheckParts(Session, catUninstall, 1, uninstallStore, CheckLinuxLeftovers);
}

}  // namespace vx::regscan
