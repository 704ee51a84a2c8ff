// Clickwarden: carries out a command of the file-manager context menu for the list file given as
// its only argument.
#include <QApplication>

#include "base/ipc_qt.h"
#include "base/ui/german_ui.h"
#include "base/ui/damaged_settings_box.h"
#include "base/ui/style_manager.h"
#include "shell/helper/fm_explorer.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();
    vx::ui::InstallGermanUi(app);
    vx::ui::LoadStylesFromThemesFolder();
    vx::ui::TellOfDamagedSettingsInMessageBox();
    vx::ui::ApplyUsersSuiteStyle();
    // The name only: a display name would be appended to every caption of the helper's windows
    // and boxes, which name the suite already.
    QApplication::setApplicationName(QStringLiteral("Vellumtrex Rirozere Kontextmenü"));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    vx::shell::TfmExplorer form(arguments.mid(0, 1));
    form.show();
    return QApplication::exec();
}
