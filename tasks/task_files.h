#pragma once
// The task list "Schedule8.dat" and the one-click task files (".qmt"): task records back to back,
// 6264 bytes each, nothing else in the file.
#include <QString>

#include <vector>

#include "base/task_types.h"

namespace vx::tasks {

// "Schedule8.dat" in the suite's per-user data folder ("VXQuillmark").
QString TaskListFileName();

// Appends the records of the list to Tasks. A missing or empty file is an empty list. A file that
// cannot be read, or whose tail is shorter than a record, raises EInOutError after the complete
// records before it were appended. The file is opened for reading only.
void LoadTaskList(const QString& FileName, std::vector<vx::base::TShredderTask>& Tasks);
// Writes the whole list at once: a fresh file renamed onto the name (never through a link), so a
// failed write leaves the old list whole. EInOutError on failure.
void SaveTaskList(const QString& FileName, const std::vector<vx::base::TShredderTask>& Tasks);

// The record of a one-click task file: its first 6264 bytes (anything behind them is ignored).
// EInOutError when the file cannot be read or is shorter. Opened for reading only.
vx::base::TShredderTask ReadTaskFile(const QString& FileName);
// Writes a one-click task file whole (fresh file and rename). EInOutError on failure.
void WriteTaskFile(const QString& FileName, const vx::base::TShredderTask& Task);

}  // namespace vx::tasks
