#pragma once
// The progress on the program's taskbar button (the Parts' `Taskbar1`) as Linux desktops show it:
// the launcher-entry signal that docks and task managers (KDE's task manager, Dash to Dock, Plank)
// read on the session bus, com.canonical.Unity.LauncherEntry.Update with the program's desktop
// file as "application://vellumtrex-quillmark.desktop" and the entries "progress" (0 to 1) and
// "progress-visible". A signal nobody listens to goes nowhere; without a session bus nothing is
// sent and nothing fails.
#include <QObject>
#include <QString>

#include "filetools/shred_walk.h"

namespace vx::app {

// The desktop file the program's windows belong to (QGuiApplication::desktopFileName).
inline constexpr char kDesktopFileName[] = "vellumtrex-quillmark";

class TLauncherEntryProgress : public vx::filetools::ITaskbarProgress {
  public:
    TLauncherEntryProgress();

    void SetMax(int Max) override;
    void SetValue(int Value) override;
    void SetState(TState State) override;

    // "application://vellumtrex-quillmark.desktop"
    QString AppUri() const { return appUri_; }
    // Signals sent so far (a change of what a dock would show sends one).
    int Sent() const { return sent_; }

  private:
    // The changes of one turn of the event loop go out as one signal, when the loop runs again:
    // the end of a walk that sets the value to 0 and then hides the bar shows no 0 on the way.
    void update();
    void send();

    QString appUri_;
    int max_ = 100;
    int value_ = 0;
    TState state_ = tbsNone;
    // What was sent last, so that a walk's many equal values send once.
    int sentPermille_ = -1;
    bool sentVisible_ = false;
    int sent_ = 0;
    bool pending_ = false;
    QObject turn_;  // the context of the pending send; it goes with this object
};

}  // namespace vx::app
