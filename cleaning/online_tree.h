#pragma once
// The online-traces tree (tvOnline) without widgets: one root per browser (Edge/Explorer, Opera,
// every Firefox profile, Chrome) with one leaf per kind of trace, on the plug-in tree's model with
// its state role and click rules. The item codes the runs dispatch by, the browser groups a run
// may touch, the Internet Explorer/Edge bits, the selection tests of the watchers and the fields
// of a "Verzeichnis" task.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "cleaning/plugin_tree.h"

namespace vx::cleaning {

// TOnlineItemId: the ids of the roots (the leaves' ids are listed in online_tree.cpp).
enum TOnlineRootId : int32_t {
    oiExplorer = 100,
    oiOpera = 200,
    oiFirefox = 400,
    oiChrome = 500,
    oiEdge = 700,
};

// The browser a code belongs to; the value is the BrowserSet that selects it alone.
enum class TBrowser { None = 0, Firefox = 2, Explorer = 3, Chrome = 4, Opera = 5 };

constexpr int OnlineImageExplorer = 0;
constexpr int OnlineImageOpera = 2;
constexpr int OnlineImageFirefox = 24;
constexpr int OnlineImageChrome = 31;
constexpr int OnlineImageEdge = 38;

// Root captions, also how the watchers find a browser's root.
inline constexpr const char* ExplorerRootCaption = "Explorer";
inline constexpr const char* EdgeRootCaption = "Edge/Explorer";
inline constexpr const char* OperaRootCaption = "Opera";
inline constexpr const char* FirefoxRootCaption = "Firefox Profil";
inline constexpr const char* ChromeRootCaption = "Google Chrome";

// A Firefox profile as the discovery lists it: its name and its folder.
using TFirefoxProfile = QPair<QString, QString>;

// BuildOnlineTree: clears the tree and, WithExplorer (a web cache of that format exists), adds
// the "Edge/Explorer" root (Windows10, ids 700..711) or the "Explorer" root (100..113), then,
// WithOpera, the "Opera" root; every node unchecked.
void BuildOnlineTree(TPluginTree& Tree, bool Windows10, bool WithOpera, bool WithExplorer = true);
// One root "Firefox Profil (name)" (id 400) per profile at the end, each with its nine items.
void AddFirefoxProfilesToOnlineTree(TPluginTree& Tree, const QList<TFirefoxProfile>& Profiles);
// The "Google Chrome" root (id 500) at the end.
void AddChromeToOnlineTree(TPluginTree& Tree);
// The profile name inside a Firefox root's caption; empty for any other root.
QString FirefoxProfileNameOf(const TPluginNode* Root);

// GetOnlineItemCode: 0 for null, a root, a node below level 1, a node below a plug-in, and pairs
// the table does not list; 18 for any node below the recycle-bin category.
int GetOnlineItemCode(const TPluginNode* Node);
TBrowser BrowserOfCode(int Code);
// A code's cleaner may run: BrowserSet 1 or the browser's own value; codes of no browser always.
bool BrowserSetAllows(int BrowserSet, int Code);
// The Internet Explorer/Edge items the online run gathers into one call (28..30, 32..38, 49..58).
bool IsGatheredExplorerCode(int Code);
// The item's bits for the web-cache database and for the system's track clearing; false for a
// code without bits.
bool ExplorerItemFlags(int Code, int& WebCacheFlags, int& ClearTracksFlags);
// "Eingegebene Adressen" (39, 59): the typed addresses instead of the bit sets.
inline bool IsTypedUrlsCode(int Code) { return Code == 39 || Code == 59; }

// The watchers' tests: a root of that browser that is not unchecked. Explorer takes
// "Edge/Explorer" on Windows 10.
bool IsExplorerSelected(const TPluginTree& Tree, bool Windows10);
bool IsEdgeSelected(const TPluginTree& Tree);
bool IsOperaSelected(const TPluginTree& Tree);
bool IsFirefoxSelected(const TPluginTree& Tree);
bool IsChromeSelected(const TPluginTree& Tree);

// The fields of a "Verzeichnis" task: keyword, folder, masks and an optional "REC" (any case,
// blanks around). False when a field is missing: nothing says which files are meant.
struct TDirectoryTask {
    QString Folder;
    QString Masks;
    bool Recursive = false;
};
bool ParseDirectoryTask(const QStringList& Params, TDirectoryTask& Task);

// OnlineProfileKind: the browser set of a task keyword ("onlineff" 2, "onlineop" 5, "onlinegc" 4,
// "onlineex" 3, any case; otherwise 1).
int OnlineProfileKind(const QString& Name);

}  // namespace vx::cleaning
