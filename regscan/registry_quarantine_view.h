#pragma once
// The registry quarantine on the options tab "Quarantäne": the entries of the registry backup
// with check boxes, selection buttons, a search that ticks, and restore and removal. Each row is
// bound to its entry, so whatever order the rows are shown in, the ticked entries are the ones
// acted on. The document is saved after each restore and removal.
#include <QDomElement>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace vx::regscan {
class TRegBackup;
}

namespace vx::app {

class IMainFrame;
class IRegScanHost;

class TRegQuarantineView : public QWidget {
    Q_OBJECT
public:
    TRegQuarantineView(vx::regscan::TRegBackup& Backup, IMainFrame& Frame, IRegScanHost& Host,
                       QWidget* parent = nullptr);

    QTableWidget* gridQuarantine = nullptr;
    QLabel* lblQuarantineKey = nullptr;
    QProgressBar* pbQuarantine = nullptr;
    QPushButton* btnRestoreQuarantine = nullptr;
    QPushButton* btnClearQuarantine = nullptr;
    QPushButton* btnSelectAllQuarantine = nullptr;
    QPushButton* btnDeselectAllQuarantine = nullptr;
    QPushButton* btnInvertSelectionQuarantine = nullptr;
    QPushButton* btnRefreshQuarantine = nullptr;
    QLineEdit* edtNarrowQUarantineRegScanner = nullptr;
    QCheckBox* cbQuarantineHeader = nullptr;
    QLabel* hlblGotoRegistryScanner = nullptr;

    // Writes the backup to disk; the scanner page's end state after a restore.
    std::function<bool()> SaveBackup;
    std::function<void()> RepairStatusEnd;

    void btnRefreshQuarantineClick();
    void btnRestoreQuarantineClick();
    void btnClearQuarantineClick();
    void SetQuarantineChecks(bool State, bool Invert);
    void edtNarrowQUarantineRegScannerChange();
    bool HasCheckedRow() const;

private:
    bool busy() const;
    void setBusy(bool Busy);
    void updateRestoreButton();
    void showRowKey(int Row);
    // The data rows that are ticked and name an entry, from the last to the first.
    std::vector<int> checkedRows() const;
    void removeGridRow(int Row);
    void saveBackup();

    vx::regscan::TRegBackup& backup_;
    IMainFrame& frame_;
    IRegScanHost& host_;
    std::vector<QDomElement> elements_;  // a row's entry by the index its column 0 keeps
};

}  // namespace vx::app
