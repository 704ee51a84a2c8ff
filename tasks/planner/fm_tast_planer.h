#pragma once
// The task planner's window: the task list in a grid, the buttons and the grid's menu. Loading,
// saving and the task records themselves are TTaskListModel's; the planner's place in the session
// is TPlannerInstance's.
#include <QWidget>

#include <functional>
#include <memory>

#include "base/date_time.h"
#include "base/task_types.h"
#include "tasks/planner/fm_task_planer.h"
#include "tasks/planner/planner_instance.h"
#include "tasks/planner/task_list_model.h"

class QAction;
class QMenu;
class QPushButton;
class QTableView;

namespace vx::tasks {

// What a test puts in place of the real thing; empty members keep the real one.
struct TPlannerSeams {
    QString ProgramFile;  // this program's file; the running one when empty
    std::function<vx::base::TDateTime()> Now;
    // Yes/No question; true for Yes. DefaultNo: Enter answers No.
    std::function<bool(const QString& Text, const QString& Caption, bool DefaultNo)> Ask;
    std::function<void(const QString& Text)> ShowError;
    std::function<void(const QString& Text)> Inform;
    // The one-click file to write, starting in Folder; empty when cancelled.
    std::function<QString(const QString& Folder)> ChooseTaskFile;
    // Shows the wizard modally; true when it was accepted.
    std::function<bool(TfmTaskPlaner& Wizard)> RunWizard;
    std::function<bool(const vx::base::TShredderTask& Task, QString* Reason)> HandOver;
    std::function<bool()> StarterRunning;
    std::function<bool()> StartTaskStarter;
    int ReloadPauseMs = 1000;
    TWizardSeams Wizard;
};

class TfmTastPlaner : public QWidget {
    Q_OBJECT
public:
    explicit TfmTastPlaner(TPlannerSeams Seams = {}, QWidget* Parent = nullptr);
    ~TfmTastPlaner() override;

    // False when this start ends at once (another planner runs and was brought to the front).
    bool FormCreate();

    void LoadTaskList();
    void btnFreispeicherClick();  // "Neuer Auftrag"
    void EditTask(int Row);
    void miKopierenClick();
    void miLoeschenClick();
    void ToggleActive(int Row);
    void btnRemoveOldTasksClick();
    void JetztAusfuehrenClick();
    void AlsAufgabespeichernClick();
    void btnHelpClick();
    void btnCancelTaskEditClick();
    // Saves, offers to start the task starter, tells it to reload and closes; false (the window
    // stays, nothing is sent) when the list could not be written.
    bool btnAcceptTaskListClick();

    bool GetCanceled() const { return FbCanceled; }
    QString ScheduleFileName() const { return FScheduleFileName; }
    void SetScheduleFileName(const QString& Name) { FScheduleFileName = Name; }
    TTaskListModel* Model() const { return model_; }
    int SelectedRow() const;
    void SelectRow(int Row);
    // A hand-over runs (events are pumped meanwhile): the planner's actions wait for it.
    bool Busy() const { return busy_; }

    QTableView* scheduler;
    QPushButton* btnFreispeicher;
    QPushButton* btnRemoveOldTasks;
    QPushButton* btnCreateOneClick;
    QPushButton* btnHelp;
    QPushButton* btnCancelTaskEdit;
    QPushButton* btnAcceptTaskList;
    QMenu* pmScheduler;
    QAction* miBearbeiten;
    QAction* miKopieren;
    QAction* miLoeschen;
    QAction* Jetztausfhren1;
    QAction* AlsAufgabespeichern1;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void installDefaultSeams();
    void ConnectProgramSocket();
    void RunWizard(int Row);
    void SetBusy(bool Busy);
    void UpdateOneClickButton();

    TPlannerSeams seams_;
    TTaskListModel* model_;
    std::unique_ptr<TPlannerInstance> instance_;
    bool FbStart = true;
    bool FbCanceled = false;
    bool FTaskTableChanged = false;
    bool busy_ = false;
    QString FScheduleFileName;
};

}  // namespace vx::tasks
