#pragma once
// Folders and files that the main program makes in the user's space. Run elevated for a user,
// what it makes inside a folder of that user goes back to the user, whose own runs keep writing
// there; nothing in a folder of anyone else (root's home, a system folder) is ever given away.
#include <QString>

namespace vx::app {

// Gives the file or folder to the user this process works for, when it is elevated and the
// folder that holds the path belongs to that user.
void GiveBackInUsersFolder(const QString& Path);

// Makes a folder with its missing parents, each given back as above; true when it is a folder.
bool MakeUsersFolder(const QString& Folder);

// Removes the file at Path (a link as itself), reached with no link followed on the way.
bool RemoveUsersFile(const QString& Path);

// True when this process runs elevated for a user and a link stands at Path: any program of the
// user can put one there, and a write through it would replace whatever file it names.
bool IsLinkAnElevatedRunMustNotFollow(const QString& Path);

}  // namespace vx::app
