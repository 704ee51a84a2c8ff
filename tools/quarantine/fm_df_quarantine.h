#pragma once
// The quarantine viewer's window: the sessions on the left, the items of the selected session on
// the right with the search box and the buttons, the action line and progress at the bottom while
// a restore runs. What it does lives in TQuarantineModel.
#include <QWidget>

#include "tools/quarantine/quarantine_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace vx::tools {

inline constexpr char kQuarantineCaption[] = "Vellumtrex Rirozere - Quarantäne Duplikat Finder";

class TfmDFQuarantine : public QWidget {
    Q_OBJECT
public:
    explicit TfmDFQuarantine(QWidget* Parent = nullptr);
    ~TfmDFQuarantine() override;

    // False when the data folder could not be made (the error was shown): the start ends.
    bool Started() const { return started_; }
    TQuarantineModel& Model() { return model_; }

    QTableWidget* gridRestore = nullptr;
    QTableWidget* gridRestoreItems = nullptr;
    QLineEdit* edtSearch = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnReadRestorePoints = nullptr;
    QPushButton* btnAbbruch = nullptr;
    QLabel* lblAction = nullptr;
    QProgressBar* progress = nullptr;
    QSplitter* splitter = nullptr;
    QCheckBox* chkAll = nullptr;

    void btnReadRestorePointsClick();
    void btnAbbruchClick();
    void btnRefreshClick();
    void edtSearchInvokeSearch();
    void gridRestoreSelectionChanged();
    void EntferneausQuarantne1Click();
    void EntferneausQuarantne2Click();

private:
    void FormCreate();
    void FormDestroy();
    void ShowSessions();
    void ShowItems();

    TQuarantineModel model_;
    bool started_ = false;
    bool filling_ = false;
};

}  // namespace vx::tools
