#pragma once
// The system tools of the home page. Each row of the tool table names the Windows program the
// button stood for and the programs of a Linux desktop that do the same job, tried in order on
// PATH; the first one found is started with its arguments (an argument vector, never a shell).
// Rows without a counterpart start nothing; the button says so.
#include <QString>
#include <QStringList>

#include <vector>

namespace vx::app {

struct TToolCandidate {
    QString Program;
    QStringList Arguments;
};

struct TSystemTool {
    QString WindowsProgram;     // as the table of the Windows build names it
    QString WindowsParameters;  // passed only to rundll32.exe and mmc.exe there
    std::vector<TToolCandidate> Candidates;
};

// Rows 0 to 22.
const std::vector<TSystemTool>& SystemToolTable();

// The system-tool actions of the home page: name, caption and the row of the table (the Tag).
struct TSystemToolAction {
    const char* Name;
    const char* Caption;
    int Row;
};
const std::vector<TSystemToolAction>& SystemToolActions();

// Starts the first candidate of the row found on PATH. False for a row outside 0 to 22, a row
// without a counterpart, when none is installed or the start fails; nothing is shown.
bool RunSystemTool(int Index);
// Why RunSystemTool(Index) started nothing, for the user: no counterpart on Linux, none of the
// candidates installed (they are named), or the start failed.
QString SystemToolFailureText(int Index, const QString& Caption);

}  // namespace vx::app
