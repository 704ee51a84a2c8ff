#pragma once
// The special functions plug-ins ask for with "intern" lines holding "|SAGE_" and a number: the
// presets of the system's disk clean-up (the VolumeCaches handler keys of the registry store,
// value "StateFlags3762"), then the clean-up program. This system has no such program; its start
// fails and says so. The window binds DoSpecialFunction to the engine's OnDoInternAction.
#include <QString>
#include <QStringList>

#include <functional>

#include "cleaning/log_row.h"

namespace vx::cleaning {

// The one preset number of every special function.
constexpr int CleanupPresetNumber = 3762;
// Below HKEY_LOCAL_MACHINE, in the 64-bit view.
inline constexpr const char* VolumeCachesKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VolumeCaches";

// PrepareCleanupPreset: on every handler key with "StateFlags" (or "Autorun", which first gets
// "StateFlags" 0) "StateFlags3762" becomes 2 for the row's own key (all keys for row 16) and 0
// for the others. True when a key got 2; False for an index outside 0..16 or a VolumeCaches key
// that does not open with full access. A failing write raises the registry's exception.
bool PrepareCleanupPreset(int Index);

// Starts the clean-up program and waits for its end with the window's events running; False with
// the reason when it does not start.
using TCleanupStarter =
    std::function<bool(const QString& Program, const QStringList& Arguments, QString& Error)>;
TCleanupStarter DefaultCleanupStarter();

// DoSpecialFunction: the whole intern line and the engine's report mode. Logs its rows; True when
// the function was done (or only reported) and for a line without "|SAGE_" (in any case), which
// it leaves alone; False with an error row otherwise.
bool DoSpecialFunction(const QString& ActionName, bool JustReport, const TLogRow& Log,
                       const TCleanupStarter& Start = DefaultCleanupStarter());

// Logbook images of the rows.
constexpr int LogImageSpecialError = 12;
constexpr int LogImageSpecialStep = 13;

}  // namespace vx::cleaning
