#pragma once
// The frame's cleaning engine, MagicCleaner: created with the window, its folders from the program
// folder and the backup folder of the settings, its events bound to the logbook and the cancel
// flags, its special functions (DoSpecialFunction), and the folder and file questions of plug-in
// variables asked in dialogs.
#include <QString>

namespace vx::cleaning {
class TMagicCleaner;
}

namespace vx::app {

class TfmMain;

// The engine as a child of the window, with its events bound.
vx::cleaning::TMagicCleaner* CreateMagicCleaner(TfmMain& Form);
// After the settings are read: the program folder, then the backup folder of backup plug-ins.
void ApplyCleaningSettings(TfmMain& Form);
// The hidden commands "connect tracert" and "disconnect tracert": the engine's trace rows to the
// logbook, or no longer. Its error rows always go there.
void SetCleanerTrace(TfmMain& Form, bool On);

}  // namespace vx::app
