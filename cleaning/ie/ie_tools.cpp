#include "cleaning/ie/ie_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cleaning/ie/web_cache.h"
#include "platform/process.h"
#include "platform/process_snapshot.h"

namespace vx::cleaning::ie {

namespace {
int gPauseMs = 500;
uint32_t gToolTimeoutMs = 20000;

// The program file's name without ".exe", lower case: how a Windows name is matched here.
QString programKey(const QString& Name) {
    QString n = QFileInfo(Name).fileName().toLower();
    if (n.endsWith(QLatin1String(".exe"))) n.chop(4);
    return n;
}

std::vector<vx::platform::ProcessEntry> processesOf(const QString& ExeName) {
    std::vector<vx::platform::ProcessEntry> all, hits;
    if (!vx::platform::userProcessSnapshot(all)) return hits;
    const QString key = programKey(ExeName);
    for (const auto& p : all)
        if (programKey(QString::fromStdString(p.path)) == key) hits.push_back(p);
    return hits;
}

}  // namespace

void SetWebCachePausesForTesting(int PauseMs, uint32_t ToolTimeoutMs) {
    gPauseMs = PauseMs;
    gToolTimeoutMs = ToolTimeoutMs;
}

bool EndProcessesByName(const QString& ExeName) {
    bool result = true;
    for (const auto& p : processesOf(ExeName)) {
        vx::platform::ProcessObject process = vx::platform::ProcessObject::fromPid(p.pid);
        if (!process.isValid() || !process.IsStillValid()) continue;
        // Asked to close its windows first, as a user would; ended for good when it stays.
        for (const auto& window : process.GetWindows()) window.Close();
        if (process.WaitFor(uint32_t(detail::PauseMs()))) continue;
        std::string reason;
        if (!vx::platform::killUserProcess(p.pid, 2000, reason)) result = false;
    }
    return result;
}

namespace detail {

void Pause(int Ms) {
    if (Ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}
int PauseMs() { return gPauseMs; }
uint32_t ToolTimeoutMs() { return gToolTimeoutMs; }

bool ProcessRunning(const QString& ExeName) { return !processesOf(ExeName).empty(); }

QString FindTool(const QString& Name) {
    QString path = QStandardPaths::findExecutable(Name);
    if (path.isEmpty() && !Name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        path = QStandardPaths::findExecutable(Name + QStringLiteral(".exe"));
    return path;
}

TToolRun RunTool(const QString& Name, const QStringList& Args, const QString& WorkDir, uint32_t TimeoutMs) {
    TToolRun run;
    const QString program = FindTool(Name);
    if (program.isEmpty()) {
        run.Error = QStringLiteral("nicht gefunden");
        return run;
    }
    std::vector<std::string> argv;
    for (const QString& a : Args) argv.push_back(a.toStdString());
    std::string error;
    vx::platform::ProcessObject process = vx::platform::startProgram(
        program.toStdString(), argv, vx::platform::ShowState::Hidden, WorkDir.toStdString(), &error);
    if (!process.isValid()) {
        run.Error = QString::fromStdString(error);
        return run;
    }
    run.Started = true;
    if (!process.WaitFor(TimeoutMs)) {
        run.TimedOut = true;
        std::string reason;
        vx::platform::killUserProcess(process.pid(), 2000, reason);
        process.WaitFor(2000);
        return run;
    }
    run.ExitCode = process.exitCode().value_or(-1);
    return run;
}

QString DescribeRun(const QString& Name, const TToolRun& Run) {
    if (!Run.Started)
        return QStringLiteral("%1 konnte nicht gestartet werden (%2)").arg(Name, Run.Error);
    if (Run.TimedOut)
        return QStringLiteral("%1 hat nicht innerhalb von %2 s geendet und wurde beendet")
            .arg(Name)
            .arg(double(ToolTimeoutMs()) / 1000.0);
    return QStringLiteral("%1 endete mit Status %2").arg(Name).arg(Run.ExitCode);
}

}  // namespace detail

}  // namespace vx::cleaning::ie
