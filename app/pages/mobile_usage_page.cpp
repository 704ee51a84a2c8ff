#include "app/pages/mobile_usage_page.h"

namespace vx::app {

TMobileUsagePage::TMobileUsagePage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgMobileUsage, parent) {}

}  // namespace vx::app
