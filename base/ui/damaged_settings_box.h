#pragma once
// How a companion program tells its user that a settings file was damaged and kept aside: in the
// system message box, once the event loop runs (so that the end of the session, heard from the
// start on, ends that box too).
namespace vx::ui {

// Call once, with the application object made and before the settings are first read.
void TellOfDamagedSettingsInMessageBox();

}  // namespace vx::ui
