// Jobtender8, the task starter: fires the planned tasks from the tray.
#include <QApplication>

#include "base/ipc_qt.h"
#include "base/ui/german_ui.h"
#include "base/ui/session_end.h"
#include "base/ui/damaged_settings_box.h"
#include "base/ui/style_manager.h"
#include "tasks/jobtender/fm_jobtender.h"

int main(int argc, char** argv) {
    vx::ui::LoadStylesFromThemesFolder();
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    vx::ui::InstallGermanUi(app);
    vx::ui::TellOfDamagedSettingsInMessageBox();
    vx::ui::ApplyUsersSuiteStyle();
    QApplication::setApplicationName(QStringLiteral("Zeitüberachung Löschaufgaben"));
    // The window only hides when closed; "Beenden" and the end of the session end the program.
    app.setQuitOnLastWindowClosed(false);

    // Heard before a message box of the start can wait through a logout; a signal ends every
    // running event loop.
    vx::ui::TSessionEndWatcher sessionEnd;
    vx::tasks::TfmJobtender fmJobtender;
    QObject::connect(&sessionEnd, &vx::ui::TSessionEndWatcher::sessionEnding, &fmJobtender,
                     [&](bool quit) {
                         fmJobtender.WMQueryEndSession();
                         if (quit) QCoreApplication::exit(0);
                     });
    if (!fmJobtender.FormCreate() || sessionEnd.LastSignal() != 0) return 0;
    return app.exec();
}
