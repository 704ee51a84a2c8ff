#pragma once
// Windows' tools as this system offers them: looked up on PATH (with or without ".exe") and
// started with an argument vector, never through a shell; and this user's processes by program.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vx::cleaning::ie::detail {

struct TToolRun {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;
    QString Error;  // why it did not start
};

// The tool's program file on PATH; empty when there is none.
QString FindTool(const QString& Name);
// Runs the tool in WorkDir (empty: ours) and waits up to TimeoutMs; a tool that overruns is ended.
TToolRun RunTool(const QString& Name, const QStringList& Args, const QString& WorkDir, uint32_t TimeoutMs);
// "status 3", "did not end within 20 s", "not found".
QString DescribeRun(const QString& Name, const TToolRun& Run);

// Whether a process of this user runs that program (".exe" optional, case ignored).
bool ProcessRunning(const QString& ExeName);

void Pause(int Ms);
int PauseMs();
uint32_t ToolTimeoutMs();

}  // namespace vx::cleaning::ie::detail
