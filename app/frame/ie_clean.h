#pragma once
// The window's side of the Internet Explorer/Edge cleaner: one web-cache clean and one run of the
// system's track clearing for the gathered items, the typed addresses, and the Edge button.
#include <QString>

namespace vx::cleaning {
class TEdgePrepareView;
}

namespace vx::app {

class TfmMain;

// CleanInternetExplorer: both progress bars in marquee style meanwhile. The setting "Windows
// Search nicht antasten" leaves the database alone; simulating skips the track clearing.
void CleanInternetExplorer(TfmMain& Frame, bool bSimulate, int WebCacheFlags, int ClearTracksFlags);
// The typed-address item: every "URL..." value of the typed-address keys.
void CleanTypedURLsItem(TfmMain& Frame, bool bSimulate);

// WebCacheProgressCallback: the line of a step in the logbook (a deleted row only counted, so no
// address reaches the log file), its item above the bars; False once the user cancelled.
bool WebCacheProgressCallback(TfmMain& Frame, const QString& Text1, const QString& Text2, int Code);
// WebCacheFileCallback: a file of a container folder, as a line about an item.
bool WebCacheFileCallback(TfmMain& Frame, const QString& Path, int Attributes);

// Makes btnPrepareEdge on the online-traces page (hidden: this system has no such Edge).
vx::cleaning::TEdgePrepareView* ConnectEdgePrepare(TfmMain& Frame);

}  // namespace vx::app
