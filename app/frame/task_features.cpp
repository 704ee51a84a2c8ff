// The features a task runs, as the frame offers them to the task execution. The shredding,
// cleaning and scanner pages bring the work itself; until a page does, its feature says in the
// logbook that it is not available, and the task goes on with its next command.
#include "app/fm_main.h"
#include "app/frame/drive_host.h"
#include "app/frame/logbook.h"
#include "cleaning/plugins_page.h"
#include "filetools/drive_actions.h"
#include "regscan/registry_cleaner_page.h"

namespace vx::app {

void TfmMain::notYetAvailable(const QString& Feature) {
    AddLogEntry(QStringLiteral("%1 ist in dieser Version noch nicht verfügbar.").arg(Feature),
                QString(), false, true, lkError);
}

void TfmMain::WipeDriveFreeSpace(const QString& DriveRoot) {
    TFrameDriveHost& host = FrameDriveHost(*this);
    if (vx::filetools::WipeDriveFreeSpace(host, DriveRoot).LeftForAdmin)
        host.NoteLeftForAdmin(DriveRoot);
}

void TfmMain::WipeClusterTips(const QString& DriveRoot) {
    vx::filetools::WipeClusterTips(FrameDriveHost(*this), DriveRoot);
}

void TfmMain::WipeFileNames(const QString& DriveRoot) {
    vx::filetools::WipeFileNames(FrameDriveHost(*this), DriveRoot);
}

bool TfmMain::ExecutePluginTree(bool SimulationMode, const QString& ProfileFile) {
    return aopPlugins->ExecutePluginTree(SimulationMode, ProfileFile);
}

// Mode 1 repairs what an interactive scan finds; a task's scan repairs by itself.
void TfmMain::RunRegistryScan(int Mode, bool AsTask, const QString& ProfileFile) {
    aopRegistryCleaner->RunRegistryScan(Mode == 1, AsTask, ProfileFile);
}

}  // namespace vx::app
