#pragma once
// The frame's side of the online-traces page: the combined online run with its profile, the
// directory list and the "Verzeichnis" task, the DNS cache, and the page's hooks to the browser
// cleaners, the Internet Explorer/Edge call and the browsers' profile locks.
#include <QString>

namespace vx::app {

class IMainFrame;
class TfmMain;

// Joins the online-traces page to the window (once, after the pages are made).
void ConnectOnlineTracesPage(TfmMain& Frame);

// FlushDNSCache: "resolvectl flush-caches". True only when it ran and ended with status 0;
// otherwise an error row in the logbook says why (not found, status, time-out).
bool FlushDNSCache(IMainFrame& Frame);

}  // namespace vx::app
