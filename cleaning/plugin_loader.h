#pragma once
// Building the plug-in tree from the plug-in folder: the category roots, the catalogs (*.kat) and
// plug-in files (*.sig), the list of plug-in files that loaded (ActivePlugins.lst), the user's
// recycle bins under "Papierkorb", then the selection of the current profile or the default one.
// The engine's log, error and trace channels stay silent meanwhile. Without widgets: the page
// gives the icons, the wait panel and the bins.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "cleaning/plugin_tree.h"
#include "frame_api/plugins_host.h"

namespace vx::cleaning {

class TMagicCleaner;

class TPluginTreeLoader {
public:
    TPluginTreeLoader(TPluginTree& Tree, TMagicCleaner& Engine) : tree_(Tree), engine_(Engine) {}

    QString FPlugInPath;        // the program folder followed by "Plugins/"
    QString ActivePluginsFile;  // the data folder followed by "ActivePlugins.lst"
    // Rebuild ActivePlugins.lst from the folder at the next load (and every later one).
    bool FReCreateUsefullPlugins = false;
    // "Windows 10 Spezial" stands first.
    bool Windows10OrLater = true;
    // The program runs with administrator rights; without them the plug-ins that need them are
    // shown locked (greyed, never checked).
    bool IsAdmin = false;
    // An icon file of the plug-in folder appended to the page's images: its index, or -1.
    std::function<int(const QString& IconFile)> LoadIcon;
    // ShowWaitInfo of the page.
    std::function<void(bool Show, const QString& HtmlText)> ShowWaitInfo;
    // The drives with the user's recycle bins.
    std::function<QList<vx::app::TRecycleBinDrive>()> RecycleBins;
    // Why ActivePlugins.lst could not be written at the last load; empty when it was (or was not
    // to be written).
    QString ListWriteError;
    // The plug-in files the last load could not read at all (too large, unreadable), one German
    // line each, for the logbook.
    QStringList LoadErrors;

    // LoadPlugins: the whole tree anew, then Profile (when that file exists) or the default
    // selection with the group states.
    void LoadPlugins(const QString& Profile);
    void LoadPluginFiles();
    // LoadPluginFile: the sections of one file; True when at least one node was added. HoldsPlugins
    // tells whether the file holds plug-ins at all, also ones that do not apply here (yet).
    bool LoadPluginFile(const QString& SignatureFile, bool* HoldsPlugins = nullptr);
    void AddRecycleBinNodes();
    // RecreateDefaultPlugins: ActivePlugins.lst goes, the next loads list the folder.
    void RecreateDefaultPlugins(const QString& Profile);

    // The caption of a recycle-bin node: mount point, " [", label, "]".
    static QString RecycleBinCaption(const vx::app::TRecycleBinDrive& Drive);

private:
    QStringList filesOfFolder(const QString& Mask) const;
    // Whether Parent (a root when null) has a child with exactly this caption. The captions are
    // kept per parent while a load adds to it, so a category of thousands is no square.
    bool hasCaption(const TPluginNode* Parent, const QString& Caption);
    void noteCaption(const TPluginNode* Parent, const QString& Caption);

    struct Captions {
        size_t children = 0;  // the parent's child count the set was taken at
        QSet<QString> set;
    };
    QHash<const TPluginNode*, Captions> captions_;

    TPluginTree& tree_;
    TMagicCleaner& engine_;
};

// The text of the wait panel while the plug-in folder is read.
inline constexpr const char* PluginWaitText = "<B>Bitte warten ...</B><br>Initialisiere Plugin System<br>";

}  // namespace vx::cleaning
