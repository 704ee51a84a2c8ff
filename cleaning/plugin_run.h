#pragma once
// A plug-in run: every checked leaf of the plug-in tree in tree order through the cleaning engine,
// for real or as a simulation that only reports, with the window's cancel flags between nodes and
// the shutdown leaf "Shutdown System" last. A profile given to the run is current for the run only:
// the selection and profile of before come back afterwards, also when that file is gone.
#include <QString>

#include <functional>

#include "cleaning/log_row.h"
#include "cleaning/online_tree.h"
#include "cleaning/plugin_tree.h"

namespace vx::app {
class IPluginsHost;
}

namespace vx::cleaning {

class TMagicCleaner;

// Logbook images the run uses.
constexpr int LogImagePlugin = 14;
constexpr int LogImageRecycleBin = 4;

// What a run of online-traces items needs beyond the plug-in run: where each browser keeps its
// profile, its cleaners, and whether the browser may be cleaned now.
struct TOnlineRunHooks {
    // The profile folder of a Firefox root; empty when the profile is unknown.
    std::function<QString(const TPluginNode* Root)> FirefoxProfileFolder;
    // FGoogleChromeCurrentUserBasePath and FOperaMainPath.
    QString ChromeBasePath;
    QString OperaMainPath;
    // The cleaner of one item code on a profile folder; false when no cleaner serves the code.
    std::function<bool(int Code, const QString& ProfileFolder, bool Simulate)> RunBrowserCleaner;
    // CleanInternetExplorer with the gathered bits, and CleanTypedURLs.
    std::function<void(bool Simulate, int WebCacheFlags, int ClearTracksFlags)> CleanInternetExplorer;
    std::function<void(bool Simulate)> CleanTypedURLs;
    // False when the browser holds the profile now: the item is skipped and the hook wrote why.
    std::function<bool(TBrowser Browser, const QString& ProfileFolder, const TPluginNode* Item)> BrowserFree;
};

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
    // The online-traces page's run; null for the plug-ins page, whose tree has no browser items.
    const TOnlineRunHooks* Online = nullptr;
    // The checked items ExecuteOnlineTree ran (those of other browsers than the set's are not).
    int ItemsRun = 0;
};

// ExecuteCleaningItem: one node: a browser item through its cleaner when BrowserSet selects its
// browser, a plug-in between its "START" and "ENDE" rows, or a recycle bin.
void ExecuteCleaningItem(TPluginRunContext& Run, TPluginNode* Node, bool bSimulate, int BrowserSet);

// ExecutePluginTree: the checked leaves (state 2) in tree order until a cancel flag is set, then
// the shutdown when its leaf ran and nothing was cancelled. True in every case.
bool ExecutePluginTree(TPluginRunContext& Run, bool bSimulate, const QString& ProfileFile);

// ExecuteOnlineTree: the checked leaves of the online tree in tree order (only those below Root
// when one is given), Internet Explorer and Edge items gathered into one call at the end, until a
// cancel flag is set (then "Abbruch durch Nutzer" and FbActionInterupted). True when not
// cancelled.
bool ExecuteOnlineTree(TPluginRunContext& Run, int BrowserSet, bool bSimulate = false,
                       const TPluginNode* Root = nullptr);

}  // namespace vx::cleaning
