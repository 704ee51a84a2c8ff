#pragma once
// Which plug-in files the engine reads. A plug-in's lines run with the program's rights, so a
// program restarted as root for a user must not take them from anywhere that user (or anybody but
// the plug-in folder's owner) can write: the list of loaded plug-ins in the user's data folder
// names files, it does not vouch for them.
#include <QString>

namespace vx::cleaning {

// Whether File may be read as a plug-in: it lies directly in the program's plug-in folder (which
// may itself be reached through a link, an installation's choice), is a regular file and no link,
// and nobody but its owner can write it or the folder; that owner is root, the user this program
// runs as, or the folder's owner.
bool IsOwnPluginFile(const QString& PluginFolder, const QString& File);

}  // namespace vx::cleaning
