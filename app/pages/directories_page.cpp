#include "app/pages/directories_page.h"

namespace vx::app {

TDirectoriesPage::TDirectoriesPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgDirectories, parent) {}

}  // namespace vx::app
