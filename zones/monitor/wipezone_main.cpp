// VXWipezone: the zone monitor of the logged-on user (tray program). The end of the session
// closes it as "Beenden" does, so that the hook goes off for the session also when it ends.
#include <QApplication>

#include "base/ipc_qt.h"
#include "base/ui/german_ui.h"
#include "base/ui/session_end.h"
#include "base/ui/damaged_settings_box.h"
#include "base/ui/style_manager.h"
#include "zones/monitor/fm_wipezone.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    vx::ui::InstallGermanUi(app);
    vx::ui::LoadStylesFromThemesFolder();
    vx::ui::TellOfDamagedSettingsInMessageBox();
    vx::ui::ApplyUsersSuiteStyle();
    QApplication::setApplicationName(QStringLiteral("Vellumtrex Rirozere - Sichere Löschzonen"));
    // The window goes to the notification area: its hiding must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Heard before the window's start can show a message box; a signal ends every running event
    // loop, and the window's closing then switches the hook off.
    vx::ui::TSessionEndWatcher sessionEnd;
    vx::zones::TfmWipezone* shown = nullptr;
    QObject::connect(&sessionEnd, &vx::ui::TSessionEndWatcher::sessionEnding, &app, [&](bool quit) {
        if (!quit) return;
        if (shown) shown->close();
        QCoreApplication::exit(0);
    });
    vx::zones::TfmWipezone form;
    if (form.Ended()) return 0;
    if (sessionEnd.LastSignal() != 0) {
        form.close();
        return 0;
    }
    shown = &form;
    form.show();
    return QApplication::exec();
}
