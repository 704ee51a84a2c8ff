// The wizard and the planner's window offscreen, with their boxes replaced: the proposed time, the
// items the buttons add, the accept rule; the planner's accept (failed save, the starter question,
// the broadcast reaching a real listener) and the hand-over that keeps the planner's actions off.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

#include <cstdio>
#include <fstream>

#include "base/date_time.h"
#include "platform/ipc_mutex.h"
#include "platform/process.h"
#include "tasks/planner/fm_tast_planer.h"
#include "tasks/task_files.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/support/virtual_display.h"

using namespace vx::base;
using namespace vx::tasks;

namespace {

vx::platform::Volume drive(const std::string& point, vx::platform::DriveKind kind) {
    vx::platform::Volume v;
    v.mountPoint = point;
    v.kind = kind;
    v.mounted = true;
    return v;
}

// A wizard on a fixed clock and drive table, recording its boxes.
struct WizardFixture {
    QStringList infos, errors, questions;
    bool answer = false;
    QString profile, folder, mask = "*.tmp;";
    bool maskCancelled = false;
    bool usable = true;
    QDateTime now = QDateTime(QDate(2030, 3, 9), QTime(23, 45, 0));
    std::string stick;

    TWizardSeams seams() {
        stick = vxtest::Sandbox::current().makeDir("stick") + "/";
        TWizardSeams s;
        s.Now = [this] { return now; };
        s.DriveTable = [this] {
            return std::vector<vx::platform::Volume>{
                drive("/", vx::platform::DriveKind::Fixed),
                drive("/proc/", vx::platform::DriveKind::Optical),
                drive(stick, vx::platform::DriveKind::Removable)};
        };
        s.DriveUsable = [this](const QString&) { return usable; };
        s.RestorePoints = [] { return true; };
        s.Ask = [this](const QString& text, const QString&) {
            questions << text;
            return answer;
        };
        s.Inform = [this](const QString& text, const QString&) { infos << text; };
        s.ShowError = [this](const QString& text, const QString&) { errors << text; };
        s.ChooseProfile = [this](TProfileCommand) { return profile; };
        s.ChooseFolder = [this](const QString&) { return folder; };
        s.AskMask = [this](QString& m) {
            m = mask;
            return !maskCancelled;
        };
        return s;
    }
};

}  // namespace

TEST(TaskWizard, ProposesHalfAnHourAheadOnTheRightDay) {
    WizardFixture f;
    TfmTaskPlaner wizard(f.seams());
    EXPECT_EQ(wizard.edtDate->date(), QDate(2030, 3, 10));
    EXPECT_EQ(wizard.edtTime->time(), QTime(0, 15, 0));
    EXPECT_EQ(wizard.edtBeschreibung->text(), "Aufgabe vom 09-03-2030  23_45_00");
    EXPECT_EQ(wizard.Result().Ausfuehrungszeit, EncodeDateTime(2030, 3, 10, 0, 15, 0, 0));
    EXPECT_EQ(wizard.Result().Zeitplan, tfOneShot);
    // The drive box: the fixed and the removable drive, the first selected.
    EXPECT_EQ(wizard.DriveRoots(), (QStringList{"/", QString::fromStdString(f.stick)}));
    EXPECT_EQ(wizard.SelectedDriveRoot(), "/");
}

// The hint about restore points names an option that is greyed where the system keeps none, as
// this one does: the free-space button then adds its item without it.
TEST(TaskWizard, NoRestorePointHintWhereTheSystemKeepsNone) {
    WizardFixture f;
    TWizardSeams seams = f.seams();
    seams.RestorePoints = nullptr;
    TfmTaskPlaner wizard(seams);
    wizard.btnFreespace->click();
    EXPECT_TRUE(f.infos.isEmpty()) << f.infos.join('|').toStdString();
    EXPECT_EQ(wizard.Items(), QStringList{"Freispeicher | /"});
}

TEST(TaskWizard, ButtonsAddItemsAndAcceptNeedsOne) {
    WizardFixture f;
    TfmTaskPlaner wizard(f.seams());
    EXPECT_FALSE(wizard.btnAccept->isEnabled());

    wizard.btnFreespace->click();
    EXPECT_EQ(f.infos.size(), 1);
    wizard.btnFreespace->click();  // the box again, no second item
    EXPECT_EQ(f.infos.size(), 2);
    EXPECT_EQ(wizard.Items(), QStringList{"Freispeicher | /"});
    EXPECT_TRUE(wizard.btnAccept->isEnabled());

    wizard.cbDrive->setCurrentIndex(1);
    wizard.Button4->click();
    f.usable = false;  // the stick went meanwhile
    wizard.btnClustertips->click();
    EXPECT_EQ(f.errors, QStringList{"Funktion ist auf diesem Datenträger nicht durchführbar"});

    wizard.btnOnline->click();  // No
    f.answer = true;
    f.profile = "/home/anna/p.opr";
    wizard.btnOnline->click();  // Yes with a profile
    f.profile.clear();
    wizard.btnSystem->click();  // Yes, dialog cancelled: the keyword alone
    const QString stickItem = "Dateinamen | " + QString::fromStdString(f.stick);
    EXPECT_EQ(wizard.Items(), (QStringList{"Freispeicher | /", stickItem, "Online",
                                           "Online | /home/anna/p.opr", "Systemfehler"}));

    while (wizard.lbTasks->count() > 0) {
        wizard.lbTasks->setCurrentRow(0);
        wizard.miLoeschenClick();
    }
    EXPECT_FALSE(wizard.btnAccept->isEnabled());
}

TEST(TaskWizard, FolderItemsAndRefusedArguments) {
    WizardFixture f;
    TfmTaskPlaner wizard(f.seams());
    f.folder = "/tmp/Alt";
    f.mask = "";
    wizard.btnDirectories->click();  // emptied mask, No
    f.mask = "*.tmp;";
    f.answer = true;
    wizard.btnDirectories->click();  // proposed mask, Yes
    f.folder = "/tmp/alt";
    wizard.btnDirectories->click();  // another folder by case
    f.folder = "/tmp/a|b";
    wizard.btnDirectories->click();
    f.folder = "/tmp/x";
    f.mask = "*.doc|REC";
    wizard.btnDirectories->click();
    f.maskCancelled = true;
    wizard.btnDirectories->click();
    f.folder.clear();
    wizard.btnDirectories->click();
    EXPECT_EQ(wizard.Items(),
              (QStringList{"Verzeichnis | /tmp/Alt|*.*", "Verzeichnis | /tmp/Alt|*.tmp;|REC",
                           "Verzeichnis | /tmp/alt|*.tmp;|REC"}));
    EXPECT_EQ(f.errors.size(), 2);
}

TEST(TaskWizard, EditingShowsTheTaskAndEscapeCancels) {
    WizardFixture f;
    TfmTaskPlaner wizard(f.seams());
    TWizardResult input;
    input.Ausfuehrungszeit = EncodeDateTime(2029, 12, 31, 22, 1, 2, 0);
    input.Zeitplan = tfWindowstart;
    input.Beschreibung = "alt";
    input.Kommando = "Online,\"Freispeicher | /\"";
    input.ShutDown = true;
    wizard.SetInput(input);
    EXPECT_EQ(wizard.rgTaskAusfuehren->checkedButton()->text(), "Beim Start");
    EXPECT_TRUE(wizard.btnAccept->isEnabled());
    const TWizardResult back = wizard.Result();
    EXPECT_EQ(back.Ausfuehrungszeit, input.Ausfuehrungszeit);
    EXPECT_EQ(back.Zeitplan, tfWindowstart);
    EXPECT_EQ(back.Kommando, input.Kommando);
    EXPECT_TRUE(back.ShutDown);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&wizard, &escape);
    EXPECT_TRUE(wizard.GetCanceled());
}

namespace {

// The planner's window with its boxes recorded and a real listener for its broadcast.
class PlannerForm : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& box = vxtest::Sandbox::current();
        listened = box.tmpDir() + "/listened";
        vxtest::ScopedEnv out("VX_LISTENER_OUT", listened);
        listener = vx::platform::startProgram(VX_BROADCAST_LISTENER, {});
        ASSERT_TRUE(listener.WaitForInputIdle(10000));
        scheduleFile = QString::fromStdString(box.makeDir("data") + "/Schedule8.dat");
    }
    void TearDown() override {
        if (listener.isValid()) {
            ::kill(listener.pid(), SIGKILL);
            listener.WaitFor(5000);
        }
    }
    TPlannerSeams seams() {
        TPlannerSeams s;
        s.ProgramFile = QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/Ridaduzad8");
        s.Now = [] { return EncodeDateTime(2030, 1, 1, 12, 0, 0, 0); };
        s.Ask = [this](const QString& text, const QString&, bool defaultNo) {
            questions << text;
            defaultNos << defaultNo;
            return answer;
        };
        s.ShowError = [this](const QString& text) { errors << text; };
        s.StarterRunning = [this] { return starterRunning; };
        s.StartTaskStarter = [this] {
            ++starterStarts;
            return true;
        };
        s.ReloadPauseMs = 0;
        return s;
    }
    int broadcasts() const {
        std::ifstream in(listened);
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

    vx::platform::ProcessObject listener;
    std::string listened;
    QString scheduleFile;
    QStringList questions, errors;
    QList<bool> defaultNos;
    bool answer = false;
    bool starterRunning = false;
    int starterStarts = 0;
};

TShredderTask task(const char* uid, bool active) {
    TShredderTask t{};
    t.Aktiv = active;
    t.Zeitplan = tfDaily;
    t.Ausfuehrungszeit = EncodeDateTime(2030, 2, 2, 2, 2, 2, 0);
    t.SetUID(uid);
    t.SetKommando("Online");
    return t;
}

}  // namespace

TEST_F(PlannerForm, AcceptAsksForTheStarterOnlyWhenATaskIsActiveAndAlwaysBroadcasts) {
    struct Case {
        bool active, starterRunning, answer;
        int questions, starts;
    };
    const Case cases[] = {
        {false, false, true, 0, 0},  // every task rests: no question
        {true, false, false, 1, 0},  // No leaves the starter stopped
        {true, false, true, 1, 1},
        {true, true, true, 0, 0},
    };
    int sent = 0;
    for (const Case& c : cases) {
        questions.clear();
        starterStarts = 0;
        starterRunning = c.starterRunning;
        answer = c.answer;
        TfmTastPlaner planner(seams());
        planner.SetScheduleFileName(scheduleFile);
        SaveTaskList(scheduleFile, {task("A", false), task("B", c.active)});
        planner.show();  // loads the list
        ASSERT_TRUE(planner.btnAcceptTaskListClick());
        EXPECT_EQ(questions.size(), c.questions);
        EXPECT_EQ(starterStarts, c.starts);
        EXPECT_FALSE(planner.isVisible());
        ++sent;
        EXPECT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return broadcasts() == sent; }));
    }
    std::vector<TShredderTask> saved;
    LoadTaskList(scheduleFile, saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].UIDText(), "B");
}

TEST_F(PlannerForm, AFailedSaveKeepsTheOldListTheWindowAndTheStartersAlarms) {
    const std::string folder = vxtest::Sandbox::current().makeDir("full");
    const std::string file = folder + "/Schedule8.dat";
    bool mounted = false;
    if (vxtest::isRoot()) {
        // Root writes into any read-only folder: a full volume is what stops it.
        mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    SaveTaskList(QString::fromStdString(file), {task("OLD", true)});
    const std::string before = vxtest::readFile(file);
    if (mounted) {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {}
    } else {
        ::chmod(file.c_str(), 0444);
        ::chmod(folder.c_str(), 0555);
    }

    TfmTastPlaner planner(seams());
    planner.SetScheduleFileName(QString::fromStdString(file));
    std::vector<TShredderTask> many(12, task("NEW", true));
    planner.show();
    planner.Model()->LoadRecords(many);
    EXPECT_FALSE(planner.btnAcceptTaskListClick());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(planner.isVisible());
    EXPECT_EQ(vxtest::readFile(file), before);

    // Space again: the next accept goes through and is the only broadcast.
    if (mounted)
        std::remove((folder + "/filler").c_str());
    else
        ::chmod(folder.c_str(), 0755);
    starterRunning = true;
    EXPECT_TRUE(planner.btnAcceptTaskListClick());
    EXPECT_TRUE(vxtest::VirtualDisplay::waitUntil([&] { return broadcasts() == 1; }));
    EXPECT_EQ(broadcasts(), 1);
    if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
}

TEST_F(PlannerForm, AHandOverKeepsTheActionsOffAndAFailureSaysWhy) {
    TPlannerSeams s = seams();
    TfmTastPlaner* form = nullptr;
    int sends = 0;
    s.HandOver = [&](const TShredderTask& t, QString* reason) {
        ++sends;
        EXPECT_TRUE(form->Busy());
        EXPECT_EQ(t.Zeitplan, tfOneShot);
        // What the user can still click while the send pumps events.
        form->JetztAusfuehrenClick();
        EXPECT_FALSE(form->btnAcceptTaskListClick());
        form->close();
        EXPECT_TRUE(form->isVisible());
        *reason = "Vellumtrex Rirozere ist nicht installiert.";
        return false;
    };
    TfmTastPlaner planner(s);
    form = &planner;
    planner.SetScheduleFileName(scheduleFile);
    SaveTaskList(scheduleFile, {task("A", false)});
    planner.show();
    planner.JetztAusfuehrenClick();
    EXPECT_EQ(sends, 1);
    EXPECT_FALSE(planner.Busy());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("nicht installiert"));
    EXPECT_EQ(broadcasts(), 0);
}

TEST_F(PlannerForm, TheOneClickFileAsksWithNoAsDefault) {
    const QString file = QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/a.qmt");
    TPlannerSeams s = seams();
    s.ChooseTaskFile = [&](const QString&) { return file; };
    TfmTastPlaner planner(s);
    planner.SetScheduleFileName(scheduleFile);
    SaveTaskList(scheduleFile, {task("{G}", false)});
    planner.show();
    EXPECT_TRUE(planner.btnCreateOneClick->isEnabled());
    answer = true;
    planner.AlsAufgabespeichernClick();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(defaultNos[0]);
    const TShredderTask written = ReadTaskFile(file);
    EXPECT_EQ(written.Aktiv, 1);
    EXPECT_EQ(written.UIDText(), "shutdown");
}

TEST(PlannerInstance, OnePlannerPerSessionAndItsRootDir) {
    const QString program =
        QString::fromStdString(vxtest::Sandbox::current().makeDir("install") + "/Ridaduzad8");
    TPlannerInstance first(program);
    ASSERT_TRUE(first.InitPlannerInstance());
    EXPECT_TRUE(vx::platform::namedMutexExists(kPlannerMutexName));
    EXPECT_TRUE(first.FScheduleFileName.endsWith("/VXQuillmark/Schedule8.dat"));
    EXPECT_EQ(GetRootDir(taScheduler), QFileInfo(program).path() + "/");
    TPlannerInstance second(program);
    EXPECT_FALSE(second.InitPlannerInstance());
}
