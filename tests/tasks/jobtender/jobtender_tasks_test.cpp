// The starter's work without its window: due times, the load of a sandboxed task list with bad
// records in it, and the hand-over of a firing task with reloads arriving in the middle of it.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "base/date_time.h"
#include "tasks/jobtender/jobtender_tasks.h"
#include "tasks/missed_tasks.h"
#include "tasks/task_files.h"
#include "tests/support/sandbox.h"

using namespace vx::tasks;
using namespace vx::base;

namespace {

TDateTime at(int y, int m, int d, int h, int n = 0, int s = 0) {
    return EncodeDateTime(y, m, d, h, n, s, 0);
}

TShredderTask task(const QString& uid, TTaskFrequency when, TDateTime time, bool active = true) {
    TShredderTask t{};
    t.Aktiv = active;
    t.Auftrag = taShredder;
    t.Zeitplan = when;
    t.Ausfuehrungszeit = time;
    t.SetUID(uid);
    t.SetBeschreibung("Beschreibung " + uid);
    t.SetKommando(QStringLiteral("Online"));
    return t;
}

}  // namespace

TEST(NextDueTime, RepeatedTasksMoveByWholePeriodsAndOthersKeepTheirTime) {
    struct Case {
        const char* what;
        TTaskFrequency frequency;
        TDateTime stored, now, due;
    } cases[] = {
        // 6 January 2025 is a Monday, 10 April a Thursday, 14 April the next Monday.
        {"weekly", tfWeekly, at(2025, 1, 6, 8), at(2025, 4, 10, 12), at(2025, 4, 14, 8)},
        {"daily", tfDaily, at(2025, 1, 31, 10), at(2025, 3, 15, 12), at(2025, 3, 16, 10)},
        {"hourly", tfHourly, at(2025, 3, 15, 9, 20), at(2025, 3, 15, 14, 5),
         at(2025, 3, 15, 14, 20)},
        {"ahead stays", tfDaily, at(2025, 5, 1, 7), at(2025, 4, 1, 7), at(2025, 5, 1, 7)},
        {"one-shot past", tfOneShot, at(2024, 1, 1, 7), at(2025, 4, 1, 7), at(2024, 1, 1, 7)},
        {"start task", tfWindowstart, at(2020, 1, 1, 0), at(2025, 4, 1, 7),
         at(2025, 4, 1, 7, 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeToStr(NextDueTime(c.frequency, c.stored, c.now)),
                  DateTimeToStr(c.due))
            << c.what;
}

class Starter : public ::testing::Test {
protected:
    void SetUp() override {
        file = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/Schedule8.dat";
        tasks.OnLog = [this](const QString& line) { log << line; };
        tasks.HandOver = [this](const TShredderTask& t, QString*) {
            handedOver << t.UIDText();
            if (duringHandOver) duringHandOver();
            return true;
        };
    }
    void save(const std::vector<TShredderTask>& list, const QByteArray& tail = {}) {
        SaveTaskList(file, list);
        if (!tail.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(tail);
        }
    }
    void pass() {
        ticks += 1000;
        tasks.Alarmgeber().CheckAlarms();
    }
    QStringList armed() {
        QStringList names;
        for (int i = 0; i < tasks.Alarmgeber().Alarms().Count(); ++i)
            names << tasks.Alarmgeber().Alarms().Items(i)->Name;
        return names;
    }

    QString file;
    uint32_t ticks = 0;
    TDateTime now = at(2025, 4, 10, 12);
    TJobtenderTasks tasks{
        QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/Schedule8.dat",
        {[this] { return ticks; }, [this] { return now; }}};
    QStringList log, handedOver;
    std::function<void()> duringHandOver;
};

TEST_F(Starter, BadRecordsAreLoggedAndPassedOverWhileTheRestIsArmed) {
    TShredderTask unknown = task("{E}", tfDaily, now + 1);
    unknown.Zeitplan = TTaskFrequency(9);
    TShredderTask twice = task("{B}", tfHourly, now + 2);
    twice.SetBeschreibung("zweites B");
    save({task("{A}", tfOneShot, now - 1), task("{B}", tfDaily, at(2025, 1, 1, 13)), twice,
          task("{C}", tfDaily, now + 1, false), task("{D}", tfWeekly, now - 10), unknown,
          task("{F}", tfOneShot, now + 1)},
         QByteArray(100, 'x'));
    tasks.StartUp();

    EXPECT_EQ(armed(), (QStringList{"{B}", "{D}", "{F}"}));
    EXPECT_TRUE(tasks.Alarmgeber().Active());
    EXPECT_TRUE(tasks.Alarmgeber().TimerEnabled());
    EXPECT_EQ(tasks.Alarmgeber().Alarms().Items(0)->Time, at(2025, 4, 10, 13));
    // Inactive and past tasks stay known; the second "{B}" is not the one kept.
    EXPECT_EQ(tasks.TaskDictionary().size(), 6u);
    EXPECT_EQ(tasks.TaskDictionary().at("{B}")->BeschreibungText(), "Beschreibung {B}");
    const QString all = log.join('\n');
    EXPECT_TRUE(all.contains("Eintrag 3 der Aufgabenliste ({B})")) << all.toStdString();
    EXPECT_TRUE(all.contains("zweites B"));
    EXPECT_TRUE(all.contains("Eintrag 6 der Aufgabenliste ({E}) ist beschädigt"));
    EXPECT_TRUE(all.contains("Eintrag 8 der Aufgabenliste ist unvollständig"));
    // Per armed task its description, then its due time.
    const int b = log.indexOf("Beschreibung {B}");
    ASSERT_GE(b, 0);
    EXPECT_EQ(log.value(b + 1), DateTimeToStr(at(2025, 4, 10, 13)));
}

TEST_F(Starter, AReloadDuringAHandOverRunsAfterItAndNothingIsHandedOverTwice) {
    save({task("{ONE}", tfOneShot, now + 0.0001), task("{DAY}", tfDaily, now + 1)});
    tasks.StartUp();
    bool pendingSeen = false;
    duringHandOver = [&] {
        tasks.Alarmgeber().CheckAlarms();  // a timer event while the hand-over pumps
        tasks.Reload();                    // the planner's broadcast meanwhile
        pendingSeen = tasks.ReloadPending();
        EXPECT_EQ(armed().size(), 2);  // nothing freed beneath the hand-over
    };
    now += 0.001;
    pass();
    EXPECT_TRUE(pendingSeen);
    EXPECT_FALSE(tasks.ReloadPending());
    EXPECT_EQ(log.count("Beschreibung {DAY}"), 2);  // loaded again after the hand-over
    EXPECT_EQ(armed(), QStringList{"{DAY}"});       // the one-shot lies in the past now
    EXPECT_TRUE(tasks.Alarmgeber().Active());
    for (int i = 0; i < 3; ++i) pass();
    EXPECT_EQ(handedOver, QStringList{"{ONE}"});
    EXPECT_TRUE(log.contains(QStringLiteral("Online") + DateTimeToStr(now - 0.001 + 0.0001)));
}

TEST_F(Starter, SwitchingOffDuringAHandOverKeepsTheAlarmsOffAfterIt) {
    save({task("{ONE}", tfOneShot, now + 0.0001), task("{DAY}", tfDaily, now + 1)});
    tasks.StartUp();
    std::vector<bool> shown;
    tasks.OnActiveChanged = [&](bool on) { shown.push_back(on); };
    duringHandOver = [&] { tasks.Deactivate(); };
    now += 0.001;
    pass();
    EXPECT_FALSE(tasks.Alarmgeber().Active());
    EXPECT_EQ(shown, std::vector<bool>{false});
    tasks.Reload();
    EXPECT_TRUE(tasks.Alarmgeber().Active());
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(Starter, AFailedHandOverIsLoggedAndOtherProgramsTasksAreNotHandedOver) {
    TShredderTask other = task("{O}", tfOneShot, now + 0.0001);
    other.Auftrag = taKestrid;
    save({task("{S}", tfDaily, now + 0.0001), other});
    tasks.HandOver = [this](const TShredderTask& t, QString* reason) {
        handedOver << t.UIDText();
        *reason = QStringLiteral("kein Hauptprogramm");
        return false;
    };
    tasks.StartUp();
    now += 0.001;
    pass();
    EXPECT_EQ(handedOver, QStringList{"{S}"});
    EXPECT_TRUE(log.contains("Übergabe an Rirozere fehlgeschlagen: Beschreibung {S}"))
        << log.join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Online") + DateTimeToStr(now - 0.001 + 0.0001)), 2);
}

TEST_F(Starter, AOneTimeTaskThatDidNotReachTheMainProgramIsTriedAgainAMinuteLater) {
    save({task("{ONE}", tfOneShot, now + 0.0001)});
    bool reachable = false;
    tasks.HandOver = [&](const TShredderTask& t, QString* reason) {
        handedOver << t.UIDText();
        *reason = QStringLiteral("kein RootDir");
        return reachable;
    };
    tasks.StartUp();
    now += 0.001;
    pass();
    EXPECT_EQ(handedOver, QStringList{"{ONE}"});
    EXPECT_EQ(armed(), QStringList{"{ONE}"}) << "not used up by the failed hand-over";
    EXPECT_EQ(tasks.TaskDictionary().count("{ONE}"), 1u);

    // Not again before the minute is over; then it reaches the program and is used up.
    now = IncSecond(now, 30);
    pass();
    EXPECT_EQ(handedOver.size(), 1);
    reachable = true;
    now = IncSecond(now, 31);
    pass();
    EXPECT_EQ(handedOver, (QStringList{"{ONE}", "{ONE}"}));
    EXPECT_TRUE(armed().isEmpty());
    EXPECT_EQ(tasks.TaskDictionary().count("{ONE}"), 0u);
    for (int i = 0; i < 3; ++i) pass();
    EXPECT_EQ(handedOver.size(), 2);
}

// A one-time task whose time passed while no starter ran is logged at the next start, once; one
// the starter fired before it ended, one from before its last run, an inactive or a repeated one is
// not. The planner reads the record and shows the task as missed while it keeps that time.
TEST_F(Starter, AOneTimeTaskMissedWhileNoStarterRanIsLoggedOnceAtTheNextStart) {
    const QString watch = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/Jobtender8.ini";
    tasks.WatchFileName = watch;
    const TDateTime start = now;
    save({task("{SOON}", tfOneShot, now + 0.0001), task("{LATER}", tfOneShot, now + 1),
          task("{OFF}", tfOneShot, now + 1, false), task("{DAY}", tfDaily, now + 0.5)});
    tasks.StartUp();  // the first start: nothing can have been missed
    EXPECT_FALSE(log.join('\n').contains("Verpasst"));
    now += 0.001;
    pass();
    ASSERT_EQ(handedOver, QStringList{"{SOON}"});

    // The starter ended here; two days later it starts again.
    const auto restart = [&](TDateTime when) {
        QStringList lines;
        TJobtenderTasks next{file, {[this] { return ticks; }, [when] { return when; }}};
        next.WatchFileName = watch;
        next.OnLog = [&lines](const QString& line) { lines << line; };
        next.StartUp();
        return lines.filter("Verpasst");
    };
    const QStringList missed = restart(now + 2);
    ASSERT_EQ(missed.size(), 1) << missed.join('\n').toStdString();
    EXPECT_TRUE(missed[0].contains("Beschreibung {LATER}"));
    EXPECT_TRUE(missed[0].contains(DateTimeToStr(start + 1)));
    EXPECT_TRUE(restart(now + 3).isEmpty()) << "told once";

    const auto recorded = MissedTasks(watch);
    EXPECT_TRUE(IsMissed(recorded, task("{LATER}", tfOneShot, start + 1)));
    EXPECT_FALSE(IsMissed(recorded, task("{LATER}", tfOneShot, start + 4))) << "given a new time";
    EXPECT_FALSE(IsMissed(recorded, task("{SOON}", tfOneShot, start + 0.0001)));
    // A task that left the list takes its record along.
    save({task("{DAY}", tfDaily, now + 0.5)});
    restart(now + 4);
    EXPECT_TRUE(MissedTasks(watch).empty());
}
