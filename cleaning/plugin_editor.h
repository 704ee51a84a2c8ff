#pragma once
// The plug-in editor Plugsmith, a program of its own beside the main program: a running one is
// brought to the front, otherwise it is started with "-r". Its web page is opened only over https.
#include <QString>

namespace vx::cleaning {

// The editor's program file in the program folder (with its trailing "/").
QString PluginEditorProgram(const QString& ProgramFolder);

// StartPluginEditor: True when the editor runs (a running one's window titled "Plugin Editor",
// any case, comes to the front; a started one is given 1000 ms to come up). False with the reason
// when the program is missing or does not start.
bool StartPluginEditor(const QString& Program, QString& Error);

// Whether the address may be opened as the editor's web page (https only).
bool IsEditorWebPage(const QString& Address);

}  // namespace vx::cleaning
