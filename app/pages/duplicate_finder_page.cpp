#include "app/pages/duplicate_finder_page.h"

namespace vx::app {

TDuplicateFinderPage::TDuplicateFinderPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgDuplicateFinder, parent) {}

}  // namespace vx::app
