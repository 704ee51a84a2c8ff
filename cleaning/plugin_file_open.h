#pragma once
// "Bearbeiten..." of the plug-in tree: a plug-in's file is opened as text in the desktop's text
// editor. Only a regular file inside the plug-in folder is opened: a name that is absolute, holds
// "..", or passes through or ends in a link is refused, so a plug-in record can never make the
// program open anything else.
#include <QString>

#include <string>
#include <vector>

namespace vx::platform {
class ProcessObject;
}

namespace vx::cleaning {

struct TPluginNode;

// PluginFolder + FileName when that names a regular file inside PluginFolder reached with no link
// below the folder; empty otherwise. Refused (when given) tells a name that points elsewhere from
// a file that is simply missing.
QString PluginFileInFolder(const QString& PluginFolder, const QString& FileName, bool* Refused = nullptr);

// The words of a desktop entry's Exec line for one file, its field codes filled in ("%f", "%F"
// the path, "%u", "%U" its file URL; "%%" a percent sign; the other codes dropped); empty when the
// line cannot be read.
std::vector<std::string> ExecArguments(const QString& Exec, const QString& File);

// Starts the desktop's default application for plain text (xdg-mime's answer for "text/plain",
// its desktop entry's Exec line, started by argument vector, never through a shell) with File.
// False with the reason in Error when there is none or it does not start.
bool OpenAsText(const QString& File, QString& Error, vx::platform::ProcessObject* Started = nullptr);

// "Bearbeiten..." and the tree's double click: the node's plug-in file opened as text. False with
// Error empty when the node has no file or its file is missing (nothing happens then); with the
// reason when the name was refused or no editor started.
bool OpenPluginFile(const QString& PluginFolder, const TPluginNode* Node, QString& Error,
                    vx::platform::ProcessObject* Started = nullptr);

}  // namespace vx::cleaning
