#pragma once
// The plug-ins page: every cleaning plug-in that applies here as a node of tvPlugins under its
// category, with the user's recycle bins under "Papierkorb". The user checks, searches, keeps
// profiles, runs or simulates the checked plug-ins or one of them, reloads the plug-in folder and
// starts the plug-in editor. The tree is built when it is first needed (shown, run by a task or a
// hotkey), not while the window is made. Tree, profiles and runs have no widgets
// (cleaning/plugin_tree.h, tree_profile.h, plugin_loader.h, plugin_run.h); this page shows them.
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "cleaning/plugin_loader.h"
#include "cleaning/plugin_run.h"
#include "cleaning/plugin_tree.h"
#include "frame_api/main_page.h"
#include "frame_api/plugins_host.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QAction;

namespace vx::cleaning {
class TMagicCleaner;
class TPluginTreeView;
}  // namespace vx::cleaning

namespace vx::app {

class TPluginDownload;
class TUserAssistList;

class TPluginsPage : public TMainPage {
    Q_OBJECT
public:
    TPluginsPage(IMainFrame& frame, IPluginsHost& host, vx::cleaning::TMagicCleaner& engine,
                 QWidget* parent = nullptr);
    ~TPluginsPage() override;

    // ---- the tree ----
    vx::cleaning::TPluginTree& Tree() { return *tree_; }
    vx::cleaning::TPluginTreeLoader& Loader() { return loader_; }
    bool PluginsLoaded() const { return loaded_; }
    // The tree once, when it is first needed.
    void EnsurePluginsLoaded();
    void LoadPlugins();
    void ClearPluginTree();
    void RecreateDefaultPlugins();
    void ShowWaitInfo(bool Show, const QString& HtmlText);
    void UpdatePluginInfoLabel();
    // The backup folder of backup plug-ins changed: "%USERDEF%" follows and a built tree is
    // built anew (after a running action).
    void SetUserDefinedPath(const QString& Folder);
    // FPlugInPath (the program folder followed by "Plugins/") and the data folder of
    // ActivePlugins.lst and PluginStatus.plg; set from the program's folders at the start.
    QString FPlugInPath;
    QString FDataFolder;
    // FCurrentPluginProfile: the profile the tree is built with and the information line names.
    QString FCurrentPluginProfile;
    vx::cleaning::TSearchRecord FSearch;
    // The images of the tree (pilPlugins): the built-in ones, then the plug-ins' own icons.
    QIcon PluginImage(int Index) const;
    int PluginImageCount() const { return int(pilPlugins_.size()); }

    // ---- profiles ----
    // The selection into PluginStatus.plg of the data folder, never into a loaded profile; True
    // when it was written (a tree never built writes nothing).
    bool SaveExitState();
    QString StatusFile() const;
    // The file dialogs of the profile buttons (Save: "Profil speichern"); tests answer them.
    std::function<QString(bool Save)> ProfileFileDialog;

    // ---- runs ----
    bool ExecutePluginTree(bool bSimulate, const QString& ProfileFile);
    void ExecuteCleaningItem(vx::cleaning::TPluginNode* Node, bool bSimulate, int BrowserSet);
    bool Running() const { return running_ > 0; }

    // ---- search and editor ----
    bool SearchPluginTree(bool FromStart, bool FocusTree, bool Forward);
    bool StartPluginEditor();
    // The editor's web page (https only).
    QString PluginEditorPage;

    // What the buttons of the plug-in download and the User Assist list and the opening of a
    // plug-in's file run: the first two are the parts below; one left unset says in the logbook
    // that it is missing.
    std::function<void()> SearchPluginsFromInternet;
    std::function<void()> ReadUserAssist;
    std::function<void(vx::cleaning::TPluginNode*)> OpenPluginFile;
    // The list of the programs the system recorded as used, its search box and menu.
    TUserAssistList* UserAssist = nullptr;
    // The download of a newer plug-in set.
    TPluginDownload* Download = nullptr;

    // ---- handlers ----
    void btnSelectClick();
    void btnDeselectClick();
    void btnInvertSelectionClick();
    void btnExpandClick();
    void btnCollapsClick();
    void btnLoadPluginProfileClick();
    void btnSavePluginProfileClick();
    void btnExecutePluginsClick();
    void lblSetDefaultPluginsClick();
    void edtFastSearchChange();
    void btnNextSearchHitClick();
    void btnSearchPreviousClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void btnCallPluginEditorClick();
    void btnReloadPluginsClick();
    void btnSearchPluginsFromInternetClick();
    void btnUserAssistClick();
    void tvPluginsChange();
    void tvPluginsClick();
    void tvPluginsDblClick();
    void tvPluginsMouseDown(const QModelIndex& Index);
    void tvPluginsMouseMove(const QModelIndex& Index);
    void miAusfuehrenClick();
    void miSimulierenClick();
    // "Bearbeiten..." of pmPlugins: the selected plug-in's file as text.
    void Bearbeiten1Click();

    void InitStartState() override;
    void ApplySettings(const TQuillmarkSettings& settings) override;
    void CollectSettings(TQuillmarkSettings& settings) const override;

    // ---- controls ----
    vx::cleaning::TPluginTreeView* tvPlugins = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnDeselect = nullptr;
    QPushButton* btnInvertSelection = nullptr;
    QPushButton* btnExpand = nullptr;
    QPushButton* btnCollaps = nullptr;
    QPushButton* btnLoadPluginProfile = nullptr;
    QPushButton* btnSavePluginProfile = nullptr;
    QPushButton* btnExecutePlugins = nullptr;
    QPushButton* lblSetDefaultPlugins = nullptr;
    QCheckBox* cbSimulate = nullptr;
    QLabel* lblSimulate = nullptr;
    QLineEdit* edtFastSearch = nullptr;
    QPushButton* btnNextSearchHit = nullptr;
    QPushButton* btnSearchPrevious = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* btnCallPluginEditor = nullptr;
    QPushButton* btnReloadPlugins = nullptr;
    QPushButton* btnSearchPluginsFromInternet = nullptr;
    QPushButton* btnUserAssist = nullptr;
    QListWidget* lbUserAssist = nullptr;
    QLabel* lblPluginInfo = nullptr;
    QLabel* lblPluginShortHelp = nullptr;
    QFrame* pnlwaitinfo = nullptr;
    QLabel* lblhintPleasewait2 = nullptr;
    QProgressBar* EsActivityBar1 = nullptr;
    QMenu* pmPlugins = nullptr;
    QAction* miAusfuehren = nullptr;
    QAction* miSimulieren = nullptr;
    QAction* Bearbeiten1 = nullptr;
    // The option of the settings tab "Allgemein" (the window adopts the panel).
    QWidget* pnlPluginSettings = nullptr;
    QCheckBox* cbPluginSearchInScript = nullptr;

protected:
    // The tree is built at the page's first show (or the first run before it).
    void FirstShown() override { EnsurePluginsLoaded(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void buildImages();
    int loadIcon(const QString& File);
    vx::cleaning::TPluginNode* selectedNode() const;
    void showHelpOf(const vx::cleaning::TPluginNode* Node);
    void notAvailable(const QString& Feature);
    void placeWaitPanel();
    // LoadPlugins, or with FromFolder RecreateDefaultPlugins.
    void rebuild(bool FromFolder);
    // A long action of this page: busy while it runs, the bracket and the progress panel around
    // it, everything undone however it ends.
    void runAction(const QString& ActionName, const std::function<void()>& Body);
    struct RunGuard;
    vx::cleaning::TPluginRunContext runContext();

    IPluginsHost& host_;
    vx::cleaning::TMagicCleaner& engine_;
    vx::cleaning::TPluginTree* tree_;
    vx::cleaning::TPluginTreeLoader loader_;
    std::vector<QIcon> pilPlugins_;
    bool loaded_ = false;
    bool reloadAfterRun_ = false;
    bool recreateAfterRun_ = false;
    bool exitStateWritten_ = false;
    int running_ = 0;
};

}  // namespace vx::app
