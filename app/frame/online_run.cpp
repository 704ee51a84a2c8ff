#include "app/frame/online_run.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/fm_main.h"
#include "app/frame/ie_clean.h"
#include "app/frame/logbook.h"
#include "app/frame/plugins_frame.h"
#include "base/folder_walks.h"
#include "base/paths.h"
#include "base/string_list.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/chrome_profile.h"
#include "cleaning/online_tree.h"
#include "platform/process.h"

namespace vx::app {

namespace {

constexpr int kDirectoryImage = 15;
constexpr uint32_t kResolvectlTimeoutMs = 20000;

void errorRow(TfmMain& Frame, const QString& Text, int Image = -1) {
    Frame.AddLogEntryEx(Text, Image, QString(), false, true, lkError);
}

// The window as the browser cleaners see it: its logbook, its file-list wipe, the line above the
// progress bars, and long database work on a worker while the window keeps answering.
class TFrameBrowserCleanerHost : public vx::cleaning::browsers::IBrowserCleanerHost {
public:
    explicit TFrameBrowserCleanerHost(TfmMain& Frame) : f_(Frame) {}
    void AddLogRow(const QString& Text, int ImageIndex, int Kind) override {
        f_.AddLogEntryEx(Text, ImageIndex, QString(), false, false, Kind);
    }
    void ShredFileList(QStringList& Files, int64_t TotalBytes) override { f_.ShredFileList(Files, true, TotalBytes); }
    void ReportSearchFolder(const QString& Folder) override {
        PluginsHost(f_).SetCurrentActionInfo(QStringLiteral("Suche in ") + Folder);
    }
    std::exception_ptr RunWhilePumping(const std::function<void()>& Work,
                                       const std::function<void()>& AfterPump) override {
        std::exception_ptr thrown;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                Work();
            } catch (...) {
                thrown = std::current_exception();
            }
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (AfterPump) AfterPump();
        }
        worker.join();
        return thrown;
    }
    bool CancelRequested() override { return f_.FbCancel; }
    bool ShredderCanceled() override { return f_.FbShredderCanceled; }

private:
    TfmMain& f_;
};

// The cleaner of one browser item; false while no cleaner serves the code. Chrome's items clean
// its default profile below the user-data folder that guards it.
bool runBrowserCleaner(TfmMain& Frame, int Code, const QString& ProfileFolder, bool Simulate) {
    QString folder = ProfileFolder;
    if (vx::cleaning::BrowserOfCode(Code) == vx::cleaning::TBrowser::Chrome)
        folder = QDir(ProfileFolder).filePath(QStringLiteral("Default"));
    TFrameBrowserCleanerHost host(Frame);
    return vx::cleaning::browsers::RunBrowserCleaner(host, Code, folder, Simulate);
}

qint64 sizeOf(const QStringList& Files) {
    vx::base::TStringList list;
    for (const QString& file : Files) list.Add(file);
    return vx::base::GetFilesSizeOfList(&list, false);
}

}  // namespace

void ConnectOnlineTracesPage(TfmMain& Frame) {
    TOnlineTracesPage* page = Frame.aopOnlineTraces;
    page->CleanOnlineTracesNow = [&Frame] { Frame.CleanOnlineTracesNow(); };
    // Chrome counts as found as its cleaner finds it: a user-data folder whose default profile
    // has a disk cache (Google Chrome before Chromium).
    page->ChromeUserDataFolder = [] {
        const QList<vx::cleaning::browsers::TChromeProfile> found = vx::cleaning::browsers::DetectGoogleChrome();
        return found.isEmpty() ? QString() : found.constFirst().BasePath;
    };
    page->Hooks.RunBrowserCleaner = [&Frame](int code, const QString& folder, bool simulate) {
        return runBrowserCleaner(Frame, code, folder, simulate);
    };
    page->Hooks.CleanInternetExplorer = [&Frame](bool simulate, int webCache, int clearTracks) {
        CleanInternetExplorer(Frame, simulate, webCache, clearTracks);
    };
    page->Hooks.CleanTypedURLs = [&Frame](bool simulate) { CleanTypedURLsItem(Frame, simulate); };
    ConnectEdgePrepare(Frame);
}

bool FlushDNSCache(IMainFrame& Frame) {
    const vx::platform::RunResult result =
        vx::platform::runProgram({std::string("resolvectl"), std::string("flush-caches")}, kResolvectlTimeoutMs);
    QString why;
    if (!result.started)
        why = QStringLiteral("resolvectl wurde nicht gefunden oder konnte nicht gestartet werden");
    else if (result.timedOut)
        why = QStringLiteral("resolvectl hat nicht rechtzeitig geantwortet");
    else if (result.exitCode != 0)
        why = QStringLiteral("resolvectl endete mit Status %1").arg(result.exitCode);
    if (why.isEmpty()) {
        Frame.AddLogEntryEx(QStringLiteral("DNS Cache geleert"), -1, QString(), false, true, lkPlain);
        return true;
    }
    const QString detail = QString::fromLocal8Bit(result.errors).trimmed();
    Frame.AddLogEntryEx(QStringLiteral("DNS Cache nicht geleert: %1").arg(why), -1, detail, !detail.isEmpty(), true,
                        lkError);
    return false;
}

// ---------------------------------------------------------------------------------------------
// The frame's routines

int TfmMain::OnlineProfileKind(const QString& Keyword) const { return vx::cleaning::OnlineProfileKind(Keyword); }

void TfmMain::CleanOnlineTraces(int Kind, const QString& ProfileFile) {
    TOnlineTracesPage& page = *aopOnlineTraces;
    const QString action = QStringLiteral("Online Spuren beseitigen");
    BeginActionProgress(false);
    BeginEndAction(true, true, action);
    // However the run ends: the bracket closed, its outcome kept, the selection of before back.
    struct Finally {
        TfmMain& f;
        TOnlineTracesPage& page;
        const QString& action;
        TOnlineTracesPage::TProfileSnapshot snapshot;
        ~Finally() {
            f.BeginEndAction(false, true, action);
            f.FbActionInterupted = f.FbCancel || f.FbShredderCanceled;
            f.FbCancel = false;
            f.FbShredderCanceled = false;
            page.RestoreAfterRun(snapshot);
            f.EndActionProgress(false);
        }
    } finally{*this, page, action, {}};
    finally.snapshot = page.UseProfileForRun(ProfileFile);

    if (!page.ExecuteOnlineTree(Kind)) return;
    FbShredderCanceled = false;
    if (page.cbSpecialDirs->isChecked()) CleanDirectoryList(false);
    if (!FbShredderCanceled && page.cbexecuteplugins->isChecked()) ExecutePluginTree(false, QString());
    if (!FbShredderCanceled && page.cbClearDNSCache->isChecked()) FlushDNSCache(*this);
}

void TfmMain::CleanOnlineTracesNow() {
    if (FbIsBusy) return;
    FbIsBusy = true;
    aopOnlineTraces->InteractiveRun = true;
    struct Idle {
        TfmMain& f;
        ~Idle() {
            f.aopOnlineTraces->InteractiveRun = false;
            f.FbIsBusy = false;
        }
    } idle{*this};
    CleanOnlineTraces(1, QString());
}

void TfmMain::ExecuteOnlineTree(bool SimulationMode, int Kind) {
    aopOnlineTraces->InteractiveRun = true;
    struct Done {
        TfmMain& f;
        ~Done() { f.aopOnlineTraces->InteractiveRun = false; }
    } done{*this};
    aopOnlineTraces->ExecuteOnlineTree(Kind, SimulationMode);
}

void TfmMain::CleanDirectoryList(bool WithProgress) {
    const QString action = QStringLiteral("Verzeichnisliste");
    if (WithProgress) {
        BeginEndAction(true, true, action);
        BeginActionProgress(false);
        AddLogEntryEx(QStringLiteral("Bereinige Verzeichnisliste: START"), kDirectoryImage, QString(), false, false,
                      lkPlain);
    }
    struct End {
        TfmMain& f;
        bool progress;
        const QString& action;
        ~End() {
            if (!progress) return;
            f.BeginEndAction(false, true, action);
            f.EndActionProgress(false);
            f.AddLogEntryEx(QStringLiteral("Bereinige Verzeichnisliste: ENDE"), kDirectoryImage, QString(), false,
                            false, lkPlain);
        }
    } end{*this, WithProgress, action};
    const QStringList entries = GetCheckedDirectoryList();
    if (entries.isEmpty()) return;
    QStringList files = ExpandPathList(entries, true);
    if (files.isEmpty()) return;
    ShredFileList(files, true, sizeOf(files));
}

void TfmMain::CleanDirectoryTask(const QStringList& Parts) {
    const QString action = QStringLiteral("Verzeichnis");
    BeginEndAction(true, true, action);
    BeginActionProgress(false);
    AddLogEntryEx(QStringLiteral("Bereinige Verzeichnis: START"), kDirectoryImage, QString(), false, false, lkPlain);
    struct End {
        TfmMain& f;
        const QString& action;
        ~End() {
            f.BeginEndAction(false, true, action);
            f.EndActionProgress(false);
            f.AddLogEntryEx(QStringLiteral("Bereinige Verzeichnis: Ende"), kDirectoryImage, QString(), false, false,
                            lkPlain);
            f.FbActionInterupted = f.FbCancel || f.FbShredderCanceled;
        }
    } end{*this, action};
    vx::cleaning::TDirectoryTask task;
    if (!vx::cleaning::ParseDirectoryTask(Parts, task)) {
        // Without a folder and a mask nothing says which files are meant.
        errorRow(*this,
                 QStringLiteral("Verzeichnis-Aufgabe unvollständig (Ordner und Dateimaske nötig): %1")
                     .arg(Parts.join(QStringLiteral(" | "))),
                 kDirectoryImage);
        return;
    }
    if (!QFileInfo(task.Folder).isDir()) {
        errorRow(*this, QStringLiteral("Verzeichnis nicht gefunden: %1").arg(task.Folder), kDirectoryImage);
        return;
    }
    int count = 0;
    vx::base::TStringList list;
    if (!vx::base::CollectFilesByMasks(task.Folder, task.Masks.toLower(), count, list, task.Recursive)) {
        errorRow(*this, QStringLiteral("Verzeichnis nicht lesbar: %1").arg(task.Folder), kDirectoryImage);
        return;
    }
    QStringList files = list.ToQStringList();
    if (files.isEmpty()) return;
    ShredFileList(files, true, sizeOf(files));
}

}  // namespace vx::app
