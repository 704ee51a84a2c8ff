#include "tasks/jobtender/planner_start.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

#include "base/task_types.h"
#include "platform/process.h"

namespace vx::tasks {

bool StartOrShowPlanner(uint32_t WaitMs) {
    QString folder;
    try {
        folder = vx::base::GetRootDir(vx::base::taShredder);
    } catch (const std::exception&) {
        return false;
    }
    if (folder.isEmpty()) return false;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString program = folder + QLatin1String(kPlannerProgram);
    if (!QFileInfo(program).isFile()) return false;
    const std::string path = QFile::encodeName(program).toStdString();

    const vx::platform::ProcessObject running = vx::platform::ProcessObject::findByPath(path);
    if (running.isValid()) {
        const QString title = QString::fromUtf8(kPlannerTitle);
        for (const auto& window : running.GetWindows()) {
            if (QString::fromStdString(window.GetText()).contains(title, Qt::CaseInsensitive)) {
                window.BringToForeground();
                break;
            }
        }
        return true;
    }
    const vx::platform::ProcessObject started = vx::platform::startProgram(path, {});
    if (!started.isValid()) return false;
    started.WaitFor(WaitMs, true);
    return started.IsStillValid();
}

}  // namespace vx::tasks
