#include "regscan/check_app_paths.h"

#include <vector>

#include "base/check_privileges.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/check_linux.h"
#include "regscan/scan_paths.h"

namespace vx::regscan {

using namespace vx::base;

namespace {

const QString kAppPathsKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");
const QString kSoftwareKey = QStringLiteral("\\Software");

// The check ends (step 5) when a part answers false.
class TApplicationPathsRun {
public:
    TApplicationPathsRun(TScanSession& s, TCategoryCheckFrame& frame) : s_(s), frame_(frame) {}

    bool PartA(int pass) {
        const QString complete = CompletePathOf(HKEY_LOCAL_MACHINE, kAppPathsKey);
        if (s_.IsRegScanIgnored(complete, QString())) return true;
        TRegistry reg(KEY_ALL_ACCESS);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKey(kAppPathsKey, false)) return true;
        const QStringList names = reg.GetKeyNames();
        if (pass == 0) {
            total_ += names.size();
            return true;
        }
        for (const QString& name : names) {
            const QString subPath = kAppPathsKey + QLatin1Char('\\') + name;
            const QString subComplete = complete + QLatin1Char('\\') + name;
            if (!counted(subComplete)) continue;
            if (!reg.OpenKey(subPath, false)) continue;
            QString program;
            if (!readProgram(reg, program)) continue;
            ShowProgressLine(s_, frame_.Header, subComplete, program);
            bool missing = !program.isEmpty() && !FileReferenceExists(program, 2) &&
                           !FileReferenceExists(ResolveCommandPath(program), 2);
            if (missing && reg.ValueExists(QStringLiteral("Path"))) {
                QString folders;
                try {
                    folders = reg.ReadString(QStringLiteral("Path"));
                } catch (const std::exception&) {
                    continue;
                }
                // Found along the entry's own folders: the program is there, and the entry is
                // left without a cancel test.
                if (!folders.isEmpty() && (FileInSearchPath(program, folders) || FileInSearchPath(name, folders)))
                    continue;
                if (const int cut = folders.indexOf(QLatin1String("\\\\")); cut >= 0) folders.truncate(cut);
                if (!folders.endsWith(QLatin1Char('\\'))) folders += QLatin1Char('\\');
                missing = !FileReferenceExists(ResolveCommandPath(folders + program), 2);
            }
            if (missing) {
                const int before = frame_.Errors;
                s_.AddScanResult(frame_.Caption, HKEY_LOCAL_MACHINE, subComplete, subPath, QString(), program, dtKey,
                                 s_.Texts()["strInvalidLinkToMissingFile"], s_.Texts()["strHigh"], frame_.Errors,
                                 catApplicationPath, DefaultViewFlag());
                // The summary shows high only when an application path was reported.
                if (frame_.Errors > before) frame_.Severity = 2;
                ShowProgressLine(s_, frame_.Header, subComplete, program, QString(), TotalErrorsText(s_));
            }
            if (s_.Terminated()) return false;
        }
        return true;
    }

    // Part B (the user's Software key, no view) and Part C (the machine's, both views).
    bool EmptyKeys(int pass, HKEY root) {
        const QString complete = CompletePathOf(root, kSoftwareKey);
        if (s_.IsRegScanIgnored(complete, QString())) return true;
        std::vector<uint32_t> views{0};
        if (root == HKEY_LOCAL_MACHINE) {
            views = {KEY_WOW64_32KEY};
            if (IsWin64()) views.push_back(KEY_WOW64_64KEY);
        }
        const QString reason = s_.Texts()[root == HKEY_CURRENT_USER ? "strEmptySoftwareKeyUser" : "strEmptySoftwareKeyGlobal"];
        for (uint32_t view : views) {
            TRegistry reg(KEY_ALL_ACCESS | view);
            reg.SetRootKey(root);
            if (!reg.OpenKey(kSoftwareKey, false)) continue;
            const QStringList names = reg.GetKeyNames();
            if (pass == 0) {
                total_ += names.size();
                continue;
            }
            const bool flag = view == 0 ? DefaultViewFlag() : view == KEY_WOW64_64KEY;
            for (const QString& name : names) {
                const QString subPath = kSoftwareKey + QLatin1Char('\\') + name;
                const QString subComplete = complete + QLatin1Char('\\') + name;
                if (!counted(subComplete)) continue;
                if (!reg.OpenKey(subPath, false)) continue;
                ShowProgressLine(s_, frame_.Header, subComplete, name);
                if (isEmptyKey(reg)) {
                    s_.AddScanResult(frame_.Caption, root, subComplete, subPath, QString(), name, dtKey, reason,
                                     s_.Texts()["strMedium"], frame_.Errors, catApplicationPath, flag);
                    ShowProgressLine(s_, frame_.Header, subComplete, name, QString(), TotalErrorsText(s_));
                }
                if (s_.Terminated()) return false;
                s_.PumpEvents();
            }
        }
        return true;
    }

private:
    // Count and progress of one subkey, then its ignore test; false when it is ignored.
    bool counted(const QString& complete) {
        s_.UpdateScanProgress(++done_, total_);
        if (!s_.IsRegScanIgnored(complete, QString())) return true;
        ShowProgressLine(s_, frame_.Header, s_.Texts()["strIgnored"]);
        return false;
    }

    // The entry's program; false when the entry is left untested. A value of an unexpected type
    // leaves only this entry.
    static bool readProgram(TRegistry& reg, QString& program) {
        try {
            if (reg.ValueExists(QStringLiteral("BlockOnTSNonInstallMode")) &&
                reg.ReadInteger(QStringLiteral("BlockOnTSNonInstallMode")) == 1)
                return false;
            if (reg.ValueExists(QStringLiteral("CmNative"))) return false;
            if (!reg.ValueExists(QString())) return false;
            const TRegDataType kind = reg.GetDataType(QString());
            if (kind != rdString && kind != rdExpandString) return false;
            program = reg.ReadString(QString());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    static bool isEmptyKey(TRegistry& reg) {
        QString defaultText;
        try {
            const TRegDataType kind = reg.GetDataType(QString());
            if (kind == rdString || kind == rdExpandString) defaultText = reg.ReadString(QString());
        } catch (const std::exception&) {
            defaultText.clear();
        }
        return defaultText.isEmpty() && !reg.HasSubKeys() && reg.GetDataSize(QString()) < 1 &&
               reg.GetValueNames().isEmpty();
    }

    TScanSession& s_;
    TCategoryCheckFrame& frame_;
    int64_t total_ = 0;
    int64_t done_ = 0;
};

}  // namespace

namespace {

void applicationPathStore(TScanSession& Session, TCategoryCheckFrame& frame) {
    if (Session.Terminated()) return;
    Session.Display().SetProgressPositions(0, -1);
    TApplicationPathsRun run(Session, frame);
    for (int pass = 0; pass < 2; ++pass) {
        if (!run.PartA(pass) || Session.Terminated()) return;
        if (!run.EmptyKeys(pass, HKEY_CURRENT_USER) || Session.Terminated()) return;
        if (!run.EmptyKeys(pass, HKEY_LOCAL_MACHINE)) return;
    }
}

}  // namespace

void CheckApplicationPaths(TScanSession& Session) {
    // Medium until an application path is reported.
    RunCheckParts(Session, catApplicationPath, 1, applicationPathStore, CheckLinuxProgramLinks);
}

}  // namespace vx::regscan
