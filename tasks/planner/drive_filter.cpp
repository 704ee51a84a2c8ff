#include "tasks/planner/drive_filter.h"

#include <QFile>

namespace vx::tasks {

using vx::platform::DriveKind;
using vx::platform::Volume;

bool DriveUsableForTasks(const Volume& Drive) {
    return Drive.mounted && !Drive.mountPoint.empty() && !Drive.readOnly &&
           (Drive.kind == DriveKind::Fixed || Drive.kind == DriveKind::Removable);
}

std::vector<Volume> FilterDrives(const std::vector<Volume>& Table, int* Selected) {
    std::vector<Volume> kept;
    for (const Volume& drive : Table)
        if (DriveUsableForTasks(drive)) kept.push_back(drive);
    if (Selected) *Selected = kept.empty() ? -1 : 0;
    return kept;
}

bool DriveRootUsable(const QString& DriveRoot) {
    const std::string root = QFile::encodeName(DriveRoot).toStdString();
    for (const Volume& drive : vx::platform::listVolumes())
        if (drive.mountPoint == root) return DriveUsableForTasks(drive);
    return false;
}

}  // namespace vx::tasks
