#include "app/pages/home_page.h"

namespace vx::app {

THomePage::THomePage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgHome, parent) {}

}  // namespace vx::app
