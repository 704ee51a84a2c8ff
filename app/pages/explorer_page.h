#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TExplorerPage : public TMainPage {
    Q_OBJECT
public:
    explicit TExplorerPage(IMainFrame& frame, QWidget* parent = nullptr);
};

}  // namespace vx::app
