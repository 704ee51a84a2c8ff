#include "app/pages/ads_scanner_page.h"

namespace vx::app {

TADSScannerPage::TADSScannerPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgADSScanner, parent) {}

}  // namespace vx::app
