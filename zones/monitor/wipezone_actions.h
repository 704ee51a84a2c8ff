#pragma once
// What the zone monitor's buttons and log reach outside itself: the main program for zone
// editing, and the file manager for a path named in the log.
#include <QString>

namespace vx::zones {

inline constexpr char kSecureZonesEditMessage[] = "WM_SECURE_ZONES_EDIT";

// The main program (GetRootDir of Quillmark + "Quillmark"): a running one shows its window (true
// even when no window matched); otherwise it is started with "-sec" and true when it still runs
// after up to 10 s. False when the program file does not exist.
bool ShowQuillmarkForZoneEdit(unsigned WaitMs = 10000);

// ShowQuillmarkForZoneEdit, then "WM_SECURE_ZONES_EDIT" to every program that listens.
bool PrepareZoneEdit();

// Shows an existing file or folder in the file manager (FileManager1.ShowItems), else opens its
// folder (xdg-open); a path whose folder exists only shows that folder. False when neither exists
// or nothing could be started.
bool ShowPathInFileManager(const QString& Path);

}  // namespace vx::zones
