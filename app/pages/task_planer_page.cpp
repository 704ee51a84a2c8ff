#include "app/pages/task_planer_page.h"

namespace vx::app {

TTaskPlanerPage::TTaskPlanerPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgTaskPlaner, parent) {}

}  // namespace vx::app
