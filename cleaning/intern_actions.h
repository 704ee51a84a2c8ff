#pragma once
// The "intern" lines of the cleaning engine: eight functions of its own on Google Chrome's
// settings files ("Local State" and "Default/Preferences" in Chrome's user-data folder), hiding
// or restoring the usage-statistics client identity and switching search suggestions, alternate
// error pages and usage reporting off or on; every other intern line goes to OnDoInternAction.
//
// Every function honours Report; switches are stored as JSON true and false; nothing is written
// while Chrome runs on the profile (it would write its own copy over ours when it ends).
// Read-only means the owner's write bit.
#include <QString>

#include "cleaning/magic_cleaner.h"

namespace vx::cleaning {

bool InternAction(TMagicCleaner& Engine, const QString& Line);

// 1 to 8 for the engine's own functions; -1 for "|sage_" lines and every line whose text after
// its first "_" is not a plain decimal number.
int InternFunctionNumber(const QString& Line);

// Gives the owner the write bit again; whether the file was read-only.
bool ClearReadOnly(const QString& FileName);
void SetReadOnly(const QString& FileName);

// Whether a Chrome of this computer holds the user-data folder: its "SingletonLock" names
// "<host>-<pid>" of a live process.
bool ChromeHoldsProfile(const QString& UserDataFolder);

}  // namespace vx::cleaning
