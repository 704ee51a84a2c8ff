#pragma once
// The online-traces page: tvOnline with one root per browser found (Edge/Explorer, Opera with its
// folder, every Firefox profile, Chrome) and one leaf per kind of trace, the options of the
// combined online cleaning, profiles, selection buttons, the run button and the popup that runs
// or simulates one item. The tree, its codes and runs have no widgets (cleaning/online_tree.h,
// plugin_run.h); the frame brings the combined run, the cleaners and the watchers through the
// hooks below (app/frame/online_run.cpp).
#include <QHash>
#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

#include "cleaning/online_tree.h"
#include "cleaning/plugin_run.h"
#include "cleaning/plugin_tree.h"
#include "frame_api/main_page.h"
#include "frame_api/plugins_host.h"

class QAction;
class QCheckBox;
class QCommandLinkButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QResizeEvent;
class QToolButton;

namespace vx::cleaning {
class TMagicCleaner;
class TPluginTreeView;
}  // namespace vx::cleaning

namespace vx::app {

class TOnlineTracesPage : public TMainPage {
    Q_OBJECT
public:
    TOnlineTracesPage(IMainFrame& frame, IPluginsHost& host, vx::cleaning::TMagicCleaner& engine,
                      QWidget* parent = nullptr);
    ~TOnlineTracesPage() override;

    vx::cleaning::TPluginTree& Tree() { return *tree_; }

    // ---- the tree, built once at the start ----
    // Windows 10 here: the first root is "Edge/Explorer".
    bool Windows10 = true;
    void BuildOnlineTree();
    // Where Opera keeps its data; empty when Opera is not installed.
    QString GetOperaMainPath() const;
    // With an Opera folder: FOperaMainPath; without one the Opera branch leaves the tree.
    void ApplyOperaFolder(const QString& OperaFolder);
    void AddFirefoxProfilesToOnlineTree();
    // The Chrome root and FGoogleChromeCurrentUserBasePath when Chrome's data folder exists.
    bool DetectGoogleChrome();
    // The Internet Explorer/Edge branch, first in the tree, only where its web cache database
    // exists (WebCacheFound, set by the frame; none without it): elsewhere its items could only
    // fail.
    bool DetectWebCache();
    std::function<bool()> WebCacheFound;
    void ApplyOnlineProfile();
    // The thumbnail switch: caption, hint and tag from the thumbnail folder's state; its click
    // asks, switches and says what changed.
    void UpdateThumbnailCacheButton();
    void btnDeActivateThumbnailCacheClick();
    QString FOperaMainPath;                    // with a trailing "/"
    QString FGoogleChromeCurrentUserBasePath;  // without one
    QString FCurrentOnlineProfile;
    // The profile folder of a Firefox root (or of one of its items); empty when unknown.
    QString GetFirefoxProfileFolder(const vx::cleaning::TPluginNode* Node) const;
    // The Firefox profiles as the discovery finds them (name, folder); tests set their own.
    std::function<QList<vx::cleaning::TFirefoxProfile>()> FirefoxProfiles;
    // Chrome's user-data folder when Chrome is installed here, else empty (by default the
    // folder's existence; the frame asks the Chrome cleaner's own detection).
    std::function<QString()> ChromeUserDataFolder;

    // ---- profiles ----
    // False with the reason logged when the file cannot be written.
    bool SaveTreeProfile(const QString& FileName, const QString& ProfileName);
    // The exit state: the selection into FCurrentOnlineProfile, or OnlineStatus.plg of the data
    // folder when none is set.
    bool SaveExitState(const QString& DataFolder);
    // A run's own profile: the name and selection of before are kept in the returned snapshot
    // and come back with RestoreAfterRun, also when the old file is gone.
    struct TProfileSnapshot {
        bool Swapped = false;
        QString Profile;
        std::vector<int> States;
    };
    TProfileSnapshot UseProfileForRun(const QString& ProfileFile);
    void RestoreAfterRun(const TProfileSnapshot& Snapshot);
    // The file dialogs of the profile buttons (Save: "Profil speichern"); tests answer them.
    std::function<QString(bool Save)> ProfileFileDialog;

    // ---- runs ----
    // The cleaners, the Internet Explorer call and the browser locks, set by the frame.
    vx::cleaning::TOnlineRunHooks Hooks;
    // Whether the browser holds the profile folder now, and the process that holds it.
    std::function<bool(const QString& ProfileFolder, QString& Holder)> ProfileInUse;
    // A run the user started: a browser in use is asked to close; a task only skips it.
    bool InteractiveRun = false;
    // The checked items (only those below Root when one is given); LastItemsRun counts those run.
    bool ExecuteOnlineTree(int BrowserSet, bool bSimulate = false, const vx::cleaning::TPluginNode* Root = nullptr);
    void ExecuteCleaningItem(vx::cleaning::TPluginNode* Node, bool bSimulate, int BrowserSet);
    int LastItemsRun = 0;
    // The popup's run or simulation of a node (an item, or what is ticked below a root) and the
    // simulation of the whole selection, set by the frame. Without them the popup runs an item
    // alone.
    std::function<void(vx::cleaning::TPluginNode* Node, bool Simulate)> RunNode;
    std::function<void()> SimulateOnlineTracesNow;

    // ---- the watchers' view ----
    bool IsExplorerSelected() const;
    bool IsEdgeSelected() const;
    bool IsFirefoxSelected() const;
    bool IsChromeSelected() const;
    bool IsOperaSelected() const;
    // The watchers follow the option and the selection (set by the frame).
    std::function<void(bool On)> WatcherSwitch;
    void SwitchOnlineWatcher(bool On);
    // The combined run of the button (CleanOnlineTracesNow of the frame).
    std::function<void()> CleanOnlineTracesNow;

    // ---- handlers ----
    void btnSelectClick();
    void btnDeselectClick();
    void btnInvertSelectionClick();
    void btnReduceClick();
    void btnExpandClick();
    void SpeedButton7Click();
    void btnSimulateOnlineClick();
    void btnLoadOnlineProfileClick();
    void btnSaveOnlineProfileClick();
    void btnFestlegenClick();
    void btnToPlugInsClick();
    void cbAutoOnlineClick();
    void tvOnlineMouseDown(const QModelIndex& Index);
    void tvOnlineMouseMove(const QModelIndex& Index);
    void miOnlineAusfuehrenClick();
    void miOnlineSimulierenClick();

    void ApplySettings(const TQuillmarkSettings& settings) override;
    void CollectSettings(TQuillmarkSettings& settings) const override;

    // ---- controls ----
    QPushButton* btnSelect = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QPushButton* btnReduce = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QPushButton* SpeedButton7 = nullptr;
    // "Ausgewählte Aktionen simulieren": what the run button would remove, named in the logbook.
    QPushButton* btnSimulateOnline = nullptr;
    QPushButton* btnLoadOnlineProfile = nullptr;
    QPushButton* btnSaveOnlineProfile = nullptr;
    QPushButton* btnFestlegen = nullptr;
    QPushButton* btnToPlugIns = nullptr;
    QFrame* pnltvOnlineTree = nullptr;
    vx::cleaning::TPluginTreeView* tvOnline = nullptr;
    QLabel* lblOnlineShortHelp = nullptr;
    QCheckBox* cbAutoOnline = nullptr;
    QCheckBox* cbSpecialDirs = nullptr;
    QCheckBox* cbexecuteplugins = nullptr;
    QCheckBox* cbClearDNSCache = nullptr;
    // Tag (dynamic property "tag"): 1 the cache is blocked, 0 thumbnails are made.
    QCommandLinkButton* btnDeActivateThumbnailCache = nullptr;
    QMenu* pmOnline = nullptr;
    QAction* miOnlineAusfuehren = nullptr;
    QAction* miOnlineSimulieren = nullptr;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void buildControls();
    QHBoxLayout* toolbar_ = nullptr;
    QHBoxLayout* profileRow_ = nullptr;
    QWidget* profileBar_ = nullptr;
    bool profilesWrapped_ = false;
    void rebuildTree();
    vx::cleaning::TPluginNode* selectedNode() const;
    vx::cleaning::TPluginRunContext runContext();
    bool browserFree(vx::cleaning::TBrowser Browser, const QString& ProfileFolder,
                     const vx::cleaning::TPluginNode* Item);
    void runItem(const QString& ActionName, bool bSimulate);
    QString profileDialog(bool Save);

    IPluginsHost& host_;
    vx::cleaning::TMagicCleaner& engine_;
    vx::cleaning::TPluginTree* tree_;
    vx::cleaning::TOnlineRunHooks runHooks_;
    bool withOpera_ = true;
    bool withChrome_ = false;
    bool withExplorer_ = false;
    QList<vx::cleaning::TFirefoxProfile> firefox_;
    // Per run: what the user was told of a browser in use, by browser and folder.
    struct TInUse {
        bool Free = true;
        QString Holder;
    };
    QHash<QString, TInUse> inUse_;
};

}  // namespace vx::app
