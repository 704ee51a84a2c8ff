#include "tasks/jobtender/jobtender_tasks.h"

#include <QFileInfo>

#include <cmath>
#include <vector>

#include "base/in_out_error.h"
#include "base/profile_ini_file.h"
#include "tasks/hand_over.h"
#include "tasks/missed_tasks.h"
#include "tasks/task_files.h"

namespace vx::tasks {

using namespace vx::base;

namespace {

constexpr qint64 kStartTaskDelaySeconds = 300;
constexpr qint64 kHandOverRetrySeconds = 60;

// Years 1 to 9999: what the date routines and the alarm component can move.
bool isCalendarTime(TDateTime Time) {
    return std::isfinite(Time) && Time >= -693593.0 && Time < 2958466.0;
}

qint64 periodMs(TTaskFrequency Frequency) {
    switch (Frequency) {
        case tfHourly: return 60LL * 60 * 1000;
        case tfDaily: return MSecsPerDay;
        case tfWeekly: return 7 * MSecsPerDay;
        default: return 0;
    }
}

}  // namespace

bool AlarmKindOf(TTaskFrequency Frequency, TTavoTriggerKind& Kind) {
    switch (Frequency) {
        case tfOneShot: Kind = tkOneShot; return true;
        case tfHourly: Kind = tkEachHour; return true;
        case tfDaily: Kind = tkEachDay; return true;
        case tfWeekly: Kind = tkEachWeek; return true;
        case tfWindowstart: Kind = tkOneShot; return true;
    }
    return false;
}

TDateTime NextDueTime(TTaskFrequency Frequency, TDateTime Stored, TDateTime Now) {
    if (Frequency == tfWindowstart) return IncSecond(Now, kStartTaskDelaySeconds);
    const qint64 period = periodMs(Frequency);
    if (period == 0 || !(Stored < Now)) return Stored;
    // Whole periods at once: the same value the calendar steps (years, months, weeks, days,
    // hours) reach, as each of them is a whole number of the task's periods.
    const qint64 behind = MilliSecondsBetween(Now, Stored);
    TDateTime due = IncMilliSecond(Stored, (behind + period - 1) / period * period);
    while (due < Now) due = IncMilliSecond(due, period);
    return due;
}

TJobtenderTasks::TJobtenderTasks(QString ScheduleFileName, TTavoClock Clock)
    : FScheduleFileName(std::move(ScheduleFileName)),
      clock_(Clock.Ticks && Clock.Now ? std::move(Clock) : TTavoClock::System()),
      FAlarmgeber(std::make_unique<TTavoAlarms>(nullptr, clock_)) {
    HandOver = [](const TShredderTask& Task, QString* Reason) {
        return SendTaskToMainProgram(Task, THandOverOptions{}, Reason);
    };
    FAlarmgeber->OnAlarm = [this](TTavoAlarms* Sender, TTavoAlarmItem* Alarm, TDateTime When) {
        AlarmgeberAlarm(Sender, Alarm, When);
    };
}

TJobtenderTasks::~TJobtenderTasks() {
    FAlarmgeber->SetActive(false);
    FAlarmgeber->OnAlarm = nullptr;
}

void TJobtenderTasks::log(const QString& Line) const {
    if (OnLog) OnLog(Line);
}

void TJobtenderTasks::switchOn() {
    FEnabled = true;
    FAlarmgeber->SetActive(true);
    if (OnActiveChanged) OnActiveChanged(true);
}

void TJobtenderTasks::StartUp() {
    LoadTasksAndArmAlarms();
    switchOn();
}

void TJobtenderTasks::FreeTasks() { FTaskDictionary.clear(); }

bool TJobtenderTasks::LoadTasksAndArmAlarms() {
    if (!QFileInfo::exists(FScheduleFileName)) return false;
    std::vector<TShredderTask> records;
    QString readError;
    try {
        LoadTaskList(FScheduleFileName, records);
    } catch (const EInOutError& error) {
        readError = QString::fromLocal8Bit(error.what());
    }

    const TDateTime now = clock_.Now();
    reportMissed(records, now);
    for (size_t i = 0; i < records.size(); ++i) {
        const QString uid = records[i].UIDText();
        const QString which =
            QStringLiteral("Eintrag %1 der Aufgabenliste (%2)").arg(i + 1).arg(uid);
        if (FTaskDictionary.count(uid)) {
            log(which + QStringLiteral(" hat dieselbe Kennung wie ein früherer Eintrag und wird "
                                       "übergangen: ") +
                records[i].BeschreibungText());
            continue;
        }
        TShredderTask* task =
            FTaskDictionary.emplace(uid, std::make_unique<TShredderTask>(records[i]))
                .first->second.get();
        if (!task->Aktiv) continue;

        TTavoTriggerKind kind = tkOneShot;
        if (!AlarmKindOf(task->Zeitplan, kind)) {
            log(which + QStringLiteral(" ist beschädigt (unbekannter Zeitplan %1) und wird "
                                       "übergangen.")
                            .arg(int(task->Zeitplan)));
            continue;
        }
        if (task->Zeitplan != tfWindowstart && !isCalendarTime(task->Ausfuehrungszeit)) {
            log(which + QStringLiteral(" ist beschädigt (ungültige Ausführungszeit) und wird "
                                       "übergangen."));
            continue;
        }
        task->Ausfuehrungszeit = NextDueTime(task->Zeitplan, task->Ausfuehrungszeit, now);
        if (task->Ausfuehrungszeit > now) {
            FAlarmgeber->Add(uid, task->Ausfuehrungszeit, kind, true);
            log(task->BeschreibungText());
            log(DateTimeToStr(task->Ausfuehrungszeit));
        }
    }
    if (!readError.isEmpty())
        log(QStringLiteral("Eintrag %1 der Aufgabenliste ist unvollständig oder nicht lesbar und "
                           "wird übergangen: %2")
                .arg(records.size() + 1)
                .arg(readError));
    return true;
}

void TJobtenderTasks::reportMissed(const std::vector<TShredderTask>& Records, TDateTime Now) {
    if (WatchFileName.isEmpty()) return;
    try {
        for (const TShredderTask& task : TakeMissedTasks(WatchFileName, Records, Now))
            log(QStringLiteral("Verpasst (Aufgabenstarter lief nicht): ") + task.BeschreibungText() +
                QStringLiteral(" ") + DateTimeToStr(task.Ausfuehrungszeit));
        lastAlive_ = Now;
    } catch (const EIniFileException& error) {
        log(error.text());
    }
}

void TJobtenderTasks::NoteAlive() {
    if (WatchFileName.isEmpty()) return;
    const TDateTime now = clock_.Now();
    if (now - lastAlive_ < 60.0 / 86400.0) return;
    try {
        NoteStarterAlive(WatchFileName, now);
        lastAlive_ = now;
    } catch (const EIniFileException& error) {
        log(error.text());
    }
}

void TJobtenderTasks::Reload() {
    if (FInHandOver) {
        FReloadPending = true;
        return;
    }
    FReloadPending = false;
    FAlarmgeber->SetActive(false);
    FAlarmgeber->Alarms().Clear();
    FreeTasks();
    LoadTasksAndArmAlarms();
    switchOn();
}

void TJobtenderTasks::Deactivate() {
    FEnabled = false;
    FAlarmgeber->SetActive(false);
    if (OnActiveChanged) OnActiveChanged(false);
}

void TJobtenderTasks::AlarmgeberAlarm(TTavoAlarms*, TTavoAlarmItem* Alarm, TDateTime) {
    const QString uid = Alarm->Name;
    const auto found = FTaskDictionary.find(uid);
    if (found == FTaskDictionary.end()) return;
    // The hand-over runs the event loop: the record is read from a copy of its own.
    const TShredderTask task = *found->second;

    FAlarmgeber->SetActive(false);
    FInHandOver = true;
    // The alarms come back on as the owner last wished, and a reload asked for meanwhile is
    // carried out now that nothing uses the old records any more.
    const auto finish = [this] {
        FInHandOver = false;
        // Fired: the task is not missed, whatever becomes of the starter now.
        lastAlive_ = 0;
        NoteAlive();
        if (FReloadPending)
            Reload();
        else
            FAlarmgeber->SetActive(FEnabled);
    };
    try {
        log(task.KommandoText() + DateTimeToStr(task.Ausfuehrungszeit));
        const bool handedOver = DispatchTask(task);
        if (task.Zeitplan == tfOneShot) {
            if (handedOver || task.Auftrag != taShredder) {
                FTaskDictionary.erase(uid);
            } else {
                // A one-time task that did not reach the main program is not used up: it is
                // tried again a minute later, for as long as the starter runs.
                const TDateTime retry = IncSecond(clock_.Now(), kHandOverRetrySeconds);
                found->second->Ausfuehrungszeit = retry;
                FAlarmgeber->Add(uid, retry, tkOneShot, true);
                log(QStringLiteral("Neuer Versuch um ") + DateTimeToStr(retry));
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool TJobtenderTasks::DispatchTask(const TShredderTask& Task) {
    if (Task.Auftrag != taShredder) return false;
    QString reason;
    if (HandOver && HandOver(Task, &reason)) return true;
    log(QStringLiteral("Übergabe an Rirozere fehlgeschlagen: ") + Task.BeschreibungText());
    if (!reason.isEmpty()) log(reason);
    return false;
}

}  // namespace vx::tasks
