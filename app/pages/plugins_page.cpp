#include "app/pages/plugins_page.h"

namespace vx::app {

TPluginsPage::TPluginsPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgPlugins, parent) {}

}  // namespace vx::app
