#include "app/pages/online_traces_page.h"

namespace vx::app {

TOnlineTracesPage::TOnlineTracesPage(IMainFrame& frame, QWidget* parent) : TMainPage(frame, pgOnlineTraces, parent) {}

}  // namespace vx::app
