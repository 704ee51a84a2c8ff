// Ridaduzad8, the task planner: edits the task list that the task starter arms.
#include <QApplication>

#include "base/ipc_qt.h"
#include "base/ui/session_end.h"
#include "base/ui/german_ui.h"
#include "base/ui/damaged_settings_box.h"
#include "base/ui/style_manager.h"
#include "tasks/planner/fm_tast_planer.h"

int main(int argc, char** argv) {
    vx::ui::LoadStylesFromThemesFolder();
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    vx::ui::InstallGermanUi(app);
    vx::ui::TellOfDamagedSettingsInMessageBox();
    vx::ui::ApplyUsersSuiteStyle();
    QApplication::setApplicationName(QStringLiteral("Task-Planer"));

    // A logout ends the planner, also while a message box waits; only an accepted list is
    // saved, so nothing unaccepted is written on the way out.
    vx::ui::TSessionEndWatcher sessionEnd;
    QObject::connect(&sessionEnd, &vx::ui::TSessionEndWatcher::sessionEnding, &app, [](bool quit) {
        if (quit) QCoreApplication::exit(0);
    });
    vx::tasks::TfmTastPlaner fmTastPlaner;
    if (!fmTastPlaner.FormCreate() || sessionEnd.LastSignal() != 0) return 0;
    // The first show may open a box about a damaged list in an event loop of its own: a signal
    // that ended that loop would be lost once the program's own loop starts.
    fmTastPlaner.show();
    if (sessionEnd.LastSignal() != 0) return 0;
    return app.exec();
}
