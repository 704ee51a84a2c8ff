#include "zones/monitor/wipezone_actions.h"

#include <QFileInfo>

#include "base/task_types.h"
#include "base/ui/file_manager.h"
#include "platform/ipc_program.h"
#include "platform/process.h"

namespace vx::zones {

bool ShowQuillmarkForZoneEdit(unsigned WaitMs) {
    QString folder;
    try {
        folder = base::GetRootDir(base::taShredder);
    } catch (const std::exception&) {
        return false;
    }
    if (folder.isEmpty()) return false;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString program = folder + QStringLiteral("Quillmark");
    if (!QFileInfo(program).isFile()) return false;
    const std::string file = QFile::encodeName(program).toStdString();
    const platform::ProcessObject running = platform::ProcessObject::findByPath(file);
    if (running.isValid()) {
        for (const platform::WindowObject& w : running.GetWindows()) {
            if (QString::fromStdString(w.GetText())
                    .contains(QStringLiteral("Vellumtrex Rirozere"), Qt::CaseInsensitive)) {
                w.BringToForeground();
                break;
            }
        }
        return true;
    }
    const platform::ProcessObject started = platform::startProgram(file, {"-sec"});
    if (!started.isValid()) return false;
    started.WaitFor(WaitMs, true);
    return started.IsStillValid();
}

bool PrepareZoneEdit() {
    if (!ShowQuillmarkForZoneEdit()) return false;
    platform::broadcastRegisteredMessage(kSecureZonesEditMessage, 0, 0);
    return true;
}

bool ShowPathInFileManager(const QString& Path) { return vx::ui::ShowPathInFileManager(Path); }

}  // namespace vx::zones
