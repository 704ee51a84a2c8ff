#pragma once
// A scan run and its findings, apart from any widget: the result and summary grids as models,
// the run's counters, the ignore test, the progress view's texts, and the driver that runs the
// check of every ticked category row in grid order. Each row keeps its category; the check is
// chosen by that category, never by comparing captions. Checks report through AddScanResult
// and the summary rows; a category whose check has not landed says so and is never "OK".
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "regscan/scan_categories.h"
#include "regscan/scan_grid_model.h"
#include "regscan/scan_types.h"

namespace vx::base {
class TProfileIniFile;
}

namespace vx::regscan {

// What a run asks of the page that shows it.
class IScanDisplay {
public:
    virtual ~IScanDisplay() = default;
    // Logbook; Kind 0 plain, 1 warning, 2 error.
    virtual void Log(const QString& Msg, int ImageIndex, const QString& Detail, bool WithDetail,
                     bool WithTimestamp, int Kind) = 0;
    virtual void PumpEvents() = 0;
    // Category and overall bar (percent); negative values leave a bar as it is.
    virtual void SetProgressPositions(double Position, double OverallPosition) = 0;
    virtual double OverallPosition() const = 0;
    virtual void ShowProgressTexts(const QString& Percentage, const QString& TimeRemaining,
                                   const QString& Stopper) = 0;
    virtual QString RemainingTimeText(double Percent) = 0;
    // The progress view: summary markup, action line and problem line.
    virtual void ShowScanInfoTexts(const QString& Summary, const QString& ActionInfo,
                                   const QString& Problem) = 0;
    // The page's badge follows the number of findings.
    virtual void OverallErrorsChanged(int Value) = 0;
    // The category row the run stands on.
    virtual void SelectCategoryRow(int Row) = 0;
};

class TScanSession;
// One category check; it reports through the session.
using TCategoryCheck = std::function<void(TScanSession&)>;
// By category index; an empty entry is a check that has not landed yet.
using TCheckTable = std::array<TCategoryCheck, CategoryCount>;
// The checks built so far.
TCheckTable LandedChecks();

class TScanSession {
public:
    TScanSession(const TScanTexts& Texts, IScanDisplay& Display, std::atomic<bool>& Terminated);

    const TScanTexts& Texts() const { return texts_; }
    TMarkupGridModel gridScanResult{4};
    TMarkupGridModel gridSummary{3};
    QStringList FIgnoreList;
    // The settings file, where the shortcut check reads its folders; none: no folders.
    vx::base::TProfileIniFile* FiniFile = nullptr;

    int OverallErrors() const { return FOverallErrors; }
    void SetOverallErrors(int Value);
    int64_t FSessionErrorCounterArray[3] = {0, 0, 0};
    int64_t FSessionRepairCounterArray[3] = {0, 0, 0};
    void ClearSessionCounters(bool Repair);
    int64_t Fi64RegScanTasksToDo = 0;
    double FCurrentOverallProgressPosition = 0;
    int FLastProgressRefreshPosition = 0;
    QString FCurrentHeader, FAinfo1, FAinfo2, FAinfo3, FAInfo4, FOldFatInfo;
    bool FAFinalCall = false;
    bool FARepairMode = false;
    // The last logbook line of the run ("Analysiere ...").
    QString FLastLogText;

    // The protection test of registry findings: the key cannot be opened with full access in the
    // finding's view, or it is on the protected list.
    std::function<bool(vx::base::HKEY Root, const QString& SubPath, bool Use64BitView)> KeyProtected;

    bool Terminated() const { return terminated_; }
    std::atomic<bool>& TerminatedFlag() { return terminated_; }
    void PumpEvents() { display_.PumpEvents(); }
    IScanDisplay& Display() { return display_; }

    void AddScanResult(const QString& Caption, vx::base::HKEY RootKey, const QString& CompletePath,
                       const QString& SubPath, const QString& ValueName, const QString& Detail,
                       TDeleteType DeleteWhat, const QString& Reason, const QString& Severity,
                       int& CategoryErrors, int SymbolIndex, bool Use64BitView);
    bool IsRegScanIgnored(const QString& KeyPath, const QString& ValueName) const;
    int AddSummaryHeaderRow(const QString& Text, int CategoryIndex);
    // Severity 0 low, 1 medium, 2 high, 3 OK, 4 not available, 5 not applicable on this system.
    int SetSummaryRow(const QString& Text, int CategoryIndex, int Row, int Severity, int ErrorCount);
    void UpdateScanProgress(int64_t Done, int64_t Total);
    void ShowScanInfo(const QString& Header, const QString& Info1, const QString& Info2,
                      const QString& Info3, const QString& Info4, bool FinalCall, bool RepairMode);
    void RefreshScanInfo();

    // Clears both grids for a new run (state asScanProgress).
    void ClearResults();
    // Steps 5 to 8 of a run: counters, the category loop over Rows (category index per grid row,
    // -1 for a row without a check box or an unknown key; ticked or not), the end. An exception of
    // a check leaves this routine.
    struct TCategoryRow {
        int Category = -1;
        bool HasCheckBox = false;
        bool Checked = false;
    };
    void RunCategories(const QVector<TCategoryRow>& Rows, const TCheckTable& Checks);

private:
    const TScanTexts& texts_;
    IScanDisplay& display_;
    std::atomic<bool>& terminated_;
    int FOverallErrors = 0;
};

// The frame every check follows: the header row while it runs and its summary on every way out.
class TCategoryCheckFrame {
public:
    TCategoryCheckFrame(TScanSession& Session, int Category, int Severity);
    ~TCategoryCheckFrame();
    TCategoryCheckFrame(const TCategoryCheckFrame&) = delete;
    TCategoryCheckFrame& operator=(const TCategoryCheckFrame&) = delete;

    QString Caption;
    QString Header;
    int Row = 0;
    int Errors = 0;
    int Severity;
    // Nothing on this system corresponds to the category: without a finding the summary says so
    // instead of "OK".
    bool NotApplicable = false;
    int Category() const { return category_; }

private:
    TScanSession& session_;
    int category_;
};

// What a category without its check does: its summary says it is not available, and the
// logbook says so as an error.
void ReportCheckNotAvailable(TScanSession& Session, int Category);

}  // namespace vx::regscan
