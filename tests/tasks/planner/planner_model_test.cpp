// The planner's widget-free part: the task list model, the name lookups, the command items and
// the choice of drives.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "base/date_time.h"
#include "tasks/planner/drive_filter.h"
#include "tasks/planner/task_commands.h"
#include "tasks/planner/task_list_model.h"
#include "tasks/planner/task_names.h"
#include "tasks/missed_tasks.h"
#include "tasks/task_files.h"
#include "tests/support/sandbox.h"

using namespace vx::base;
using namespace vx::tasks;

namespace {

TShredderTask task(const QString& uid, TTaskFrequency frequency = tfDaily, bool active = true,
                   TDateTime at = EncodeDateTime(2030, 5, 6, 7, 8, 9, 0)) {
    TShredderTask t{};
    t.Aktiv = active;
    t.Auftrag = taShredder;
    t.Zeitplan = frequency;
    t.Ausfuehrungszeit = at;
    t.SetUID(uid);
    t.SetBeschreibung("Beschreibung " + uid);
    t.SetKommando("Online");
    return t;
}

QStringList uids(const std::vector<TShredderTask>& records) {
    QStringList out;
    for (const auto& r : records) out << r.UIDText();
    return out;
}

}  // namespace

TEST(TaskListModel, ShowsTheLastRecordFirstAndSavesTheGridOrder) {
    const std::string file = vxtest::Sandbox::current().tmpDir() + "/Schedule8.dat";
    SaveTaskList(QString::fromStdString(file), {task("A"), task("B"), task("C")});
    std::vector<TShredderTask> loaded;
    LoadTaskList(QString::fromStdString(file), loaded);

    TTaskListModel model;
    model.LoadRecords(loaded);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, TTaskListModel::colUID), Qt::DisplayRole).toString(), "C");
    EXPECT_EQ(model.data(model.index(2, TTaskListModel::colNumber), Qt::DisplayRole).toInt(), 3);
    EXPECT_EQ(model.data(model.index(0, TTaskListModel::colAktiv), Qt::DisplayRole), "AKTIV");
    EXPECT_EQ(model.data(model.index(0, TTaskListModel::colZeitplan), Qt::DisplayRole), "Täglich");

    SaveTaskList(QString::fromStdString(file), model.Records());
    std::vector<TShredderTask> saved;
    LoadTaskList(QString::fromStdString(file), saved);
    EXPECT_EQ(uids(saved), (QStringList{"C", "B", "A"}));
    // The time is the record's double, not its text read back (which would lose the seconds).
    EXPECT_EQ(saved[0].Ausfuehrungszeit, loaded[2].Ausfuehrungszeit);
}

TEST(TaskListModel, EditReactivatesAndKeepsTheUidANewTaskGetsOne) {
    TTaskListModel model;
    model.LoadRecords({task("{KEEP}", tfWeekly, false)});
    TWizardResult result;
    result.Ausfuehrungszeit = EncodeDateTime(2031, 1, 2, 3, 4, 5, 0);
    result.Zeitplan = tfHourly;
    result.Beschreibung = "neu";
    result.Kommando = CommandText({"Online", "Freispeicher | /"});
    result.ShutDown = true;
    EXPECT_EQ(model.StoreWizardResult(0, result), 0);
    const TShredderTask& edited = model.Record(0);
    EXPECT_EQ(edited.Aktiv, 1);
    EXPECT_EQ(edited.UIDText(), "{KEEP}");
    EXPECT_EQ(edited.Zeitplan, tfHourly);
    EXPECT_EQ(edited.ShutDown, 1);
    EXPECT_EQ(edited.KommandoText(), "Online,\"Freispeicher | /\"");

    EXPECT_EQ(model.StoreWizardResult(-1, result), 0);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Record(1).UIDText(), "{KEEP}");
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")
                    .match(model.Record(0).UIDText())
                    .hasMatch());
}

TEST(TaskListModel, ACopyGoesToTheTopWithANewUidAndEverythingElseTheSame) {
    TShredderTask original = task("{ORIGINAL}", tfWeekly, false);
    original.ShutDown = 1;
    TTaskListModel model;
    model.LoadRecords({original, task("OTHER")});
    // Row 1 is the original (the file's first record).
    EXPECT_EQ(model.CopyTask(1), 0);
    ASSERT_EQ(model.rowCount(), 3);
    const TShredderTask& copy = model.Record(0);
    EXPECT_EQ(copy.UIDText().size(), 38);
    EXPECT_NE(copy.UIDText(), original.UIDText());
    EXPECT_EQ(model.Record(2).UIDText(), "{ORIGINAL}");
    EXPECT_EQ(copy.Aktiv, 0);
    EXPECT_EQ(copy.ShutDown, 1);
    EXPECT_EQ(copy.Zeitplan, tfWeekly);
    EXPECT_EQ(copy.Ausfuehrungszeit, original.Ausfuehrungszeit);
    EXPECT_EQ(copy.BeschreibungText(), original.BeschreibungText());
    EXPECT_EQ(copy.KommandoText(), original.KommandoText());
}

TEST(TaskListModel, RemovingExpiredTasksTakesPastOneShotsOnly) {
    const TDateTime now = EncodeDateTime(2030, 6, 1, 12, 0, 0, 0);
    const TDateTime past = IncSecond(now, -1);
    const TDateTime future = IncMinute(now, 5);
    struct Case {
        const char* uid;
        TTaskFrequency frequency;
        bool active;
        TDateTime at;
        bool stays;
    };
    const Case cases[] = {
        {"past-once-active", tfOneShot, true, past, false},
        {"past-once-resting", tfOneShot, false, past, false},
        {"future-once", tfOneShot, true, future, true},
        {"past-hourly", tfHourly, true, past, true},
        {"past-daily", tfDaily, false, past, true},
        {"past-weekly", tfWeekly, true, past, true},
        {"past-start", tfWindowstart, true, past, true},
    };
    std::vector<TShredderTask> records;
    QStringList staying;
    for (const Case& c : cases) {
        records.push_back(task(c.uid, c.frequency, c.active, c.at));
        if (c.stays) staying.prepend(c.uid);
    }
    TTaskListModel model;
    model.LoadRecords(records);
    EXPECT_EQ(model.RemoveOldTasks(now), 2);
    EXPECT_EQ(uids(model.Records()), staying);
}

TEST(TaskListModel, RunNowAndOneClickRecords) {
    TShredderTask resting = task("{GUID}", tfWeekly, false);
    resting.ShutDown = 1;
    TTaskListModel model;
    model.LoadRecords({resting});
    const TDateTime now = EncodeDateTime(2030, 1, 1, 10, 0, 0, 0);

    const TShredderTask run = model.RunNowRecord(0, now);
    EXPECT_EQ(run.Aktiv, 1);
    EXPECT_EQ(run.ShutDown, 1);
    EXPECT_EQ(run.Zeitplan, tfOneShot);
    EXPECT_EQ(run.Ausfuehrungszeit, now);
    EXPECT_EQ(run.UIDText(), "{GUID}");

    for (bool endMain : {true, false}) {
        const TShredderTask file = model.OneClickRecord(0, endMain, now);
        EXPECT_EQ(file.Aktiv, 1);
        EXPECT_EQ(file.Zeitplan, tfWeekly);
        EXPECT_EQ(file.Ausfuehrungszeit, now);
        EXPECT_EQ(file.ShutDown, 1);
        EXPECT_EQ(file.UIDText(), endMain ? "shutdown" : "{GUID}");
    }
    // Neither touched the list.
    EXPECT_EQ(model.Record(0).Aktiv, 0);
}

TEST(TaskNames, LookupsIgnoreCaseAndStartIsTheWindowStart) {
    EXPECT_EQ(ApplicationFromName("RIROZERE"), taShredder);
    EXPECT_EQ(ApplicationFromName("Jobtender"), taJobtender);
    EXPECT_EQ(ApplicationFromName("unbekannt"), taShredder);
    EXPECT_EQ(FrequencyFromName("start"), tfWindowstart);
    EXPECT_EQ(FrequencyFromName("wöchentlich"), tfWeekly);
    EXPECT_EQ(FrequencyFromName("unbekannt"), tfOneShot);
}

TEST(TaskCommands, ItemsInTheirLinuxForm) {
    EXPECT_EQ(DriveItem(TDriveCommand::Freispeicher, "/media/stick/"), "Freispeicher | /media/stick/");
    EXPECT_EQ(DriveItem(TDriveCommand::Clustertips, "/"), "Clustertips | /");
    EXPECT_EQ(DriveItem(TDriveCommand::Dateinamen, "/mnt/daten/"), "Dateinamen | /mnt/daten/");
    EXPECT_EQ(ProfileItem(TProfileCommand::Online), "Online");
    EXPECT_EQ(ProfileItem(TProfileCommand::Online, "/home/anna/p.opr"), "Online | /home/anna/p.opr");
    EXPECT_EQ(ProfileItem(TProfileCommand::Systemfehler, "/r.rpr"), "Systemfehler | /r.rpr");
    EXPECT_EQ(DirectoryItem("/tmp/alt", "", false), "Verzeichnis | /tmp/alt|*.*");
    EXPECT_EQ(DirectoryItem("/tmp/alt", "*.tmp;", true), "Verzeichnis | /tmp/alt|*.tmp;|REC");

    // The example task: the items with blanks stand in quotes, the bare word does not.
    const QStringList items = {"Freispeicher | /", "Online", "Verzeichnis | /tmp|*.tmp;|REC"};
    const QString text = CommandText(items);
    EXPECT_EQ(text, "\"Freispeicher | /\",Online,\"Verzeichnis | /tmp|*.tmp;|REC\"");
    EXPECT_EQ(CommandItems(text), items);
    EXPECT_EQ(CommandItems(CommandText({"Verzeichnis | /a \"b\",c|*.*"})),
              QStringList{"Verzeichnis | /a \"b\",c|*.*"});
}

TEST(TaskCommands, EqualItemsAndRefusedArguments) {
    QStringList items;
    EXPECT_EQ(AddCommandItem(items, "Online"), TAddResult::Added);
    EXPECT_EQ(AddCommandItem(items, "ONLINE"), TAddResult::AlreadyThere);
    EXPECT_EQ(AddCommandItem(items, "Online | /p.opr"), TAddResult::Added);
    EXPECT_EQ(AddCommandItem(items, "Verzeichnis | /home/Anna/Alt|*.*"), TAddResult::Added);
    // Paths that differ in case are different folders here.
    EXPECT_EQ(AddCommandItem(items, "Verzeichnis | /home/anna/alt|*.*"), TAddResult::Added);
    EXPECT_EQ(AddCommandItem(items, "verzeichnis | /home/anna/alt|*.*"), TAddResult::AlreadyThere);
    EXPECT_EQ(items.size(), 4);

    EXPECT_TRUE(ArgumentRefused("/tmp/a|b"));
    EXPECT_TRUE(ArgumentRefused("*.tmp|REC"));
    EXPECT_TRUE(ArgumentRefused("/tmp/zwei\nZeilen"));
    EXPECT_FALSE(ArgumentRefused("/tmp/mit Blank, Komma und \"Quote\""));

    // A command text that would be cut inside the record takes no further item.
    QStringList full = {"Verzeichnis | /" + QString(2570, 'x') + "|*.*"};
    EXPECT_EQ(AddCommandItem(full, "Verzeichnis | /" + QString(40, 'y') + "|*.*"),
              TAddResult::TooLong);
    EXPECT_EQ(full.size(), 1);
}

TEST(FilterDrives, KeepsWritableFixedAndRemovableDrives) {
    using vx::platform::DriveKind;
    const auto drive = [](const char* point, DriveKind kind, bool readOnly = false) {
        vx::platform::Volume v;
        v.mountPoint = point;
        v.kind = kind;
        v.readOnly = readOnly;
        v.mounted = true;
        return v;
    };
    const std::vector<vx::platform::Volume> table = {
        drive("/media/cdrom/", DriveKind::Optical, true),
        drive("/", DriveKind::Fixed),
        drive("/run/", DriveKind::Ram),
        drive("/snap/core/1/", DriveKind::Fixed, true),  // squashfs
        drive("/mnt/nfs/", DriveKind::Network),
        drive("/media/stick/", DriveKind::Removable),
        drive("/mnt/unbekannt/", DriveKind::Unknown),
    };
    int selected = -2;
    const auto kept = FilterDrives(table, &selected);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].mountPoint, "/");
    EXPECT_EQ(kept[1].mountPoint, "/media/stick/");
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(FilterDrives({table[0], table[2]}, &selected).empty());
    EXPECT_EQ(selected, -1);
}

// A one-time task the starter recorded as missed reads "VERPASST" in the list until it gets a new
// time; the other tasks keep their state.
TEST(TaskListModel, AMissedOneTimeTaskShowsAsMissedUntilItGetsANewTime) {
    const QString watch = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/Jobtender8.ini";
    const TDateTime due = EncodeDateTime(2030, 5, 6, 7, 8, 9, 0);
    const std::vector<TShredderTask> list{task("ONCE", tfOneShot), task("DAY"), task("OFF", tfOneShot, false)};
    TakeMissedTasks(watch, list, due - 1);  // the starter ran until a day before
    ASSERT_EQ(TakeMissedTasks(watch, list, due + 1).size(), 1u);

    TTaskListModel model;
    model.Missed = MissedTasks(watch);
    model.LoadRecords(list);
    const auto state = [&model](int row) {
        return model.data(model.index(row, TTaskListModel::colAktiv), Qt::DisplayRole).toString();
    };
    EXPECT_EQ((QStringList{state(2), state(1), state(0)}), (QStringList{"VERPASST", "AKTIV", "RUHT"}));
    TWizardResult later = model.WizardInput(2);
    later.Ausfuehrungszeit = due + 2;
    model.StoreWizardResult(2, later);
    EXPECT_EQ(state(2), "AKTIV");
}
