#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TTreesizePage : public TMainPage {
    Q_OBJECT
public:
    explicit TTreesizePage(IMainFrame& frame, QWidget* parent = nullptr);
    void InitDriveUsageChart() {}
};

}  // namespace vx::app
