#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TTreesizePage : public TMainPage {
    Q_OBJECT
public:
    explicit TTreesizePage(IMainFrame& frame, QWidget* parent = nullptr);
    void InitDriveUsageChart() {}
    // Moves the selection of the drive-usage tree by Delta nodes (mouse back and forward).
    void MoveTreeSelection(int /*Delta*/) {}
};

}  // namespace vx::app
