#include "filetools/drive_list.h"

#include <QFile>

#include <sys/stat.h>

#include <set>

namespace vx::filetools {

const QString UnknownFileSystemText = QStringLiteral("unbekannt");

namespace {

QString fromNative(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }

TDriveEntry entryOf(const vx::platform::Volume& v, const QString& root) {
    TDriveEntry e;
    e.Root = root;
    const std::string fs = v.fsName.empty() ? v.fsType : v.fsName;
    e.FileSystem = fs.empty() ? UnknownFileSystemText : fromNative(fs);
    e.Label = fromNative(v.label);
    e.TotalBytes = v.totalBytes;
    e.Mounted = v.mounted || !v.mountPoint.empty();
    return e;
}

}  // namespace

std::vector<TDriveEntry> FilterDrives(TDriveTab Tab, const std::vector<vx::platform::Volume>& Mounted,
                                      const std::vector<vx::platform::Volume>& Unmounted,
                                      const std::function<bool(const QString& Root)>& IsSSD) {
    using vx::platform::DriveKind;
    std::vector<TDriveEntry> out;
    std::set<dev_t> seen;
    for (const auto& v : Mounted) {
        if (v.mountPoint.empty()) continue;
        if (v.kind == DriveKind::Network || v.kind == DriveKind::Optical || v.kind == DriveKind::Ram)
            continue;
        // A file bound over a file is no drive; a second mount of a volume is the same drive.
        struct stat st {};
        if (stat(v.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (v.mountDevice != 0 && !seen.insert(v.mountDevice).second) continue;
        if (Tab == TDriveTab::Partitions && v.system) continue;
        const QString root = fromNative(v.mountPoint);
        if (Tab == TDriveTab::SSD && !(IsSSD && IsSSD(root))) continue;
        out.push_back(entryOf(v, root));
    }
    if (Tab == TDriveTab::Partitions)
        for (const auto& v : Unmounted) {
            if (v.system || v.device.empty() || v.fsName.empty() || v.fsName == "swap") continue;
            if (v.kind == DriveKind::Optical) continue;
            TDriveEntry e = entryOf(v, fromNative(v.device));
            e.Mounted = false;
            out.push_back(e);
        }
    return out;
}

std::vector<TDriveEntry> ListDrives(TDriveTab Tab, const std::function<bool(const QString& Root)>& IsSSD) {
    if (Tab == TDriveTab::Other) return {};
    std::vector<vx::platform::Volume> unmounted;
    if (Tab == TDriveTab::Partitions) unmounted = vx::platform::listUnmountedPartitions();
    return FilterDrives(Tab, vx::platform::listVolumes(), unmounted, IsSSD);
}

}  // namespace vx::filetools
