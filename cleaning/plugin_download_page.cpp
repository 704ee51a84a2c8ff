#include "cleaning/plugin_download_page.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <utility>

#include "base/paths.h"
#include "base/quillmark_constants.h"
#include "base/web_copy.h"
#include "cleaning/plugin_update.h"
#include "frame_api/main_frame.h"
#include "frame_api/plugins_host.h"
#include "frame_api/settings_model.h"

namespace vx::app {

TPluginDownload::TPluginDownload(IMainFrame& Frame, IPluginsHost& Host,
                                 std::function<QString()> PluginPath,
                                 std::function<void()> RecreateDefaultPlugins, QObject* Parent)
    : QObject(Parent),
      ListUrl(vx::cleaning::PluginListUrl()),
      DefaultArchive(vx::cleaning::DefaultPluginArchiveUrl()),
      TempFolder(vx::base::GetTempDir()),
      frame_(Frame),
      host_(Host),
      pluginPath_(std::move(PluginPath)),
      recreate_(std::move(RecreateDefaultPlugins)) {
    frame_.RegisterElevationAction(vx::base::ElevActionCPI,
                                   [this] { btnSearchPluginsFromInternetClick(); });
}

void TPluginDownload::btnSearchPluginsFromInternetClick() {
    if (frame_.IsBusy()) return;
    // The plug-in folder lies in the program folder, which only an administrator changes.
    if (!frame_.IsPortable() && !frame_.IsAdmin()) {
        if (frame_.AskQuestion(QStringLiteral(
                "Um diese Funktionen ausführen zu können, benötigt Vellumtrex Rirozere "
                "<b>Administratorrechte</b>!'<br><br>Soll Vellumtrex Rirozere mit "
                "Administratorrechten neu gestartet werden?")) == vx::ui::mrYes)
            frame_.RestartElevatedFor(vx::base::ElevActionCPI);
        return;
    }
    host_.SetBusy(true);
    host_.CancelFlag() = false;
    // Even the small list may take its time on a slow network: the panel shows it with its
    // cancel, without an action's logbook lines for a check that may find nothing.
    host_.BeginActionProgress(false);
    host_.ShowProgress(true, 100, 100, 0, 0, true);
    host_.SetCurrentActionInfo(QStringLiteral("Lade Plug-In Liste"));
    bool panel = true;     // the panel of the list's transfer is open
    bool bracket = false;  // the action's bracket is open
    auto closePanel = [&] {
        if (!std::exchange(panel, false)) return;
        frame_.ResetProgressControls();
        host_.EndActionProgress(false);
    };
    auto closeBracket = [&] {
        if (!std::exchange(bracket, false)) return;
        host_.SetCurrentActionInfo(QString());
        host_.EndActionProgress(false);
        host_.BeginEndAction(false, true, QString());
    };
    // Whatever way the check ends, the window is left free for the next action.
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } atEnd{[&] {
        closePanel();
        closeBracket();
        host_.CancelFlag() = false;
        host_.SetBusy(false);
    }};
    vx::cleaning::TPluginCheckOptions options;
    options.ListUrl = ListUrl;
    options.DefaultArchive = DefaultArchive;
    options.LastVersion = frame_.Settings().PluginVersion;
    options.PluginPath = pluginPath_ ? pluginPath_() : QString();
    options.TempFolder = TempFolder;
    options.ConnectTimeoutMs = ConnectTimeoutMs;
    options.TransferTimeoutMs = TransferTimeoutMs;
    options.ArchiveTransferStarts = [&] {
        panel = false;  // the bracket takes the panel over
        bracket = true;
        host_.BeginEndAction(true, true, QString());
        host_.SetProgressPositions(0, 0);
        host_.SetCurrentActionInfo(QStringLiteral("Lade Plug-In Datei"));
    };
    options.InstallStarts = [&] { host_.SetCurrentActionInfo(QStringLiteral("Installiere Plug-Ins")); };
    options.Events.EntryStarted = [&](const QString& name) { frame_.AddLogEntry(name); };
    options.Events.Progress = [&](int percent) { host_.SetProgressPositions(percent, percent); };
    options.CancelRequested = [&] { return host_.CancelFlag().load(); };
    // "Abbruch" only sets the window's cancel flag; a transfer waiting on a silent server sees it
    // here and ends at once instead of at its time-out.
    QPointer<vx::base::TWebCopy> running;
    QTimer cancelWatch;
    cancelWatch.setInterval(50);
    connect(&cancelWatch, &QTimer::timeout, this, [&] {
        if (running && host_.CancelFlag()) running->Cancel();
    });
    options.TransferRuns = [&](vx::base::TWebCopy* copy) {
        running = copy;
        if (!copy) {
            cancelWatch.stop();
            return;
        }
        cancelWatch.start();
        if (bracket)
            connect(copy, &vx::base::TWebCopy::progress, this, [&](qint64 got, qint64 total) {
                if (total > 0) host_.SetProgressPositions(double(got) * 100 / double(total), -1);
            });
    };

    const vx::cleaning::TPluginCheckResult result = vx::cleaning::CheckForNewPlugins(options);
    closePanel();
    if (result.Outcome == vx::cleaning::TPluginCheck::Canceled)
        frame_.AddLogEntry(QStringLiteral("Abbruch durch Nutzer"), QString(), false, false, 0);
    else if (!result.Detail.isEmpty())
        frame_.AddLogEntry(result.Detail, QString(), false, false, result.DetailKind);
    const QString message = vx::cleaning::PluginCheckMessage(result.Outcome);
    switch (result.Outcome) {
    case vx::cleaning::TPluginCheck::UpToDate:
        frame_.ShowInfoMessage(message);
        break;
    case vx::cleaning::TPluginCheck::NoCompact:
    case vx::cleaning::TPluginCheck::Canceled:
        break;
    case vx::cleaning::TPluginCheck::Installed:
        frame_.ShowInfoMessage(message);
        frame_.Settings().PluginVersion = result.Version;
        if (recreate_) recreate_();
        break;
    default:
        frame_.ShowErrorMessage(message);
        break;
    }
}

}  // namespace vx::app
