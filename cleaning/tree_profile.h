#pragma once
// TTreeProfile: the check states of a selection tree as text. Line 1 the profile name ("CONST1"
// is written as "Standard"), then one line per node in tree order: its path (the captions from the
// root joined by "\"), "=", and 2 (checked), 1 (partly checked) or 0. Written as UTF-8 with CR LF
// after every line; read by its byte-order mark, else as UTF-8, else as Windows-1252. The last "="
// of a line ends the path, so captions holding "=" come back.
#include <QString>

#include "cleaning/plugin_tree.h"

namespace vx::cleaning {

// GetNodePath: "Internet\Cookies" for the plug-in "Cookies" below "Internet".
QString GetNodePath(const TPluginNode* Node);

// SaveTreeProfile: replaces FileName (never through a link); raises vx::base::EFCreateError when
// it cannot be written.
void SaveTreeProfile(const TPluginTree& Tree, const QString& FileName, const QString& ProfileName);

// LoadTreeProfile: every node takes the state of the first line of its path (any case): "2"
// checked, "1" partly checked, anything else or no line unchecked. Roots too, as written. Raises
// vx::base::EFOpenError when the file cannot be read.
void LoadTreeProfile(TPluginTree& Tree, const QString& FileName);

}  // namespace vx::cleaning
