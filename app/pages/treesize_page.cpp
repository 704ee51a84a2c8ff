#include "app/pages/treesize_page.h"

namespace vx::app {

TTreesizePage::TTreesizePage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgTreesize, parent) {}

}  // namespace vx::app
