// Ridaduzad8, the task planner: edits the task list that the task starter arms.
#include <QApplication>
#include <QFileInfo>

#include "base/enc_ini_file.h"
#include "base/ipc_qt.h"
#include "base/paths.h"
#include "base/ui/style_manager.h"
#include "tasks/planner/fm_tast_planer.h"

int main(int argc, char** argv) {
    vx::ui::LoadStylesFromThemesFolder();
    QString style = QStringLiteral("Windows10 Dark");
    const QString ini = vx::base::GetAppDataFolder() + QStringLiteral("VXQuillmark/Rirozere.ini");
    if (QFileInfo::exists(ini)) {
        try {
            vx::base::TEncIniFile settings(ini);
            style = settings.ReadString(QStringLiteral("Settings"), QStringLiteral("Style"), style);
        } catch (const std::exception&) {
        }
    }
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    if (!vx::ui::TStyleManager::TrySetStyle(style))
        vx::ui::TStyleManager::TrySetStyle(QStringLiteral("Windows10 Dark"));
    QApplication::setApplicationName(QStringLiteral("Task-Planer"));

    vx::tasks::TfmTastPlaner fmTastPlaner;
    if (!fmTastPlaner.FormCreate()) return 0;
    fmTastPlaner.show();
    return app.exec();
}
