#include "cleaning/plugin_run.h"

#include <QFileInfo>

#include <exception>

#include "cleaning/file_actions.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/tree_profile.h"
#include "frame_api/cancel_flags.h"
#include "frame_api/plugins_host.h"
#include "resources/quillmark_resource_strings.h"

namespace vx::cleaning {

namespace {

constexpr int kAdminOnlyImage = 29;

void logRow(TPluginRunContext& Run, const QString& Text, int Image, int Kind = 0) {
    if (Run.Log) Run.Log(Text, Image, Kind);
}

QString itemName(const TPluginNode* Node) {
    return Node->Parent ? Node->Parent->Caption + QStringLiteral(" - ") + Node->Caption : Node->Caption;
}

// The bars of a run over checked leaves: the overall bar with the leaves done, the action bar
// from the start of each leaf to its end (the leaf's own steps move it between).
class TRunBars {
public:
    TRunBars(vx::app::IPluginsHost& Host, int Total) : host_(Host), total_(Total) { host_.OwnOverallBar(true); }
    ~TRunBars() { host_.OwnOverallBar(false); }
    TRunBars(const TRunBars&) = delete;
    TRunBars& operator=(const TRunBars&) = delete;
    void Begin(const QString& Caption) {
        host_.SetCurrentActionInfo(Caption);
        host_.SetProgressPositions(0, overall());
    }
    void End() {
        ++done_;
        host_.SetProgressPositions(100, overall());
    }

private:
    double overall() const { return total_ > 0 ? 100.0 * done_ / total_ : 0; }
    vx::app::IPluginsHost& host_;
    int total_;
    int done_ = 0;
};

bool below(const TPluginNode& Node, const TPluginNode* Root) {
    if (!Root) return true;
    for (const TPluginNode* n = &Node; n; n = n->Parent)
        if (n == Root) return true;
    return false;
}

bool checkedLeaf(const TPluginNode& Node, const TPluginNode* Root) {
    return !Node.HasChildren() && Node.StateIndex == StateChecked && below(Node, Root);
}

int checkedLeaves(const TPluginTree& Tree, const TPluginNode* Root = nullptr) {
    int total = 0;
    Tree.ForEach([&](TPluginNode& node) { total += checkedLeaf(node, Root); });
    return total;
}

// A browser item: its profile folder, whether the browser lets go of it, then its cleaner.
void runBrowserItem(TPluginRunContext& Run, TPluginNode* Node, int Code, bool bSimulate) {
    const TOnlineRunHooks* online = Run.Online;
    if (!online) return;
    const TBrowser browser = BrowserOfCode(Code);
    if (browser == TBrowser::Explorer) {
        if (IsTypedUrlsCode(Code)) {
            if (online->CleanTypedURLs) online->CleanTypedURLs(bSimulate);
            return;
        }
        int webCache = 0, clearTracks = 0;
        if (ExplorerItemFlags(Code, webCache, clearTracks) && online->CleanInternetExplorer)
            online->CleanInternetExplorer(bSimulate, webCache, clearTracks);
        return;
    }
    QString folder;
    switch (browser) {
        case TBrowser::Firefox:
            if (online->FirefoxProfileFolder) folder = online->FirefoxProfileFolder(Node->Parent);
            break;
        case TBrowser::Chrome: folder = online->ChromeBasePath; break;
        case TBrowser::Opera: folder = online->OperaMainPath; break;
        default: break;
    }
    if (folder.isEmpty()) {
        logRow(Run, QStringLiteral("%1: der Profilordner des Browsers wurde nicht gefunden").arg(itemName(Node)), -1,
               LogKindError);
        return;
    }
    if (online->BrowserFree && !online->BrowserFree(browser, folder, Node)) return;
    if (!online->RunBrowserCleaner || !online->RunBrowserCleaner(Code, folder, bSimulate))
        logRow(Run,
               QStringLiteral("%1: dieser Reiniger ist in dieser Version noch nicht verfügbar").arg(itemName(Node)),
               Node->ImageIndex, LogKindError);
}

}  // namespace

void ExecuteCleaningItem(TPluginRunContext& Run, TPluginNode* Node, bool bSimulate, int BrowserSet) {
    if (!Node) return;
    const TPActionInfo action = Node->Action();
    if (Node->ImageIndex == kAdminOnlyImage && !Run.IsAdmin) {
        if (action)
            logRow(Run,
                   QStringLiteral("Zur Ausführung des Plug Ins %1 benötigt Vellumtrex Rirozere "
                                  "Administratorrechte")
                       .arg(action->ActionName),
                   -1, LogKindError);
        return;
    }
    const int code = GetOnlineItemCode(Node);
    if (BrowserOfCode(code) != TBrowser::None) {
        if (BrowserSetAllows(BrowserSet, code)) runBrowserItem(Run, Node, code, bSimulate);
        return;
    }
    if (code == 0 && action) {
        logRow(Run, QStringLiteral("Plugin %1: START").arg(action->ActionName), LogImagePlugin);
        // The engine reports only in a simulation; its own setting comes back afterwards.
        struct ReportMode {
            TMagicCleaner& engine;
            bool before;
            ~ReportMode() { engine.SetReport(before); }
        } mode{Run.Engine, Run.Engine.Report()};
        Run.Engine.SetReport(bSimulate);
        // The action bar follows the plug-in's lines.
        struct Lines {
            TMagicCleaner& engine;
            std::function<void(int, int)> before;
            ~Lines() { engine.OnLineDone = before; }
        } lines{Run.Engine, Run.Engine.OnLineDone};
        Run.Engine.OnLineDone = [&Run](int done, int total) {
            if (total > 0) Run.Host.SetProgressPositions(100.0 * done / total, -1);
        };
        Run.Engine.ParseActionItem(action, false);
        logRow(Run, QStringLiteral("Plugin %1: ENDE").arg(action->ActionName), LogImagePlugin);
    } else if (code == 18) {
        logRow(Run, QStringLiteral("Lösche Papierkorb %1: START").arg(Node->DriveRoot), LogImageRecycleBin);
        Run.Host.CleanRecycleBin(Node->DriveRoot, bSimulate);
        logRow(Run, QStringLiteral("Lösche Papierkorb: ENDE"), LogImageRecycleBin);
    }
}

bool ExecutePluginTree(TPluginRunContext& Run, bool bSimulate, const QString& ProfileFile) {
    vx::app::TCancelFlags& flags = Run.Host.CancelFlags();
    std::atomic<bool>& cancel = Run.Host.CancelFlag();
    std::atomic<bool>& shredderCanceled = Run.Host.ShredderCanceledFlag();

    // However the run ends: its result, the flags cleared, the selection of before back.
    struct Finally {
        TPluginRunContext& run;
        vx::app::TCancelFlags& flags;
        std::atomic<bool>& cancel;
        std::atomic<bool>& shredderCanceled;
        bool swapped = false;
        QString previousProfile;
        std::vector<int> previousStates;
        ~Finally() {
            run.Host.SetActionInterupted(cancel || shredderCanceled);
            cancel = false;
            flags.FbCancelAllPlugins = false;
            shredderCanceled = false;
            if (!swapped) return;
            run.CurrentProfile = previousProfile;
            run.Tree.SetStates(previousStates);
            if (run.ProfileChanged) run.ProfileChanged();
        }
    } finally{Run, flags, cancel, shredderCanceled, false, {}, {}};

    if (!ProfileFile.isEmpty() && QFileInfo(ProfileFile).isFile()) {
        finally.previousProfile = Run.CurrentProfile;
        finally.previousStates = Run.Tree.States();
        finally.swapped = true;
        Run.CurrentProfile = ProfileFile;
        try {
            LoadTreeProfile(Run.Tree, ProfileFile);
        } catch (const std::exception& error) {
            logRow(Run,
                   QStringLiteral("Plugin-Profil %1 nicht lesbar: %2")
                       .arg(ProfileFile, QString::fromLocal8Bit(error.what())),
                   -1, LogKindError);
        }
        if (Run.ProfileChanged) Run.ProfileChanged();
    }

    flags.FbCancelAllPlugins = false;
    shredderCanceled = false;
    const QString shutdownCaption = QString::fromUtf8(vx::res::sShutdownSystem);
    bool shutdown = false;
    const auto cancelled = [&] { return cancel || shredderCanceled || flags.FbCancelAllPlugins; };
    TRunBars bars(Run.Host, checkedLeaves(Run.Tree));
    Run.Engine.ResetFileTally();
    for (TPluginNode* node = Run.Tree.First(); node && !flags.FbCancelAllPlugins; node = Run.Tree.Next(node)) {
        if (!node->HasChildren() && node->StateIndex == StateChecked) {
            if (node->Caption == shutdownCaption) shutdown = true;
            bars.Begin(itemName(node));
            ExecuteCleaningItem(Run, node, bSimulate, 1);
            bars.End();
        }
        if (cancelled()) break;
    }
    logRow(Run, FileTallyText(Run.Engine, bSimulate), LogImagePlugin);
    if (shutdown && !cancelled()) {
        if (bSimulate) {
            logRow(Run, shutdownCaption, LogImagePlugin);
        } else {
            Run.Host.SetBusy(false);
            QString reason;
            if (!Run.Host.ShutdownSystem(reason))
                logRow(Run, QStringLiteral("Der Rechner konnte nicht heruntergefahren werden: %1").arg(reason),
                       -1, LogKindError);
        }
    }
    return true;
}

bool ExecuteOnlineTree(TPluginRunContext& Run, int BrowserSet, bool bSimulate, const TPluginNode* Root) {
    std::atomic<bool>& cancel = Run.Host.CancelFlag();
    std::atomic<bool>& shredderCanceled = Run.Host.ShredderCanceledFlag();
    // Internet Explorer and Edge are cleaned in one call after every other browser.
    const bool gather = BrowserSet == 1 || BrowserSet == 3;
    int webCacheFlags = 0, clearTracksFlags = 0;
    // The overall bar and the line above it follow the checked items.
    TRunBars bars(Run.Host, checkedLeaves(Run.Tree, Root));
    for (TPluginNode* node = Run.Tree.First(); node; node = Run.Tree.Next(node)) {
        if (checkedLeaf(*node, Root)) {
            bars.Begin(itemName(node));
            const int code = GetOnlineItemCode(node);
            int webCache = 0, clearTracks = 0;
            if (gather && IsGatheredExplorerCode(code) && ExplorerItemFlags(code, webCache, clearTracks)) {
                webCacheFlags |= webCache;
                clearTracksFlags |= clearTracks;
                ++Run.ItemsRun;
            } else if (BrowserSetAllows(BrowserSet, code)) {
                ExecuteCleaningItem(Run, node, bSimulate, BrowserSet);
                ++Run.ItemsRun;
            }
            bars.End();
        }
        if (cancel || shredderCanceled) {
            logRow(Run, QStringLiteral("Abbruch durch Nutzer"), -1);
            Run.Host.SetActionInterupted(true);
            break;
        }
    }
    const bool cancelled = cancel || shredderCanceled;
    if (!cancelled && ((gather && webCacheFlags != 0) || clearTracksFlags != 0) && Run.Online &&
        Run.Online->CleanInternetExplorer)
        Run.Online->CleanInternetExplorer(bSimulate, webCacheFlags, clearTracksFlags);
    return !cancelled;
}

}  // namespace vx::cleaning
