#include "tasks/jobtender/starter_instance.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

#include "base/date_time.h"
#include "base/paths.h"
#include "base/registry.h"
#include "base/task_types.h"
#include "platform/file_save.h"
#include "platform/process.h"

namespace vx::tasks {

using namespace vx::base;

TStarterInstance::TStarterInstance(QString ProgramFile) : programFile_(std::move(ProgramFile)) {}

TStarterInstance::~TStarterInstance() = default;

void TStarterInstance::log(const QString& Line) const {
    if (OnLog) OnLog(Line);
}

bool TStarterInstance::InitStarterInstance() {
    FMutex = vx::platform::NamedMutex::tryAcquire(kStarterMutexName);
    if (!FMutex) {
        if (vx::platform::namedMutexExists(kStarterMutexName)) {
            // The running starter's window comes to the front; both publish the same caption.
            for (const auto& window :
                 vx::platform::findWindowsByTitle(kStarterCaption, false, true)) {
                if (window.GetText() == kStarterCaption && window.BringToForeground()) break;
            }
            return false;
        }
        // The lock file cannot be made: run, but others cannot see that the starter runs.
        qWarning("Aufgabenstarter: mutex %s cannot be created", kStarterMutexName);
    }

    FAppLicationPath = GetFileFolder(programFile_);
    FUserDataPath = GetUserDataFolder(programFile_, QStringLiteral("VXQuillmark"));
    FScheduleFileName = FUserDataPath + QStringLiteral("Schedule8.dat");
    // What killed saves of the suite's stores left; the task list is saved only by the planner.
    vx::platform::removeSaveLeftoversIn(QFile::encodeName(FUserDataPath).toStdString());
    FIniName = FUserDataPath + QStringLiteral("Jobtender8") + QStringLiteral(".ini");
    FiniFile = std::make_unique<TProfileIniFile>(FIniName);
    try {
        FiniFile->WriteDateTime(QStringLiteral("ACCESS"), QStringLiteral("Lastaccess"), Now());
        FCrashed = FiniFile->ReadBool(QStringLiteral("Access"), QStringLiteral("Crash"), false);
        FiniFile->WriteBool(QStringLiteral("Access"), QStringLiteral("Crash"), true);
    } catch (const EIniFileException& error) {
        log(error.text());
    }
    WriteRootDir();
    return true;
}

void TStarterInstance::CloseIniFile() {
    if (!FiniFile) return;
    try {
        FiniFile->WriteBool(QStringLiteral("Access"), QStringLiteral("Crash"), false);
    } catch (const EIniFileException& error) {
        log(error.text());
    }
    FiniFile.reset();
    WriteRootDir();
}

void TStarterInstance::WriteRootDir() {
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(RootDirKeyOf(taJobtender), true))
            reg.WriteString(QStringLiteral("RootDir"), FAppLicationPath);
    } catch (const std::exception& error) {
        log(QStringLiteral("RootDir kann nicht geschrieben werden: ") +
            QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace vx::tasks
