#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TMobileUsagePage : public TMainPage {
    Q_OBJECT
public:
    explicit TMobileUsagePage(IMainFrame& frame, QWidget* parent = nullptr);
    // Updates the portable-copy choices from the stored builds.
    void CheckStoredPortableBuilds() {}
};

}  // namespace vx::app
