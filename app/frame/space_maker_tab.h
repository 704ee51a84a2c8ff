#pragma once
// The settings tab "Platzschaffer": the folder rows with their modes, the interval, the minimum
// age, the recycle-bin option and the choice of plug-ins.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace vx::ui {
class TPathEdit;
}

namespace vx::app {

class TfmMain;
class TRoomMakerFrame;

class TRoomMakerTab : public QWidget {
public:
    TRoomMakerTab(TRoomMakerFrame& Maker, TfmMain& Form, QWidget* parent = nullptr);

    // Shows the rows and the settings as they stand.
    void Refresh();

    void btnToRoommakerDirectoriesClick();
    void btnResetRoomMakerDirectoriesClick();
    void Lschen3Click();
    void vleRoomMakerSelectCell(int Row);

    QTableWidget* vleRoomMaker = nullptr;
    QMenu* pmPlatzschafferDirectories = nullptr;
    vx::ui::TPathEdit* edtRoomMakerDir = nullptr;
    QComboBox* cbRoomMakerMode = nullptr;
    QGroupBox* gbRoommakerIntervall = nullptr;        // "Intervall"
    QGroupBox* gbRoommakerDeletionOptions = nullptr;  // "Löschoptionen"
    QSpinBox* sedtRoomMakerIntervall = nullptr;
    QSpinBox* edtDaysTillDelete = nullptr;
    QCheckBox* cbRoomMakerCleanRecycler = nullptr;
    QRadioButton* rgRoommakerDefaultSelectedPlugIns = nullptr;
    QRadioButton* rgRoommakerSelectedPlugIns = nullptr;
    QRadioButton* rgRoommakerNoPlugIns = nullptr;
    QLabel* Label72 = nullptr;
    QLabel* hlblGotoHomeAnchor = nullptr;

private:
    void rowsFromGrid();

    TRoomMakerFrame& maker_;
    TfmMain& f_;
    bool filling_ = false;
};

}  // namespace vx::app
