#include "app/frame/online_run.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/fm_main.h"
#include "app/frame/ie_clean.h"
#include "app/frame/logbook.h"
#include "app/frame/plugins_frame.h"
#include "app/frame/shredding.h"
#include "base/folder_walks.h"
#include "base/paths.h"
#include "base/string_list.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/browsers/browser_cleaners.h"
#include "cleaning/browsers/chrome_profile.h"
#include "cleaning/browsers/sql_connection.h"
#include "cleaning/ie/web_cache.h"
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
    void RowsRemoved(int64_t Rows) override { f_.Shredding().Tally.Rows += Rows; }
    // Each file already has its row; the run's summary counts them.
    void FilesToWipe(const QStringList& Files) override { f_.Shredding().Tally.Listed += int(Files.size()); }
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
    page->RunNode = [&Frame](vx::cleaning::TPluginNode* node, bool simulate) {
        TOnlineRun run;
        run.Node = node;
        run.Simulate = simulate;
        RunOnlineTracesNow(Frame, run);
    };
    page->SimulateOnlineTracesNow = [&Frame] {
        TOnlineRun run;
        run.Simulate = true;
        RunOnlineTracesNow(Frame, run);
    };
    page->WebCacheFound = [] { return QFileInfo(vx::cleaning::ie::WebCacheDatabaseFile()).isFile(); };
    page->DetectWebCache();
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
// A run of the page

namespace {

QString counted(qint64 Count, const char* One, const char* Many) {
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::German).toString(Count),
                                       QString::fromUtf8(Count == 1 ? One : Many));
}

// What the run's counters said when it began.
struct TRunStart {
    TShredding::TTally Tally;
    int Errors = 0;
};

TRunStart runStart(TfmMain& Frame) { return {Frame.Shredding().Tally, Frame.Logbook()->ErrorEntries()}; }

// The last row of a run: what it did (or, simulating, would do) in items, files, database rows
// and errors.
void logSummary(TfmMain& Frame, const TRunStart& Start, int Items, bool Simulate, bool Cancelled) {
    const TShredding::TTally& now = Frame.Shredding().Tally;
    const int files = Simulate ? now.Listed - Start.Tally.Listed : now.Removed - Start.Tally.Removed;
    const qint64 rows = now.Rows - Start.Tally.Rows;
    const int errors = Frame.Logbook()->ErrorEntries() - Start.Errors + now.Failed - Start.Tally.Failed;
    QString text = Simulate ? QStringLiteral("Ergebnis der Simulation: %1; %2 und %3 würden gelöscht; %4")
                            : QStringLiteral("Ergebnis: %1; %2 und %3 gelöscht; %4");
    text = text.arg(counted(Items, "Punkt", "Punkte"), counted(files, "Datei", "Dateien"),
                    counted(rows, "Datenbankzeile", "Datenbankzeilen"), counted(errors, "Fehler", "Fehler"));
    if (Cancelled) text += QStringLiteral(" (abgebrochen)");
    Frame.AddLogEntryEx(text, -1, QString(), false, true, errors > 0 ? lkWarning : lkPlain);
}

// The files of the ticked folders of the directory list, as a run would shred them.
QStringList directoryListFiles(TfmMain& Frame) {
    const QStringList entries = Frame.GetCheckedDirectoryList();
    return entries.isEmpty() ? QStringList() : Frame.ExpandPathList(entries, true);
}

}  // namespace

void RunOnlineTracesNow(TfmMain& Frame, const TOnlineRun& Run) {
    if (Frame.FbIsBusy) return;
    Frame.FbIsBusy = true;
    // The user is there to be asked about a browser that is still open.
    Frame.aopOnlineTraces->InteractiveRun = true;
    struct Idle {
        TfmMain& f;
        ~Idle() {
            f.aopOnlineTraces->InteractiveRun = false;
            f.FbIsBusy = false;
        }
    } idle{Frame};
    RunOnlineTraces(Frame, Run);
}

void ListFilesToDelete(TfmMain& Frame, const QStringList& Files) {
    for (const QString& file : Files)
        Frame.Logbook()->AddLogEntryEx(QStringLiteral("Zu löschen: ") + file, -1, QString(), false, false, lkPlain,
                                       true);
    Frame.Shredding().Tally.Listed += int(Files.size());
}

void RunOnlineTraces(TfmMain& Frame, const TOnlineRun& Run) {
    TOnlineTracesPage& page = *Frame.aopOnlineTraces;
    const QString action = Run.Simulate ? QStringLiteral("Simulation")
                           : Run.Node   ? QStringLiteral("Online-Spuren")
                                        : QStringLiteral("Online Spuren beseitigen");
    Frame.BeginActionProgress(false);
    Frame.BeginEndAction(true, true, action);
    const TRunStart start = runStart(Frame);
    int items = 0;
    // However the run ends: its summary, the bracket closed, its outcome kept, the selection of
    // before back.
    struct Finally {
        TfmMain& f;
        TOnlineTracesPage& page;
        const QString& action;
        const TRunStart& start;
        const int& items;
        bool simulate;
        TOnlineTracesPage::TProfileSnapshot snapshot;
        ~Finally() {
            const bool cancelled = f.FbCancel || f.FbShredderCanceled;
            logSummary(f, start, items, simulate, cancelled);
            f.BeginEndAction(false, true, action);
            f.FbActionInterupted = cancelled;
            f.FbCancel = false;
            f.FbShredderCanceled = false;
            page.RestoreAfterRun(snapshot);
            f.EndActionProgress(false);
        }
    } finally{Frame, page, action, start, items, Run.Simulate, {}};
    finally.snapshot = page.UseProfileForRun(Run.ProfileFile);
    // A database several items remove rows of is compacted once, after the last of them and
    // before the summary.
    TFrameBrowserCleanerHost compactionHost(Frame);
    const vx::cleaning::browsers::TCompactionBatch compaction(compactionHost);

    // One item of the popup: that item alone, ticked or not.
    if (Run.Node && !Run.Node->HasChildren()) {
        page.ExecuteCleaningItem(Run.Node, Run.Simulate, Run.Kind);
        items = 1;
        return;
    }
    // A root of the popup: what is ticked below it.
    if (Run.Node) {
        if (!page.ExecuteOnlineTree(Run.Kind, Run.Simulate, Run.Node)) return;
        items = page.LastItemsRun;
        if (items == 0)
            Frame.AddLogEntryEx(QStringLiteral("%1: kein Punkt ist ausgewählt").arg(Run.Node->Caption), -1, QString(),
                                false, false, lkPlain);
        return;
    }
    const bool completed = page.ExecuteOnlineTree(Run.Kind, Run.Simulate);
    items = page.LastItemsRun;
    if (!completed) return;
    Frame.FbShredderCanceled = false;
    if (page.cbSpecialDirs->isChecked()) {
        ++items;
        if (Run.Simulate)
            ListFilesToDelete(Frame, directoryListFiles(Frame));
        else
            Frame.CleanDirectoryList(false);
    }
    if (!Frame.FbShredderCanceled && page.cbexecuteplugins->isChecked()) {
        ++items;
        Frame.ExecutePluginTree(Run.Simulate, QString());
    }
    if (!Frame.FbShredderCanceled && page.cbClearDNSCache->isChecked()) {
        ++items;
        if (Run.Simulate)
            Frame.AddLogEntryEx(QStringLiteral("DNS Cache würde geleert"), -1, QString(), false, true, lkPlain);
        else
            FlushDNSCache(Frame);
    }
}

// ---------------------------------------------------------------------------------------------
// The frame's routines

int TfmMain::OnlineProfileKind(const QString& Keyword) const { return vx::cleaning::OnlineProfileKind(Keyword); }

void TfmMain::CleanOnlineTraces(int Kind, const QString& ProfileFile) {
    TOnlineRun run;
    run.Kind = Kind;
    run.ProfileFile = ProfileFile;
    RunOnlineTraces(*this, run);
}

void TfmMain::CleanOnlineTracesNow() { RunOnlineTracesNow(*this, TOnlineRun()); }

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
    QStringList files = directoryListFiles(*this);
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
