#pragma once
// The task starter's place in the session: one instance per session (mutex "VXMJT301"), its
// settings file "Jobtender8.ini" in the suite's data folder, and its folder recorded as RootDir
// below "\Software\Vellumtrex\Jobtender8" so that the other programs find it.
#include <QString>

#include <functional>
#include <memory>

#include "base/profile_ini_file.h"
#include "platform/ipc_mutex.h"

namespace vx::tasks {

inline constexpr char kStarterMutexName[] = "VXMJT301";
inline constexpr char kStarterCaption[] = "Aufgabenstarter - Löschaufgaben";
inline constexpr char kSchedulerChangedMessage[] = "WM_SCHEDULER_CHANGED";

class TStarterInstance {
public:
    // ProgramFile: this program's file (its folder is recorded and holds the data folder when the
    // system has no application-data folder).
    explicit TStarterInstance(QString ProgramFile);
    ~TStarterInstance();

    // False when another starter of the session runs: its window was asked to the front and this
    // one ends. Raises vx::base::EUserDataFolderError when the data folder cannot be made.
    bool InitStarterInstance();
    // Once: [Access] Crash := 0, the file released, RootDir written. Later calls do nothing.
    void CloseIniFile();
    void WriteRootDir();

    std::function<void(const QString& Line)> OnLog;

    QString FAppLicationPath;
    QString FUserDataPath;
    QString FScheduleFileName;
    QString FIniName;
    bool FCrashed = false;

private:
    void log(const QString& Line) const;

    QString programFile_;
    std::unique_ptr<vx::platform::NamedMutex> FMutex;
    std::unique_ptr<vx::base::TProfileIniFile> FiniFile;
};

}  // namespace vx::tasks
