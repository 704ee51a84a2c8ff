#include "tasks/missed_tasks.h"

#include "base/profile_ini_file.h"

namespace vx::tasks {

using namespace vx::base;

namespace {

const QString kAccess = QStringLiteral("ACCESS");
const QString kAlive = QStringLiteral("Alive");
const QString kMissed = QStringLiteral("Missed");

// Times as the exact number the task list holds, so that a recorded time compares equal.
QString timeText(TDateTime Time) { return QString::number(Time, 'g', 17); }

bool timeOf(const QString& Text, TDateTime& Time) {
    bool ok = false;
    Time = Text.toDouble(&ok);
    return ok;
}

}  // namespace

std::vector<TShredderTask> TakeMissedTasks(const QString& IniName, const std::vector<TShredderTask>& Tasks,
                                           TDateTime Now) {
    std::vector<TShredderTask> missed;
    const std::map<QString, TDateTime> before = MissedTasks(IniName);
    TProfileIniFile ini(IniName);
    TDateTime alive = 0;
    const bool known = timeOf(ini.ReadString(kAccess, kAlive, QString()), alive);
    ini.BeginUpdate();
    // Tasks that left the list take their record along.
    for (const auto& [uid, time] : before) {
        bool listed = false;
        for (const TShredderTask& task : Tasks) listed = listed || task.UIDText().toUpper() == uid;
        if (!listed) ini.DeleteKey(kMissed, uid);
    }
    if (known) {
        for (const TShredderTask& task : Tasks) {
            if (!task.Aktiv || task.Zeitplan != tfOneShot) continue;
            if (task.Ausfuehrungszeit <= alive || task.Ausfuehrungszeit > Now) continue;
            if (IsMissed(before, task)) continue;  // told at an earlier start
            missed.push_back(task);
            ini.WriteString(kMissed, task.UIDText(), timeText(task.Ausfuehrungszeit));
        }
    }
    ini.WriteString(kAccess, kAlive, timeText(Now));
    ini.EndUpdate();
    return missed;
}

void NoteStarterAlive(const QString& IniName, TDateTime Now) {
    TProfileIniFile(IniName).WriteString(kAccess, kAlive, timeText(Now));
}

std::map<QString, TDateTime> MissedTasks(const QString& IniName) {
    std::map<QString, TDateTime> missed;
    TProfileIniFile ini(IniName);
    for (const QString& uid : ini.ReadSection(kMissed)) {
        TDateTime time = 0;
        if (timeOf(ini.ReadString(kMissed, uid, QString()), time)) missed[uid.toUpper()] = time;
    }
    return missed;
}

bool IsMissed(const std::map<QString, TDateTime>& Missed, const TShredderTask& Task) {
    if (!Task.Aktiv || Task.Zeitplan != tfOneShot) return false;
    const auto found = Missed.find(Task.UIDText().toUpper());
    return found != Missed.end() && found->second == Task.Ausfuehrungszeit;
}

}  // namespace vx::tasks
