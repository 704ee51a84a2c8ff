#pragma once
// The scanner page's result view: a search that ticks, column filters that accumulate, the detail
// panel of the selected finding, the grid's menu (go to, ignore, selections, copy) and the summary's
// double-click that shows one category's findings.
#include <QSortFilterProxyModel>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vx::regscan {
class TMarkupGridModel;
}

namespace vx::app {

class IMainFrame;
class IRegScanHost;
class TRegistryCleanerPage;
class TRegistryViewer;

// The grid's filter: every entry must match (wildcards "*" and "?", any case), against the stored
// markup or against the plain text.
class TResultFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    struct Entry {
        int Column = 0;
        QString Condition;
        bool MatchStored = false;
    };
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void AddEntry(const Entry& E);
    void ClearEntries();
    bool Active() const { return !entries_.isEmpty(); }
    const QVector<Entry>& Entries() const { return entries_; }

    // A finding's row: light red in the 64-bit view, light green otherwise, black text in every style.
    QVariant data(const QModelIndex& Index, int Role) const override;

protected:
    bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;

private:
    QVector<Entry> entries_;
};

class TScanResultView : public QObject {
    Q_OBJECT
public:
    TScanResultView(TRegistryCleanerPage& Page, IMainFrame& Frame, IRegScanHost& Host);

    // While a scan or a repair adds or takes away findings one by one, the grid's view is let
    // go of the findings: the filter and the view would follow every single row, each time over
    // all rows. Taken up again, they read the findings once.
    void SetFollowing(bool Following);

    TResultFilterModel* Filter = nullptr;
    QLineEdit* edtNarrowDownResults = nullptr;
    QComboBox* cbColumnDetail = nullptr;
    QLineEdit* edtFilterExpressionDetail = nullptr;
    QPushButton* btnFilterDetail = nullptr;
    QPushButton* btnResetFilterDetail = nullptr;
    QLabel* img2 = nullptr;
    QLabel* lblExpressionDetail = nullptr;
    QWidget* pnlDetail = nullptr;
    QLabel* lblBITInfo = nullptr;
    QLabel* varPriority = nullptr;
    QLabel* varCause = nullptr;
    QLabel* varLocation = nullptr;
    QLabel* lblValue = nullptr;
    QLabel* varValue = nullptr;
    QLabel* lblValueName = nullptr;
    QLabel* varValueName = nullptr;
    QLabel* lblLink = nullptr;
    QLabel* lblimage = nullptr;
    QPushButton* btnRechercheKey_ = nullptr;
    QPushButton* btnRechercheValue_ = nullptr;
    QPushButton* btnRechercheValueName_ = nullptr;
    QMenu* pmScanResults = nullptr;
    bool FDoNotStripHTML = false;

    bool FilterActive() const { return Filter->Active(); }
    void ResetScanResultFilter();
    void RepairFinished();
    void UpdateRepairButton();
    // Grid rows (1 on) of the result grid.
    void ShowScanDetailForRow(int Row);
    void ShowScanDetail(const QString& Header, bool Is64Bit, const QString& Priority, const QString& Cause,
                        const QString& Location, const QString& Value, const QString& LinkTarget,
                        const QString& ValueName, int ImageIndex);
    void edtNarrowDownResultsChange();
    void btnFilterDetailClick();
    void btnShowScanDetailsClick();
    void gridSummaryDblClickCell(int Row);
    void CopyToClipBoard1Click();
    void Ignoreproblem1Click();
    void GotoKey1Click();
    // Opens the registry viewer at the key and selects the value; the 32-bit view's keys below
    // HKEY_LOCAL_MACHINE\Software\ are looked for below Wow6432Node first.
    void JumpToRegistryKey(const QString& KeyPath, const QString& ValueName, bool b64BitView);
    TRegistryViewer* RegistryViewer = nullptr;
    void SetTicks(int Mode);  // 0 all, 1 none, 2 invert, 3 same type, 4 none of the same type
    // The grid row (1 on) of the selected row; 0 for none.
    int SelectedRow() const;

protected:
    // Clicks on the filter symbol and on the texts that copy themselves.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildControls();
    void goTo(const QString& Path, bool FolderOfPath);
    vx::regscan::TMarkupGridModel& model() const;
    // What the "(Info)" buttons search for: the finding's own texts, without the labels' words.
    QString shownLocation_, shownValue_, shownValueName_;

    TRegistryCleanerPage& page_;
    IMainFrame& frame_;
    IRegScanHost& host_;
};

}  // namespace vx::app
