#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TTaskPlanerPage : public TMainPage {
    Q_OBJECT
public:
    explicit TTaskPlanerPage(IMainFrame& frame, QWidget* parent = nullptr);
};

}  // namespace vx::app
