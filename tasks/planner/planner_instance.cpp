#include "tasks/planner/planner_instance.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

#include "base/paths.h"
#include "base/registry.h"
#include "base/task_types.h"
#include "platform/file_save.h"
#include "platform/process.h"

namespace vx::tasks {

using namespace vx::base;

TPlannerInstance::TPlannerInstance(QString ProgramFile) : programFile_(std::move(ProgramFile)) {}

TPlannerInstance::~TPlannerInstance() {
    if (FMutex) WriteRootDir();
}

bool TPlannerInstance::InitPlannerInstance() {
    FMutex = vx::platform::NamedMutex::tryAcquire(kPlannerMutexName);
    if (!FMutex) {
        if (vx::platform::namedMutexExists(kPlannerMutexName)) {
            for (const auto& window :
                 vx::platform::findWindowsByTitle(kPlannerCaption, false, true)) {
                if (window.GetText() == kPlannerCaption && window.BringToForeground()) break;
            }
            return false;
        }
        // No lock file can be made: edit anyway, a second planner just cannot see this one.
        qWarning("Aufgabenplaner: mutex %s cannot be created", kPlannerMutexName);
    }
    FApplicationPath = GetFileFolder(programFile_);
    try {
        FUserDataPath = GetUserDataFolder(programFile_, QStringLiteral("VXQuillmark"));
    } catch (const EUserDataFolderError& error) {
        DataFolderError = error.text();
        FUserDataPath = IncludeTrailingBackslash(GetAppDataFolder() + QStringLiteral("VXQuillmark"));
    }
    FScheduleFileName = FUserDataPath + QStringLiteral("Schedule8.dat");
    // What killed saves left: the task list itself is saved only when it is changed.
    if (DataFolderError.isEmpty())
        vx::platform::removeSaveLeftoversIn(QFile::encodeName(FUserDataPath).toStdString());
    WriteRootDir();
    return true;
}

void TPlannerInstance::WriteRootDir() {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(RootDirKeyOf(taScheduler), true))
            reg.WriteString(QStringLiteral("RootDir"), FApplicationPath);
    } catch (const std::exception& error) {
        qWarning("Aufgabenplaner: RootDir cannot be written: %s", error.what());
    }
}

bool StartTaskStarter(uint32_t WaitMs) {
    QString folder;
    try {
        folder = GetRootDir(taShredder);
    } catch (const std::exception&) {
        return false;
    }
    if (folder.isEmpty()) return false;
    const QString program = IncludeTrailingBackslash(folder) + QStringLiteral("Jobtender8");
    if (!QFileInfo(program).isFile()) return false;
    const std::string path = QFile::encodeName(program).toStdString();
    if (vx::platform::ProcessObject::findByPath(path).isValid()) return true;
    const vx::platform::ProcessObject started = vx::platform::startProgram(path, {});
    if (!started.isValid()) return false;
    started.WaitForInputIdle(WaitMs, true);
    return started.IsStillValid();
}

}  // namespace vx::tasks
