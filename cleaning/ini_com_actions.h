#pragma once
// The "ini", "com", "wait" and "ras" lines of the cleaning engine: edit INI files, register
// libraries and server programs, pause the run with the window responsive, and the accepted but
// empty "ras".
//
// On Linux: an INI file is read and saved whole (TProfileIniFile), never through a link; a
// library is any file with an extension other than ".EXE" and ".TLB" and is loaded with dlopen to
// call its DllRegisterServer / DllUnregisterServer; a ".EXE" is started with "/regserver" or
// "/unregserver"; type libraries do not exist here and are refused as not supported.
#include <QString>

#include "cleaning/magic_cleaner.h"

namespace vx::cleaning {

bool IniAction(TMagicCleaner& Engine, const QString& Line);
bool ComAction(TMagicCleaner& Engine, const QString& Line);
bool WaitAction(TMagicCleaner& Engine, const QString& Line);
bool RasAction(TMagicCleaner& Engine, const QString& Line);

// The helpers raise EIniFileException when the file cannot be written.
bool IniDelSection(const QString& FileName, const QString& Section);
bool IniDelValues(const QString& FileName, const QString& Section, const QString& KeyMask);
// Messages go to the engine's log channel; False when nothing was written.
bool IniSetValue(TMagicCleaner& Engine, const QString& FileName, const QString& Section,
                 const QString& Key, const QString& Value, const QString& Kind);

// Raise std::runtime_error with the message ComAction reports; the library and server routines
// report a file they refuse (elevated: one that others can change) themselves and answer False.
bool RegisterComLibrary(TMagicCleaner& Engine, const QString& FileName, bool Unregister);
void RegisterTypeLibrary(TMagicCleaner& Engine, const QString& FileName, bool Unregister);
bool RegisterComServer(TMagicCleaner& Engine, const QString& FileName, bool Unregister);

}  // namespace vx::cleaning
