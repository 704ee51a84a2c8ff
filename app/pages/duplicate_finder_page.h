#pragma once
#include <QString>

#include "app/main_page.h"

namespace vx::app {

class TDuplicateFinderPage : public TMainPage {
    Q_OBJECT
public:
    explicit TDuplicateFinderPage(IMainFrame& frame, QWidget* parent = nullptr);
    void LoadDuplicateFinderGroups() {}
    void Stop() {}
    bool Comparing() const { return false; }
    void FreeDuplicateFinderLists() {}
};

}  // namespace vx::app
