// Ridaduzad8, the task planner: edits the task list that the task starter arms.
#include <QApplication>

#include "base/ipc_qt.h"
#include "base/ui/style_manager.h"
#include "tasks/planner/fm_tast_planer.h"

int main(int argc, char** argv) {
    vx::ui::LoadStylesFromThemesFolder();
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    vx::ui::ApplyUsersSuiteStyle();
    QApplication::setApplicationName(QStringLiteral("Task-Planer"));

    vx::tasks::TfmTastPlaner fmTastPlaner;
    if (!fmTastPlaner.FormCreate()) return 0;
    fmTastPlaner.show();
    return app.exec();
}
