// Clickwarden: carries out a command of the file-manager context menu for the list file given as
// its only argument.
#include <QApplication>
#include <QFileInfo>

#include "base/enc_ini_file.h"
#include "base/ipc_qt.h"
#include "base/paths.h"
#include "base/ui/style_manager.h"
#include "shell/helper/fm_explorer.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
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
    if (!vx::ui::TStyleManager::TrySetStyle(style))
        vx::ui::TStyleManager::TrySetStyle(QStringLiteral("Windows10 Dark"));
    QApplication::setApplicationName(QStringLiteral("Vellumtrex Rirozere Kontextmenü"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellumtrex Rirozere Kontextmenü"));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    vx::shell::TfmExplorer form(arguments.mid(0, 1));
    form.show();
    return QApplication::exec();
}
