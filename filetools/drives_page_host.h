#pragma once
// What the drives page needs of the main window beyond IMainFrame and the drive wipes: delete at
// restart, the file manager, the settings page's tabs, the two method lines and the program
// folder. The window gives it (app/frame/drive_host.cpp); tests give a stand-in.
#include <QString>
#include <QStringList>

#include "filetools/drive_actions.h"

namespace vx::filetools {

class IDrivesPageHost : public IDriveHost {
public:
    virtual bool DeleteAtReboot(const QString& Path) = 0;
    // The desktop's file manager shows the folder.
    virtual void ShowFolder(const QString& Folder) = 0;
    // The settings page on one of its tabs ("tsSecurity", "tsGeneral").
    virtual void OpenSettingsTab(const QString& TabName) = 0;
    // The lines naming the active method and rounds (free space, partition).
    virtual QString MethodFreespaceText() = 0;
    virtual QString MethodPartitionText() = 0;
    virtual QString ProgramFolder() = 0;
    // The free space of these drives kept what only administrator rights reach: offer to wipe
    // it again with them.
    virtual void RepeatFreeSpaceAsAdmin(const QStringList& /*DriveRoots*/) {}
};

}  // namespace vx::filetools
