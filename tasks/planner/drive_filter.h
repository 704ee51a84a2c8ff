#pragma once
// The drives a task may wipe: fixed and removable volumes that can be written. Optical, network
// and RAM drives, read-only images (squashfs, a CD) and volumes of unknown kind are left out.
#include <QString>

#include <vector>

#include "platform/volumes.h"

namespace vx::tasks {

// Whether a drive of the table is one a wipe task may name.
bool DriveUsableForTasks(const vx::platform::Volume& Drive);

// The drives of Table (in its order) that DriveUsableForTasks accepts. Selected is the index of
// the one to preselect: the first, or -1 when none remains.
std::vector<vx::platform::Volume> FilterDrives(const std::vector<vx::platform::Volume>& Table,
                                               int* Selected = nullptr);

// Looks the drive root up again in the live drive table (a stick may have gone since the list
// was made): true only while it is mounted there and still usable.
bool DriveRootUsable(const QString& DriveRoot);

}  // namespace vx::tasks
