#include "regscan/check_linux.h"

#include <QFileInfo>

#include "regscan/check_extensions_shares.h"
#include "regscan/linux_places.h"

namespace vx::regscan {

bool ReportLinuxEntries(TScanSession& Session, TCategoryCheckFrame& Frame, const std::vector<TLinuxEntry>& Entries,
                        const char* Reason, const char* Severity) {
    const int64_t total = int64_t(Entries.size());
    int64_t done = 0;
    Session.Display().SetProgressPositions(0, -1);
    for (const TLinuxEntry& entry : Entries) {
        if (Session.Terminated()) return false;
        Session.UpdateScanProgress(++done, total);
        if (Session.IsRegScanIgnored(QFileInfo(entry.File).path(), QString())) {
            ShowProgressLine(Session, Frame.Header, Session.Texts()["strIgnored"]);
            continue;
        }
        ShowProgressLine(Session, Frame.Header, entry.File, entry.Target);
        if (entry.Dead) {
            const QString detail =
                entry.Line > 0 ? QStringLiteral("%1 (Zeile %2)").arg(entry.Target).arg(entry.Line) : entry.Target;
            Session.AddScanResult(Frame.Caption, 0, entry.File, entry.Section, entry.Key, detail,
                                  entry.Key.isEmpty() ? dtFile : dtValue, Session.Texts()[Reason],
                                  Session.Texts()[Severity], Frame.Errors, Frame.Category(), false);
            ShowProgressLine(Session, Frame.Header, entry.File, detail, QString(), TotalErrorsText(Session));
        }
        Session.PumpEvents();
    }
    return !Session.Terminated();
}

void RunCheckParts(TScanSession& Session, int Category, int Severity, TCheckPart Store, TCheckPart Linux) {
    TCategoryCheckFrame frame(Session, Category, Severity);
    Store(Session, frame);
    Linux(Session, frame);
}

namespace {

TPump pumpOf(TScanSession& Session) {
    return [&Session] { Session.PumpEvents(); };
}

}  // namespace

void CheckLinuxServiceFiles(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    ReportLinuxEntries(Session, Frame, DbusServiceEntries(SystemScope()), "strMissingFile", "strHigh");
}

void CheckLinuxNativeMessaging(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    ReportLinuxEntries(Session, Frame, NativeMessagingEntries(SystemScope()), "strMissingFile", "strHigh");
}

void CheckLinuxUnits(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    std::vector<TLinuxEntry> programs, links;
    for (TLinuxEntry& entry : SystemdUnitEntries(SystemScope()))
        (entry.Line > 0 ? programs : links).push_back(std::move(entry));
    if (ReportLinuxEntries(Session, Frame, programs, "strMissingFile", "strHigh"))
        ReportLinuxEntries(Session, Frame, links, "strInvalidLinkToMissingFile", "strHigh");
}

void CheckLinuxProgramLinks(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    const TDpkgExcludes excludes;
    const int before = Frame.Errors;
    ReportLinuxEntries(Session, Frame, ProgramLinkEntries(SystemScope(), excludes, pumpOf(Session)),
                       "strInvalidLinkToMissingFile", "strHigh");
    if (Frame.Errors > before) Frame.Severity = 2;
}

void CheckLinuxLibraries(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    if (SystemScope()) {
        TPackageFiles packages(MachinePackageInfoFolder());
        if (!ReportLinuxEntries(Session, Frame, LdConfigEntries(packages), "strFolderNotExist", "strHigh")) return;
    }
    const TDpkgExcludes excludes;
    ReportLinuxEntries(Session, Frame, LibraryLinkEntries(SystemScope(), excludes, pumpOf(Session)),
                       "strInvalidLinkToMissingFile", "strHigh");
}

void CheckLinuxLeftovers(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    if (ReportLinuxEntries(Session, Frame, DpkgLeftoverEntries(SystemScope()), "strPackageSettingsLeft", "strMedium"))
        ReportLinuxEntries(Session, Frame, FlatpakDataEntries(), "strAppDataLeft", "strMedium");
}

void CheckLinuxHelpLinks(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    const TDpkgExcludes excludes;
    ReportLinuxEntries(Session, Frame, HelpLinkEntries(SystemScope(), excludes, pumpOf(Session)), "strInvalidHelpLink",
                       "strLow");
}

void CheckLinuxFontFolders(TScanSession& Session, TCategoryCheckFrame& Frame) {
    if (Session.Terminated()) return;
    TPackageFiles packages(MachinePackageInfoFolder());
    ReportLinuxEntries(Session, Frame, FontconfigDirEntries(SystemScope(), packages), "strFolderNotExist", "strLow");
}

}  // namespace vx::regscan
