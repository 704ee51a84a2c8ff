#pragma once
// The new-task wizard: the schedule of one task on its first page, its command items on the
// second. The planner fills it for an edit, shows it modally and reads Result() when it was not
// cancelled.
#include <QDateTime>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/volumes.h"
#include "tasks/planner/task_commands.h"
#include "tasks/planner/task_list_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimeEdit;
class QWidget;

namespace vx::tasks {

// The boxes and pickers the wizard opens, and what it reads of the system; a test puts its own
// in place. Empty members keep the real ones.
struct TWizardSeams {
    std::function<QDateTime()> Now;
    std::function<std::vector<vx::platform::Volume>()> DriveTable;
    std::function<bool(const QString& DriveRoot)> DriveUsable;
    // The system keeps restore points that a free-space wipe would destroy (only then does the
    // main program's option about them do anything).
    std::function<bool()> RestorePoints;
    // Yes/No question; true for Yes.
    std::function<bool(const QString& Text, const QString& Caption)> Ask;
    std::function<void(const QString& Text, const QString& Caption)> Inform;
    std::function<void(const QString& Text, const QString& Caption)> ShowError;
    // The profile file chosen, or empty when the dialog was cancelled.
    std::function<QString(TProfileCommand Command)> ChooseProfile;
    // The folder chosen, starting at StartAt; empty when cancelled.
    std::function<QString(const QString& StartAt)> ChooseFolder;
    // The mask box: false when cancelled.
    std::function<bool(QString& Mask)> AskMask;
};

class TfmTaskPlaner : public QDialog {
    Q_OBJECT
public:
    explicit TfmTaskPlaner(TWizardSeams Seams = {}, QWidget* Parent = nullptr);

    bool GetCanceled() const { return FbCanceled; }
    // Every task is for the main program; the name is not used.
    void SetAnwendung(const QString&) {}
    void SetFrequency(const QString& Text);
    // An edited task's schedule and commands; "Übernehmen" is enabled for it.
    void SetInput(const TWizardResult& Input);
    TWizardResult Result() const;
    QStringList Items() const;

    void btnForwardClick();
    void btnBackClick();
    // The three drive commands, told apart by the tag (0 free space, 1 cluster tips, 2 names).
    void DriveCommandClick(int Tag);
    void ProfileCommandClick(TProfileCommand Command);
    void btnDirectoriesClick();
    void miLoeschenClick();
    void btnHelpClick();
    void btnCancelTaskClick();
    void btnAcceptClick();
    void UpdateAcceptButton();

    // The drives offered, as shown in cbDrive (mount points with their "/").
    QStringList DriveRoots() const;
    QString SelectedDriveRoot() const;

    // Page pnlStart.
    QStackedWidget* Pages;
    QWidget* pnlStart;
    QLineEdit* edtBeschreibung;
    QCheckBox* cbShutdownSystem;
    QDateEdit* edtDate;
    QTimeEdit* edtTime;
    QButtonGroup* rgTaskAusfuehren;
    // Page pnlShredder.
    QWidget* pnlShredder;
    QListWidget* lbTasks;
    QMenu* pmlbTasks;
    QComboBox* cbDrive;
    QPushButton* btnFreespace;
    QPushButton* btnClustertips;
    QPushButton* Button4;
    QPushButton* btnOnline;
    QPushButton* btnDirectories;
    QPushButton* btnPlugins;
    QPushButton* btnSystem;
    // Below both pages.
    QPushButton* btnHelp;
    QPushButton* btnCancelTask;
    QPushButton* btnBack;
    QPushButton* btnForward;
    QPushButton* btnAccept;

public slots:
    // Escape and the window manager's close are "Abbruch".
    void reject() override;

private:
    void FilterDrives();
    void AddItem(const QString& Item);
    void buildStartPage();
    void buildShredderPage();
    void installDefaultSeams();

    TWizardSeams seams_;
    bool FbCanceled = false;
};

}  // namespace vx::tasks
