#pragma once
// Environment expansion, the current user's name and switches of the form name=value on the
// command line.
#include <QString>
#include <QStringList>

namespace vx::base {

// Text with every %NAME% replaced, as the system expands it: a reference that names nothing is
// left as written. NAME is looked up in the environment (exact, then ignoring letter case), then
// among the Windows folder names (APPDATA, LOCALAPPDATA, USERPROFILE, PROGRAMFILES, WINDIR,
// SYSTEMROOT, PROGRAMDATA, ALLUSERSPROFILE, TEMP, TMP, USERNAME, COMPUTERNAME, ...) and the
// CSIDL names of the shell-folder table (CSIDL_APPDATA, ...), which map to their XDG folders.
// The result is cut at the first character with code 0. Results longer than 8192 characters are
// returned whole (nothing is cut silently).
QString ExpandEnvStr(const QString& Text);

// The name of the user the process runs as; empty when the system cannot give it.
QString GetCurrentUserName();

// True and Value when a parameter "-Name=value" or "/Name=value" is on the command line (the
// program's arguments, without the program itself); the first match wins. CompareMode 0 compares
// the name exactly, 1 ignores the case of A-Z. A value is cut to 666 characters.
bool GetCmdLineValue(QString& Value, const QString& Name, int CompareMode);
// The same on a given parameter list.
bool GetCmdLineValue(QString& Value, const QString& Name, int CompareMode, const QStringList& Params);

}  // namespace vx::base
