#pragma once
// The per-user data folder and command-line helpers of the small programs (UDirectories,
// HasCmdLineSwitch): the quarantine viewer, the context-menu helper and the one-click task-file
// handler find their data folder and test their switches alike.
#include <QString>
#include <QStringList>

#include "base/paths.h"  // EUserDataFolderError

namespace vx::base {

// Path of a shell folder by CSIDL number, without trailing "/"; empty for an unknown number or a
// folder without a file-system path.
QString GetSpecialFolderPath(int FolderId);
// The per-user application-data folder (CSIDL_APPDATA).
QString GetAppDataPath();
// The folder part of a file name, with trailing "/"; empty when the name has no folder.
QString GetExeFolder(const QString& FileName);
// The suite's data folder as GetUserDataFolder gives it: the application-data folder (made when
// the account has none yet; the folder of ProgramFile when it cannot be made) with SubFolder
// appended, with trailing "/", created with its parents when missing. Raises
// EUserDataFolderError("Beenden Sie bitte die Anwendung. Sie benötigen Schreibrechte im
// Verzeichnis: " + folder) when it cannot be created.
QString GetAppDataSubFolder(const QString& ProgramFile, const QString& SubFolder);

// Whether one of the program's arguments (the program itself not counted) is "-" or "/" followed
// by exactly Switch; with IgnoreCase compared without regard to case by the user's locale.
bool HasCmdLineSwitch(const QString& Switch, bool IgnoreCase = true);
bool HasCmdLineSwitch(const QStringList& Arguments, const QString& Switch, bool IgnoreCase);

}  // namespace vx::base
