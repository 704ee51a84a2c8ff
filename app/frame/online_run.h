#pragma once
// The frame's side of the online-traces page: the combined online run with its profile, the
// directory list and the "Verzeichnis" task, the DNS cache, and the page's hooks to the browser
// cleaners, the Internet Explorer/Edge call and the browsers' profile locks.
#include <QString>
#include <QStringList>

namespace vx::cleaning {
struct TPluginNode;
}

namespace vx::app {

class IMainFrame;
class TfmMain;

// One run of the online-traces page.
struct TOnlineRun {
    // The browser set (1 all).
    int Kind = 1;
    // An online profile whose selection the run uses; the selection of before comes back.
    QString ProfileFile;
    bool Simulate = false;
    // Null: the whole selection with the options (directory list, plug-ins, DNS cache). A root:
    // what is ticked below it. An item: that item.
    vx::cleaning::TPluginNode* Node = nullptr;
};

// The run in the action bracket, with the overall bar over its items and the file lists' share on
// the action bar, ended by a summary row: items, files, database rows and errors (in a
// simulation what a run would remove).
void RunOnlineTraces(TfmMain& Frame, const TOnlineRun& Run);
// The same for the user at the window: nothing while another action runs, and a browser that is
// still open is asked about.
void RunOnlineTracesNow(TfmMain& Frame, const TOnlineRun& Run);
// A simulation names each file a run would shred: "Zu löschen: " and the path.
void ListFilesToDelete(TfmMain& Frame, const QStringList& Files);

// Joins the online-traces page to the window (once, after the pages are made).
void ConnectOnlineTracesPage(TfmMain& Frame);

// FlushDNSCache: "resolvectl flush-caches". True only when it ran and ended with status 0;
// otherwise an error row in the logbook says why (not found, status, time-out).
bool FlushDNSCache(IMainFrame& Frame);

}  // namespace vx::app
