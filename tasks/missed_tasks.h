#pragma once
// One-time tasks whose time passed while the task starter was not running (the user was logged
// out, the machine was off). The starter keeps in its settings file, Jobtender8.ini, until when it
// surely ran ([ACCESS] "Alive", written while it runs and after every task it fires). At its next
// start every active one-time task due after that and not after now was missed: the starter logs
// it once and records it under [Missed] (UID = due time), where the planner finds it to show.
#include <QString>

#include <map>
#include <vector>

#include "base/date_time.h"
#include "base/task_types.h"

namespace vx::tasks {

// The tasks missed since the starter last ran, in list order; they are recorded as missed and
// "Alive" becomes Now. Before the first "Alive" (the first start) none was missed.
std::vector<vx::base::TShredderTask> TakeMissedTasks(const QString& IniName,
                                                     const std::vector<vx::base::TShredderTask>& Tasks,
                                                     vx::base::TDateTime Now);
// The starter runs at Now.
void NoteStarterAlive(const QString& IniName, vx::base::TDateTime Now);
// UID → due time of every task recorded as missed.
std::map<QString, vx::base::TDateTime> MissedTasks(const QString& IniName);
// The task is still the one that was missed: same UID and due time, active and one-time (a task
// the user gave a new time is not).
bool IsMissed(const std::map<QString, vx::base::TDateTime>& Missed, const vx::base::TShredderTask& Task);

}  // namespace vx::tasks
