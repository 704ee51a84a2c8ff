#include "regscan/scan_session.h"

#include <cmath>

#include "base/check_privileges.h"
#include "base/registry_root_names.h"
#include "regscan/scan_config.h"
// The checks, by category.
#include "regscan/check_app_paths.h"
#include "regscan/check_extensions_shares.h"
#include "regscan/check_fonts_classes.h"
#include "regscan/check_recent_lists.h"
#include "regscan/check_shortcuts.h"
#include "regscan/check_drivers_apps.h"
#include "regscan/check_events_startup.h"
#include "regscan/check_uninstall.h"

namespace vx::regscan {

using vx::base::HKEY;

TCheckTable LandedChecks() {
    TCheckTable checks{};
    // File extensions, help files, shared libraries and folders, application paths, fonts,
    // class registrations, browser helper objects.
    checks[catFileExtensions] = CheckFileExtensions;
    checks[catHelpAndResources] = CheckHelpFiles;
    checks[catSharedDLLs] = CheckSharedDLLs;
    checks[catSharedFolder] = CheckSharedFolders;
    checks[catApplicationPath] = CheckApplicationPaths;
    checks[catWindowsFonts] = CheckFonts;
    checks[catCOMActiveX] = CheckCOMActiveX;
    checks[catBrowserHelper] = CheckBrowserHelperObjects;
    // Program shortcuts, obsolete start-menu entries, most-recently-used lists.
    checks[catProgramShortcuts] = CheckProgramShortcuts;
    checks[catObsoleteStartMenu] = [](TScanSession& Session) { CheckObsoleteStartMenu(Session); };
    checks[catMostRecentlyUsed] = [](TScanSession& Session) { CheckMostRecentlyUsed(Session); };
    // Uninstall entries, sound events, shell extensions, startup programs, firewall rules,
    // drivers and applications.
    checks[catUninstall] = CheckUninstallEntries;
    checks[catSoundAndAppEvents] = CheckSoundEvents;
    checks[catShellExtensions] = CheckShellExtensions;
    checks[catStartupPrograms] = CheckStartupPrograms;
    checks[catWindowsFirewall] = CheckFirewallRules;
    checks[catDrivers] = CheckDrivers;
    checks[catApplications] = CheckApplications;
    return checks;
}

TScanSession::TScanSession(const TScanTexts& Texts, IScanDisplay& Display, std::atomic<bool>& Terminated)
    : texts_(Texts), display_(Display), terminated_(Terminated) {
    KeyProtected = [](HKEY Root, const QString& SubPath, bool Use64BitView) {
        return vx::base::IsRegKeyProtected(Root, SubPath, Use64BitView, vx::base::KEY_ALL_ACCESS);
    };
    gridScanResult.SetHeaders({Texts["lvScanResultColumn0"], Texts["lvScanResultColumn1"],
                               Texts["lvScanResultColumn2"], Texts["lvScanResultColumn3"]});
    gridSummary.SetHeaders({Texts["gridSummary0"], Texts["gridSummary1"], Texts["gridSummary2"]});
}

void TScanSession::SetOverallErrors(int Value) {
    FOverallErrors = Value;
    display_.OverallErrorsChanged(Value);
}

void TScanSession::ClearSessionCounters(bool Repair) {
    int64_t* counters = Repair ? FSessionRepairCounterArray : FSessionErrorCounterArray;
    for (int i = 0; i < 3; ++i) counters[i] = 0;
}

bool TScanSession::IsRegScanIgnored(const QString& KeyPath, const QString& ValueName) const {
    return vx::regscan::IsRegScanIgnored(FIgnoreList, KeyPath, ValueName);
}

void TScanSession::AddScanResult(const QString& Caption, HKEY RootKey, const QString& CompletePath,
                                 const QString& SubPath, const QString& ValueName,
                                 const QString& Detail, TDeleteType DeleteWhat,
                                 const QString& Reason, const QString& Severity,
                                 int& CategoryErrors, int SymbolIndex, bool Use64BitView) {
    // These two categories only walk the store: what they find there is never a finding. What
    // Linux keeps for them (service files, units) is.
    if ((SymbolIndex == catCOMActiveX || SymbolIndex == catDrivers) && RootKey != 0) return;
    if (IsRegScanIgnored(CompletePath, ValueName)) return;
    // A file, or an entry of a user's file (root 0), has no key to protect.
    if (DeleteWhat != dtFile && RootKey != 0 && KeyProtected && KeyProtected(RootKey, SubPath, Use64BitView))
        return;
    ++CategoryErrors;
    SetOverallErrors(FOverallErrors + 1);
    const int row = gridScanResult.GetFreeGridRow(0);
    gridScanResult.SetCell(0, row, FormatText(QStringLiteral("<img src=\"idx:%s\"><b>%s</b>"),
                                              {QString::number(SymbolIndex), Caption}));
    gridScanResult.SetCheckBox(row, true, true);
    gridScanResult.SetCell(2, row, Detail);
    gridScanResult.SetCell(1, row, Reason);
    int priority = 0;
    if (Severity == texts_["strHigh"])
        priority = 2;
    else if (Severity == texts_["strMedium"])
        priority = 1;
    ++FSessionErrorCounterArray[priority];
    gridScanResult.SetCell(3, row, FormatText(QStringLiteral("<b>%s </b> <img src=\"idx:%s\"> "),
                                              {Severity, QString::number(SeverityImageBase + priority)}));
    auto item = std::make_unique<TScannedItemData>();
    item->hHKEY = RootKey;
    item->sHKEY = RootKey ? vx::base::RootKeyToName(RootKey) : QString();
    item->b64BITRegistryAccess = Use64BitView;
    item->sCompletePath = CompletePath;
    item->sSubPath = SubPath;
    // A key path begins with "\"; the section of a user's file (root 0) is kept as it is named.
    if (RootKey != 0 && !SubPath.isEmpty() && !SubPath.startsWith(QLatin1Char('\\')))
        item->sSubPath.prepend(QLatin1Char('\\'));
    item->sValueName = ValueName;
    item->DeleteWhat = DeleteWhat;
    item->SymbolIndex = SymbolIndex;
    item->Priority = priority;
    gridScanResult.SetItem(row, std::move(item));
}

int TScanSession::AddSummaryHeaderRow(const QString& Text, int CategoryIndex) {
    const int row = gridSummary.GetFreeGridRow(0);
    gridSummary.SetCell(0, row, FormatText(QStringLiteral("<b></b><img src=\"IDX:%s\" >"),
                                           {QString::number(CategoryIndex)}));
    gridSummary.SetCell(1, row, FormatText(QStringLiteral("<b>%s</b>"), {Text}));
    gridSummary.SetCell(2, row, FormatText(QStringLiteral("<b></b><img src=\"IDX:%s\" >"),
                                           {QString::number(ImageInProgress)}));
    return row;
}

int TScanSession::SetSummaryRow(const QString& Text, int CategoryIndex, int Row, int Severity, int ErrorCount) {
    if (Row > gridSummary.RowCount() || Row < 1) return -1;
    QString word;
    switch (Severity) {
    case 0: word = texts_["strLow"]; break;
    case 1: word = texts_["strMedium"]; break;
    case 2: word = texts_["strHigh"]; break;
    case 4: word = texts_["strNotAvailable"]; break;
    case 5: word = texts_["strNotApplicable"]; break;
    default: word = QStringLiteral("OK"); Severity = 3; break;
    }
    const int eq = Text.indexOf(QLatin1Char('='));
    const QString name = (eq < 0 ? Text : Text.left(eq)).trimmed();
    const QString count = eq < 0 ? QString() : Text.mid(eq + 1).trimmed();
    gridSummary.SetCell(0, Row, FormatText(QStringLiteral("<b></b><img src=\"IDX:%s\" ><b>"),
                                           {QString::number(CategoryIndex)}) + name + QStringLiteral("</b>"));
    gridSummary.SetObject(0, Row, CategoryIndex == 0 ? 99 : CategoryIndex);
    const char* colour = Severity >= 4 ? "#808080" : ErrorCount != 0 ? "#af312e" : "#007700";
    gridSummary.SetCell(1, Row, FormatText(QStringLiteral("<br><p align=\"center\"><b><Font color=\"%s\">%s</Font></b></p>"),
                                           {QLatin1String(colour), count}));
    gridSummary.SetObject(1, Row, ErrorCount);
    gridSummary.SetCell(2, Row, FormatText(QStringLiteral("<P align=\"center\"><b> %s </b><img src=\"IDX:%s\" ></p>"),
                                           {word, QString::number(SeverityImageBase + Severity)}));
    return Row;
}

void TScanSession::UpdateScanProgress(int64_t Done, int64_t Total) {
    const int category = Done <= Total && Total > 0 ? int(std::ceil(double(Done) / double(Total) * 100.0)) : 0;
    // Every category owns an equal share of the overall bar.
    const double share = Fi64RegScanTasksToDo > 0 && Total > 0
                             ? 100.0 / double(Fi64RegScanTasksToDo) / double(Total) * double(Done)
                             : 0.0;
    const int overall = int(std::ceil(FCurrentOverallProgressPosition + share));
    if (overall <= FLastProgressRefreshPosition) return;
    FLastProgressRefreshPosition = overall;
    display_.SetProgressPositions(category, overall);
    display_.ShowProgressTexts(QString::number(overall) + QLatin1Char('%'),
                               QStringLiteral("Zeitabschätzung: noch ~ %1").arg(display_.RemainingTimeText(overall)),
                               QStringLiteral("Dauer: %1").arg(display_.RemainingTimeText(100)));
}

void TScanSession::ShowScanInfo(const QString& Header, const QString& Info1, const QString& Info2,
                                const QString& Info3, const QString& Info4, bool FinalCall, bool RepairMode) {
    FCurrentHeader = Header;
    FAinfo1 = Info1;
    FAinfo2 = Info2;
    FAinfo3 = Info3;
    FAInfo4 = Info4;
    FAFinalCall = FinalCall;
    FARepairMode = RepairMode;
    RefreshScanInfo();
    // Every check's loop shows its entry here: the window stays live and "Abbruch" reaches the
    // loop whatever the check.
    if (!FinalCall) display_.PumpEvents();
}

void TScanSession::RefreshScanInfo() {
    QStringList args;
    QString problem;
    if (FAFinalCall) {
        args = {FAInfo4, FAinfo1, FAinfo2, QString()};
    } else if (!FAInfo4.isEmpty() && FAInfo4 != FOldFatInfo) {
        args = {FCurrentHeader, FAinfo1, FAinfo2, QString()};
        FOldFatInfo = FAInfo4;
        problem = FAInfo4;
    } else {
        args = {FCurrentHeader, FAinfo1, FAinfo2, QString()};
        problem = FOldFatInfo;
    }
    if (FARepairMode) problem.clear();
    display_.ShowScanInfoTexts(FormatText(texts_["stScanSummary"], args),
                               FormatText(QStringLiteral("%s :- %s %s %s"), args), problem);
}

void TScanSession::ClearResults() {
    gridSummary.ClearToOneRow();
    gridScanResult.ClearToOneRow();
}

void TScanSession::RunCategories(const QVector<TCategoryRow>& Rows, const TCheckTable& Checks) {
    SetOverallErrors(0);
    ClearSessionCounters(false);
    ClearSessionCounters(true);
    ShowScanInfo({}, {}, {}, {}, FormatText(texts_["strTotalErrors"], {QStringLiteral("0")}), false, false);
    display_.PumpEvents();
    FLastLogText.clear();
    Fi64RegScanTasksToDo = 0;
    for (const TCategoryRow& row : Rows) Fi64RegScanTasksToDo += row.HasCheckBox && row.Checked ? 1 : 0;
    for (int i = 0; i < Rows.size(); ++i) {
        FCurrentOverallProgressPosition = display_.OverallPosition();
        if (terminated_) break;
        display_.SelectCategoryRow(i + 1);
        const TCategoryRow& row = Rows[i];
        if (row.HasCheckBox && row.Checked && row.Category >= 0 && row.Category < CategoryCount) {
            if (const TCategoryCheck& check = Checks[size_t(row.Category)])
                check(*this);
            else
                ReportCheckNotAvailable(*this, row.Category);
            FLastLogText = texts_["strScanning"] + QLatin1Char(' ') + texts_.Caption(row.Category);
            display_.Log(FLastLogText, -1, QString(), false, false, 0);
        }
        if (row.HasCheckBox) display_.PumpEvents();
    }
    display_.SetProgressPositions(-1, 100);
    ShowScanInfo(FLastLogText, texts_["strDone"], {}, {},
                 FormatText(texts_["strOverallErrors"], {QString::number(FOverallErrors)}), true, false);
    display_.Log(QStringLiteral("Insgesamt wurden %1 Fehler gefunden").arg(FOverallErrors), 36, QString(),
                 false, false, 0);
    display_.Log(QStringLiteral("Beende System-Fehlerbehebung"), 36, QString(), false, false, 0);
}

TCategoryCheckFrame::TCategoryCheckFrame(TScanSession& Session, int Category, int Severity_)
    : Severity(Severity_), session_(Session), category_(Category) {
    Caption = Session.Texts().Caption(Category);
    NotApplicable = !CategoryApplies(Category);
    Header = Session.Texts()["strScanning"] + QLatin1Char(' ') + Caption;
    Session.FCurrentHeader = Header;
    Row = Session.AddSummaryHeaderRow(Header, Category);
}

TCategoryCheckFrame::~TCategoryCheckFrame() {
    if (Errors == 0 && NotApplicable) {
        session_.SetSummaryRow(Caption + QStringLiteral(" = –"), category_, Row, 5, 0);
        return;
    }
    session_.SetSummaryRow(Caption + QLatin1Char(' ') +
                               FormatText(session_.Texts()["strItemErrors"], {QString::number(Errors)}),
                           category_, Row, Errors == 0 ? 3 : Severity, Errors);
}

void ReportCheckNotAvailable(TScanSession& Session, int Category) {
    const QString caption = Session.Texts().Caption(Category);
    const int row = Session.AddSummaryHeaderRow(Session.Texts()["strScanning"] + QLatin1Char(' ') + caption, Category);
    Session.SetSummaryRow(caption + QStringLiteral(" = –"), Category, row, 4, 0);
    Session.Display().Log(QStringLiteral("System-Fehlerbehebung: %1 ist in dieser Version noch nicht verfügbar")
                              .arg(caption),
                          -1, QString(), false, true, 2);
}

}  // namespace vx::regscan
