#pragma once
// The planner's place in the session: one instance per session (mutex "VXMTM301"), its folder
// recorded as RootDir below "\Software\Vellumtrex\Ridaduzad8", the task list in the suite's data
// folder, and the task starter started from the main program's folder.
#include <QString>

#include <cstdint>
#include <memory>

#include "platform/ipc_mutex.h"

namespace vx::tasks {

inline constexpr char kPlannerMutexName[] = "VXMTM301";
inline constexpr char kPlannerCaption[] = "Vellumtrex Rirozere - Aufgabenplaner";

class TPlannerInstance {
public:
    explicit TPlannerInstance(QString ProgramFile);
    ~TPlannerInstance();

    // False when another planner of the session runs: its window was asked to the front. Otherwise
    // the paths are set and RootDir written; DataFolderError holds the text for the user when the
    // data folder cannot be made (the planner goes on).
    bool InitPlannerInstance();
    void WriteRootDir();

    QString FApplicationPath;
    QString FUserDataPath;
    QString FScheduleFileName;
    QString DataFolderError;

private:
    QString programFile_;
    std::unique_ptr<vx::platform::NamedMutex> FMutex;
};

// "Jobtender8" in the folder of the main program's RootDir: false when it is not there, true when
// it runs already, else it is started and given WaitMs to show itself (events run meanwhile):
// true when it still runs then.
bool StartTaskStarter(uint32_t WaitMs = 1000);

}  // namespace vx::tasks
