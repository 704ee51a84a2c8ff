#include "app/pages/secure_zones_page.h"

namespace vx::app {

TSecureZonesPage::TSecureZonesPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgSecureZones, parent) {}

}  // namespace vx::app
