#pragma once
// The task starter's window: a log, the system time with a small clock, the planner button, and
// the tray icon with its menu. What it shows is done by TJobtenderTasks and TStarterInstance.
#include <QWidget>

#include <memory>

#include "tasks/jobtender/jobtender_tasks.h"
#include "tasks/jobtender/starter_instance.h"

class QAction;
class QCommandLinkButton;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTimer;

namespace vx::ui {
class TTrayPresence;
}

namespace vx::tasks {

class TAnalogClock;

// What a test puts in place of the real thing; empty members keep the real one.
struct TJobtenderSeams {
    TTavoClock Clock;
    THandOver HandOver;
    QString ProgramFile;  // this program's file; the running one when empty
};

class TfmJobtender : public QWidget {
    Q_OBJECT
public:
    explicit TfmJobtender(TJobtenderSeams Seams = {}, QWidget* Parent = nullptr);
    ~TfmJobtender() override;

    // False when this start ends at once: another starter runs (it was brought to the front),
    // or the data folder cannot be made (the user was told).
    bool FormCreate();

    // The planner's broadcast: reload, and the starter is active again whatever it showed.
    void SchedulerChangedHook(const QString& Message);
    // The menu item "Aktiv" after its check mark toggled.
    void miAktivClick(bool Checked);
    void miBeendenClick();
    void TaskPlanerClick();
    // Into the notification area; without one the ordinary minimise.
    void HideToTray();
    void RestoreFromTray();
    // The session ends: the settings are closed in order and the program may end.
    void WMQueryEndSession();

    int TrayIconIndex() const { return trayIndex_; }
    bool CanClose() const { return FbCanClose; }
    TJobtenderTasks* Tasks() const { return tasks_.get(); }

    QPlainTextEdit* Memo1;
    QLabel* Label1;
    QLabel* lblTime;
    QTimer* Timer1;
    QCommandLinkButton* btnTaskPlaner;
    TAnalogClock* scGPClock1;
    QSystemTrayIcon* Tray;
    QMenu* PopupMenu1;
    QAction* miAktiv;
    QAction* TaskPlaner;
    QAction* miBeenden;

protected:
    void closeEvent(QCloseEvent* Event) override;
    // Minimising with a notification area hides the window into it.
    void changeEvent(QEvent* Event) override;

private:
    void AddLog(const QString& Line);
    void SetTrayIcon(int Index);
    void Timer1Timer();
    void ConnectProgramSocket();
    // A notification area appeared: the icon is there and the window goes into it where it stood
    // only for the missing area or was minimised; one that went gives a hidden window back.
    void trayChanged(bool Available);
    // Without a notification area the menu is the window's own context menu.
    void offerMenuOnWindow(bool Offer);

    TJobtenderSeams seams_;
    std::unique_ptr<TStarterInstance> instance_;
    std::unique_ptr<TJobtenderTasks> tasks_;
    bool FbCanClose = true;
    bool FShutDown = false;
    vx::ui::TTrayPresence* trayPresence_ = nullptr;
    // Shown at the start or after the notification area went, since nothing else could show it.
    bool shownForMissingTray_ = false;
    int trayIndex_ = 0;
};

}  // namespace vx::tasks
