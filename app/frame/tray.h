#pragma once
// The program's place in the notification area: the tray icon with its menu, the notice window
// (thePopUp) and the 2-second look at the task starter and the zone monitor. Where the desktop has
// no notification area (a bare X server), there is no icon and minimising stays an ordinary
// minimise, so the window can always be found again; a notification area that appears later is
// used from then on, and one that goes gives a window hidden in it back to the screen.
#include <QObject>

#include <functional>
#include <optional>

#include "app/frame/companions.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace vx::ui {
class TTrayPresence;
}

namespace vx::app {

class TAlertWindow;
class TfmMain;

// "Sie können ... im Systemfach aufrufen"
extern const char kTrayNoticeText[];
// The notice text as thePopUp shows it: cut at 250 characters (with " ...") from 256 on, then
// wrapped at column 45 with "<br>" at blanks, tabs and hyphens.
QString TrayNoticeBody(const QString& Text);

class TTray : public QObject {
    Q_OBJECT
  public:
    explicit TTray(TfmMain& Frame);
    ~TTray() override;

    // Whether the desktop offers a notification area; tests decide it themselves.
    static bool Available();
    static void SetAvailableForTesting(std::optional<bool> Available);

    // The start code: the presence timer runs except in the portable copy, whose menu has no
    // "Aufgabenplaner".
    void Start(bool Portable);
    void Stop();
    // Whether the desktop offers a notification area now, as last seen (tests: the seam's answer).
    vx::ui::TTrayPresence* Presence() const { return presence_; }
    // thePopUp made anew (a style switch).
    void RecreatePopUp();

    QSystemTrayIcon* Tray = nullptr;  // shown, even before a notification area exists
    QMenu* pmTray = nullptr;
    TAlertWindow* thePopUp = nullptr;
    QTimer* tmrCheckOtherComponents = nullptr;
    int PopUpCreations = 0;
    int NoticesShown = 0;
    // The window went into the notification area by minimising (not by a hidden start).
    bool WindowInTray = false;

  private:
    void buildMenu();
    // A notification area appeared (a minimised window goes into it) or went (a window hidden in
    // it comes back minimised).
    void trayChanged(bool Available);
    TfmMain& frame_;
    vx::ui::TTrayPresence* presence_ = nullptr;
    bool stopped_ = false;
    TCompanions companions_;
};

}  // namespace vx::app
