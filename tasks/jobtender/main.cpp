// Jobtender8, the task starter: fires the planned tasks from the tray.
#include <QApplication>
#include <QFileInfo>

#include "base/enc_ini_file.h"
#include "base/ipc_qt.h"
#include "base/paths.h"
#include "base/ui/style_manager.h"
#include "tasks/jobtender/fm_jobtender.h"
#include "tasks/jobtender/session_end_watch.h"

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
    QApplication::setApplicationName(QStringLiteral("Zeitüberachung Löschaufgaben"));
    // The window only hides when closed; "Beenden" and the end of the session end the program.
    app.setQuitOnLastWindowClosed(false);

    vx::tasks::TSessionEndWatch sessionEnd;
    vx::tasks::TfmJobtender fmJobtender;
    if (!fmJobtender.FormCreate()) return 0;
    QObject::connect(&sessionEnd, &vx::tasks::TSessionEndWatch::sessionEnding, &fmJobtender,
                     [&](bool quit) {
                         fmJobtender.WMQueryEndSession();
                         if (quit) QCoreApplication::quit();
                     });
    return app.exec();
}
