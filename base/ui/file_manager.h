#pragma once
// The desktop's file manager, asked over the session bus (org.freedesktop.FileManager1); where
// none answers there, the desktop's opener (xdg-open) shows the folder.
#include <QString>

namespace vx::ui {

// Shows the folder. False when neither way could.
bool ShowFolderInFileManager(const QString& Folder);
// Shows a file or folder selected in its folder, else opens the folder that holds it (also for a
// path that no longer exists, while its folder does). False when neither way could.
bool ShowPathInFileManager(const QString& Path);

}  // namespace vx::ui
