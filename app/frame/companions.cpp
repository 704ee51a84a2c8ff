#include "app/frame/companions.h"

#include <signal.h>

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "frame_api/main_frame.h"
#include "base/quillmark_global_vars.h"
#include "base/task_types.h"
#include "platform/ipc_queue.h"
#include "platform/process.h"

namespace vx::app {

using vx::platform::ProcessObject;

namespace {

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The folder a suite program recorded for itself, else the main program's own folder. A RootDir
// that cannot be read counts as none.
QString suiteFolder(vx::base::TTaskApplication App, const QString& ProgramFolder) {
    QString folder;
    try {
        folder = vx::base::GetRootDir(App);
    } catch (const std::exception&) {
        folder.clear();
    }
    if (folder.isEmpty()) folder = ProgramFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool isFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

ProcessObject start(const QString& program) {
    return vx::platform::startProgram(native(program), {}, vx::platform::ShowState::Normal);
}

// The first window whose title holds the text (any case) comes to the front; a window that
// cannot be asked is passed over.
void bringToFront(const ProcessObject& process, const QString& TitlePart) {
    for (const vx::platform::WindowObject& window : process.GetWindows()) {
        const QString title = QString::fromStdString(window.GetText());
        if (window.GetHandle() != 0 && title.contains(TitlePart, Qt::CaseInsensitive)) {
            window.BringToForeground();
            return;
        }
    }
}

bool hasWindowTitled(const ProcessObject& process, const QString& TitlePart) {
    for (const vx::platform::WindowObject& window : process.GetWindows())
        if (window.GetHandle() != 0 &&
            QString::fromStdString(window.GetText()).contains(TitlePart, Qt::CaseInsensitive))
            return true;
    return false;
}

// Closes the program the gentle way: its windows as if the user closed them, or, when it shows
// none, the terminate signal, the quit message of this system. Its end is not awaited.
void closeGently(const ProcessObject& process) {
    const std::vector<vx::platform::WindowObject> windows = process.GetWindows();
    for (const vx::platform::WindowObject& window : windows) window.Close();
    if (windows.empty()) ::kill(process.pid(), SIGTERM);
}

}  // namespace

// ---- zone monitor

QString TCompanions::ZoneMonitorPath() const {
    return suiteFolder(vx::base::taWipezone, frame_.Folders().ProgramFolder) +
           QStringLiteral("VXWipezone");
}

bool TCompanions::IsZoneMonitorRunning(bool StartIfNotRunning) {
    const QString program = ZoneMonitorPath();
    if (!isFile(program)) return false;
    const ProcessObject running = ProcessObject::findByPath(native(program));
    if (running.isValid()) {
        running.WaitForInputIdle(FMonitorIdleWaitMs);
        if (running.IsStillValid()) return true;
    }
    if (!StartIfNotRunning || frame_.IsPortable()) return false;
    const ProcessObject started = start(program);
    started.WaitForInputIdle(FMonitorIdleWaitMs, true);
    return started.isValid();
}

bool TCompanions::StartZoneMonitor() {
    if (frame_.IsPortable()) return false;
    const QString program = ZoneMonitorPath();
    if (!isFile(program)) return false;
    if (ProcessObject::findByPath(native(program)).isValid()) return true;
    const ProcessObject started = start(program);
    if (!started.isValid()) return false;
    started.WaitForInputIdle(FMonitorStartWaitMs, true);
    return hasWindowTitled(started, QString::fromUtf8(kZoneMonitorTitle));
}

bool TCompanions::StopZoneMonitor() {
    if (frame_.IsPortable()) return false;
    const QString program = ZoneMonitorPath();
    if (!isFile(program)) return false;
    const ProcessObject running = ProcessObject::findByPath(native(program));
    if (!running.isValid()) return false;
    closeGently(running);
    return true;
}

bool TCompanions::SendZoneReload() {
    const char request = 1;
    char answer = 0;
    // The monitor reloads in its window's thread; a monitor that hangs must not hang us too.
    if (vx::platform::sendIpcMessage(kZoneReloadChannel, &request, 1, &answer, 1, FReloadWaitMs,
                                     true))
        return true;
    frame_.AddLogEntry(QStringLiteral("Die Löschzonenüberwachung hat die geänderten Zonen nicht "
                                      "bestätigt."),
                       QString(), false, true, 1);
    return false;
}

// ---- planner, starter, forensic module

QString TCompanions::SchedulerPath() const {
    return suiteFolder(vx::base::taShredder, frame_.Folders().ProgramFolder) + QStringLiteral("Ridaduzad8");
}

QString TCompanions::JobtenderPath() const {
    return suiteFolder(vx::base::taShredder, frame_.Folders().ProgramFolder) + QStringLiteral("Jobtender8");
}

QString TCompanions::ForensicToolPath() const {
    return frame_.Folders().ProgramFolder + QStringLiteral("Thumbscope");
}

bool TCompanions::PassesPortableGuard(int SenderTag) {
    if (SenderTag != 2) return true;
    frame_.ShowInfoOnce(
        QStringLiteral("Diese Funktion ist in der Portable Version nicht verfügbar"), 0);
    return false;
}

bool TCompanions::StartScheduler() {
    if (frame_.IsPortable()) return false;
    const QString program = SchedulerPath();
    if (!isFile(program)) return false;
    const ProcessObject running = ProcessObject::findByPath(native(program));
    if (running.isValid()) {
        bringToFront(running, QString::fromUtf8(kSchedulerTitle));
        return true;
    }
    const ProcessObject started = start(program);
    started.WaitFor(FProgramWaitMs, true);
    return started.isValid();
}

bool TCompanions::StartJobtender() {
    if (frame_.IsPortable()) return false;
    const QString program = JobtenderPath();
    if (!isFile(program)) return false;
    if (ProcessObject::findByPath(native(program)).isValid()) return true;
    const ProcessObject started = start(program);
    started.WaitForInputIdle(FProgramWaitMs);
    return started.isValid();
}

bool TCompanions::StopJobtender() {
    if (frame_.IsPortable()) return false;
    const QString program = JobtenderPath();
    if (!isFile(program)) return false;
    const ProcessObject running = ProcessObject::findByPath(native(program));
    if (!running.isValid()) return false;
    closeGently(running);
    return true;
}

void TCompanions::CheckAndStartForensicTool() {
    if (isFile(ForensicToolPath())) {
        StartOrActivateForensicTool();
        return;
    }
    const int answer = frame_.AskQuestionOnce(
        QStringLiteral("Das Forensik-Modul ist im Anwendungspfad nicht vorhanden.<br><br>Möchten "
                       "Sie die Forensik-Tool Miniaturansichten Internetseite besuchen?"),
        kForensicQuestionId, 7, true, 10, 7, true);
    if (answer == 6) frame_.OpenWithShell(vx::base::WebHomePage + QStringLiteral("thumbscope/"));
}

bool TCompanions::StartOrActivateForensicTool() {
    const QString program = ForensicToolPath();
    if (!isFile(program)) {
        frame_.ShowErrorMessage(
            QStringLiteral("Datei %1 nicht gefunden").arg(QStringLiteral("Thumbscope")));
        return false;
    }
    const ProcessObject running = ProcessObject::findByPath(native(program));
    if (running.isValid()) {
        bringToFront(running, QString::fromUtf8(kForensicToolTitle));
        return true;
    }
    const ProcessObject started = start(program);
    started.WaitFor(FProgramWaitMs, true);
    return started.isValid();
}

}  // namespace vx::app
