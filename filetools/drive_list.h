#pragma once
// The rows of the drives page's drive list: the drive roots of the drive table as each tab
// filters them. Network, optical and RAM drives never appear; the partitions tab never shows a
// volume the running system stands on and adds the unmounted partitions that carry a file system;
// the SSD tab shows what the SSD question confirms.
#include <QString>

#include <functional>
#include <vector>

#include "platform/volumes.h"

namespace vx::filetools {

enum class TDriveTab { Structures, SSD, Partitions, Other };

struct TDriveEntry {
    QString Root;        // the drive root ("/mnt/daten/"), or the device of an unmounted partition
    QString FileSystem;  // "unbekannt" when it cannot be told
    QString Label;
    quint64 TotalBytes = 0;
    bool Mounted = true;
};

extern const QString UnknownFileSystemText;

// The rows of a tab from the given volumes (mounted first, in table order). A volume mounted at
// several points appears once, under its first point.
std::vector<TDriveEntry> FilterDrives(TDriveTab Tab, const std::vector<vx::platform::Volume>& Mounted,
                                      const std::vector<vx::platform::Volume>& Unmounted,
                                      const std::function<bool(const QString& Root)>& IsSSD);
// The same from this computer's drive table.
std::vector<TDriveEntry> ListDrives(TDriveTab Tab, const std::function<bool(const QString& Root)>& IsSSD);

}  // namespace vx::filetools
