#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class THomePage : public TMainPage {
    Q_OBJECT
public:
    explicit THomePage(IMainFrame& frame, QWidget* parent = nullptr);
    // Category buttons and panels of the home page; they do nothing until the home page is built.
    void InitializeCategoryButtons() {}
    void LoadCategoryPanelStates() {}
    void SaveCategoryButtons() {}
    void SaveCategoryPanelStates() {}
    void ResetSearchIndicator() {}
};

}  // namespace vx::app
