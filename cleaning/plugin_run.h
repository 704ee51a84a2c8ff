#pragma once
// A plug-in run: every checked leaf of the plug-in tree in tree order through the cleaning engine,
// for real or as a simulation that only reports, with the window's cancel flags between nodes and
// the shutdown leaf "Shutdown System" last. A profile given to the run is current for the run only:
// the selection and profile of before come back afterwards, also when that file is gone.
#include <QString>

#include <functional>

#include "cleaning/log_row.h"
#include "cleaning/plugin_tree.h"

namespace vx::app {
class IPluginsHost;
}

namespace vx::cleaning {

class TMagicCleaner;

// Logbook images the run uses.
constexpr int LogImagePlugin = 14;
constexpr int LogImageRecycleBin = 4;

struct TPluginRunContext {
    TPluginTree& Tree;
    TMagicCleaner& Engine;
    vx::app::IPluginsHost& Host;
    TLogRow Log;
    // The program runs with administrator rights.
    bool IsAdmin = false;
    // FCurrentPluginProfile of the page.
    QString& CurrentProfile;
    // The page's information line follows the profile.
    std::function<void()> ProfileChanged;
};

// The online item code of a node of the plug-in tree: 18 for a recycle-bin node, 0 otherwise.
int GetOnlineItemCode(const TPluginNode* Node);

// ExecuteCleaningItem: one node, a plug-in between its "START" and "ENDE" rows or a recycle bin.
void ExecuteCleaningItem(TPluginRunContext& Run, TPluginNode* Node, bool bSimulate, int BrowserSet);

// ExecutePluginTree: the checked leaves (state 2) in tree order until a cancel flag is set, then
// the shutdown when its leaf ran and nothing was cancelled. True in every case.
bool ExecutePluginTree(TPluginRunContext& Run, bool bSimulate, const QString& ProfileFile);

}  // namespace vx::cleaning
