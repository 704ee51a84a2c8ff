// The starter's window over a sandboxed task list: "Aktiv" and the planner's reload, and a real
// broadcast that arrives while a hand-over pumps the events.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include "base/date_time.h"
#include "base/paths.h"
#include "base/profile_ini_file.h"
#include "platform/ipc_program.h"
#include "tasks/jobtender/fm_jobtender.h"
#include "tasks/task_files.h"
#include "tests/support/sandbox.h"

using namespace vx::tasks;
using namespace vx::base;

namespace {

class JobtenderForm : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QString::fromStdString(vxtest::Sandbox::current().makeDir("bin")) + "/";
        seams.ProgramFile = folder + "Jobtender8";
        seams.Clock = {[this] { return ticks; }, [this] { return now; }};
        seams.HandOver = [this](const TShredderTask& t, QString*) {
            handedOver << t.UIDText();
            if (duringHandOver) duringHandOver();
            return true;
        };
    }
    // The program socket of this process belongs to the sandbox of one test.
    void TearDown() override { vx::platform::ProgramEndpoint::instance().close(); }

    static TShredderTask task(const QString& uid, TTaskFrequency when, TDateTime time) {
        TShredderTask t{};
        t.Aktiv = 1;
        t.Zeitplan = when;
        t.Ausfuehrungszeit = time;
        t.SetUID(uid);
        t.SetBeschreibung("Aufgabe " + uid);
        return t;
    }
    void save(const std::vector<TShredderTask>& list) {
        SaveTaskList(GetUserDataFolder(seams.ProgramFile, "VXQuillmark") + "Schedule8.dat", list);
    }
    void pass() {
        ticks += 1000;
        form->Tasks()->Alarmgeber().CheckAlarms();
    }

    QString folder;
    uint32_t ticks = 0;
    TDateTime now = EncodeDateTime(2025, 4, 10, 12, 0, 0, 0);
    TJobtenderSeams seams;
    std::unique_ptr<TfmJobtender> form;
    QStringList handedOver;
    std::function<void()> duringHandOver;
};

}  // namespace

TEST_F(JobtenderForm, AReloadSwitchesTheStarterBackOnAndMenuAndIconSaySo) {
    save({task("{D}", tfDaily, now - 0.5)});
    form = std::make_unique<TfmJobtender>(seams);
    ASSERT_TRUE(form->FormCreate());
    EXPECT_TRUE(form->miAktiv->isChecked());
    EXPECT_EQ(form->TrayIconIndex(), 1);
    EXPECT_FALSE(form->CanClose());
    // The settings say a run is going on, and the folder is recorded for the others.
    TProfileIniFile ini(GetUserDataFolder(seams.ProgramFile, "VXQuillmark") + "Jobtender8.ini");
    EXPECT_TRUE(ini.ReadBool("Access", "Crash", false));
    EXPECT_TRUE(ini.ValueExists("ACCESS", "Lastaccess"));
    EXPECT_EQ(GetRootDir(taJobtender), folder);

    form->miAktiv->trigger();
    EXPECT_FALSE(form->miAktiv->isChecked());
    EXPECT_EQ(form->TrayIconIndex(), 0);
    EXPECT_FALSE(form->Tasks()->Alarmgeber().Active());
    EXPECT_EQ(form->Tasks()->Alarmgeber().Alarms().Count(), 1);
    EXPECT_TRUE(form->Memo1->toPlainText().contains("Geplante Aufgaben werden nicht gestartet!"));

    form->SchedulerChangedHook("WM_SECURE_ZONES_EDIT");
    EXPECT_FALSE(form->Tasks()->Alarmgeber().Active());
    form->SchedulerChangedHook("WM_SCHEDULER_CHANGED");
    EXPECT_TRUE(form->miAktiv->isChecked());
    EXPECT_EQ(form->TrayIconIndex(), 1);
    EXPECT_TRUE(form->Tasks()->Alarmgeber().Active());

    form->miBeendenClick();
    EXPECT_FALSE(ini.ReadBool("Access", "Crash", true));
}

TEST_F(JobtenderForm, ABroadcastDuringAPumpingHandOverReloadsAfterIt) {
    save({task("{ONE}", tfOneShot, now + 0.0001), task("{DAY}", tfDaily, now + 0.5)});
    form = std::make_unique<TfmJobtender>(seams);
    ASSERT_TRUE(form->FormCreate());
    bool pending = false;
    duringHandOver = [&] {
        // The planner saved its list and tells every starter of the session.
        ASSERT_GE(vx::platform::broadcastRegisteredMessage("WM_SCHEDULER_CHANGED"), 1);
        QElapsedTimer waited;
        waited.start();
        while (!form->Tasks()->ReloadPending() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        pending = form->Tasks()->ReloadPending();
        EXPECT_EQ(form->Tasks()->TaskDictionary().count("{ONE}"), 1u);
    };
    now += 0.001;
    pass();
    ASSERT_TRUE(pending);
    EXPECT_FALSE(form->Tasks()->ReloadPending());
    EXPECT_EQ(form->Memo1->toPlainText().count("Aufgabe {DAY}"), 2);
    for (int i = 0; i < 3; ++i) pass();
    EXPECT_EQ(handedOver, QStringList{"{ONE}"});
}
