#include "app/pages/explorer_page.h"

namespace vx::app {

TExplorerPage::TExplorerPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgExplorer, parent) {}

}  // namespace vx::app
