#pragma once
// The program's place in the notification area: the tray icon with its menu, the notice window
// (thePopUp) and the 2-second look at the task starter and the zone monitor. Where the desktop has
// no notification area (a bare X server), there is no icon and minimising stays an ordinary
// minimise, so the window can always be found again.
#include <QObject>

#include <functional>
#include <optional>

#include "app/frame/companions.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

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
    // thePopUp made anew (a style switch).
    void RecreatePopUp();

    QSystemTrayIcon* Tray = nullptr;  // shown, even before a notification area exists
    QMenu* pmTray = nullptr;
    TAlertWindow* thePopUp = nullptr;
    QTimer* tmrCheckOtherComponents = nullptr;
    int PopUpCreations = 0;
    int NoticesShown = 0;

  private:
    void buildMenu();
    TfmMain& frame_;
    TCompanions companions_;
};

}  // namespace vx::app
