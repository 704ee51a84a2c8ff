#pragma once
// What the task starter does apart from its window: it reads the task list, arms one alarm per
// active task at its next due time, and hands a task whose alarm fires to the main program. The
// window shows it and forwards the user's and the planner's requests.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/task_types.h"
#include "tasks/tavo_alarms.h"

namespace vx::tasks {

// The alarm kind a task of that frequency is armed with; false for a value the record should
// not hold.
bool AlarmKindOf(vx::base::TTaskFrequency Frequency, TTavoTriggerKind& Kind);
// The time a task is armed for. A one-shot task keeps its stored time; a repeated one moves on by
// whole periods (60 minutes, 24 hours, 7 days of wall-clock time) to the first time not before
// Now, keeping its minute, time of day or weekday; a start task is due 300 seconds after Now.
TDateTime NextDueTime(vx::base::TTaskFrequency Frequency, TDateTime Stored, TDateTime Now);

// Hands a record to the main program; Reason says why not when false.
using THandOver = std::function<bool(const vx::base::TShredderTask& Task, QString* Reason)>;

class TJobtenderTasks {
public:
    explicit TJobtenderTasks(QString ScheduleFileName, TTavoClock Clock = TTavoClock::System());
    ~TJobtenderTasks();

    // Every line the starter shows in its log.
    std::function<void(const QString& Line)> OnLog;
    // The alarms were switched on (true) by a load or a reload, or off (false) by Deactivate.
    std::function<void(bool On)> OnActiveChanged;
    // SendTaskToMainProgram unless a test puts another in.
    THandOver HandOver;
    // The starter's settings file, where it notes until when it ran and which one-time tasks it
    // missed meanwhile (tasks/missed_tasks.h); empty: none is noted.
    QString WatchFileName;
    // Notes that the starter runs now, at most once a minute.
    void NoteAlive();

    // The first load at start; the alarms are switched on afterwards.
    void StartUp();
    // True when the task list exists. Records that cannot be armed (a second record with the same
    // UID, an unknown frequency, a time no calendar holds, a cut-off tail) are logged and passed
    // over; the rest is armed.
    bool LoadTasksAndArmAlarms();
    // Empties the alarm list and the dictionary, loads again and switches the alarms on. A
    // request that arrives while a task is being handed over waits until the hand-over ends, so
    // nothing the hand-over uses is freed beneath it.
    void Reload();
    // The alarms stay in the list but are not checked.
    void Deactivate();
    bool Enabled() const { return FEnabled; }
    bool ReloadPending() const { return FReloadPending; }

    // OnAlarm of the alarm component.
    void AlarmgeberAlarm(TTavoAlarms* Sender, TTavoAlarmItem* Alarm, TDateTime TriggerTime);
    // Hands a task of the main program over; every other program's task is only logged.
    bool DispatchTask(const vx::base::TShredderTask& Task);

    TTavoAlarms& Alarmgeber() { return *FAlarmgeber; }
    TDateTime LastAliveNote() const { return lastAlive_; }
    const std::map<QString, std::unique_ptr<vx::base::TShredderTask>>& TaskDictionary() const {
        return FTaskDictionary;
    }
    const QString& ScheduleFileName() const { return FScheduleFileName; }

private:
    void log(const QString& Line) const;
    void FreeTasks();
    void switchOn();
    // Logs the one-time tasks missed since the starter last ran.
    void reportMissed(const std::vector<vx::base::TShredderTask>& Records, TDateTime Now);

    QString FScheduleFileName;
    TTavoClock clock_;
    std::unique_ptr<TTavoAlarms> FAlarmgeber;
    std::map<QString, std::unique_ptr<vx::base::TShredderTask>> FTaskDictionary;
    bool FEnabled = false;
    bool FInHandOver = false;
    bool FReloadPending = false;
    TDateTime lastAlive_ = 0;
};

}  // namespace vx::tasks
