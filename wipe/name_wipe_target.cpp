#include "wipe/name_wipe_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/block_device.h"
#include "platform/volumes.h"
#include "wipe/fat_volume.h"

namespace vx::wipe {
namespace {

using platform::RawTarget;

int kindFromBootSector(const std::string& device) {
    const int fd = open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return platform::FsUnknown;
    std::vector<uint8_t> sector(4096);
    const ssize_t got = pread(fd, sector.data(), sector.size(), 0);
    close(fd);
    return got < 512 ? platform::FsUnknown : BootSectorKind(sector.data(), static_cast<size_t>(got));
}

void takeMountedVolume(const platform::Volume& v, NameWipeTarget& out) {
    out.MountPoint = v.mountPoint;
    out.Kind = v.fileSystemKind;
    out.UserspaceMount = v.fsType.rfind("fuse", 0) == 0;
    // A FUSE mount of an image file has no block device: the file itself holds the bytes.
    out.Device = v.device;
    if (out.Device.empty() && platform::rawTargetOf(v.source).kind != RawTarget::Kind::None)
        out.Device = v.source;
    out.BlockDevice = platform::rawTargetOf(out.Device).kind == RawTarget::Kind::BlockDevice;
}

}  // namespace

bool ResolveNameWipeTarget(const std::string& path, NameWipeTarget& out) {
    out = NameWipeTarget{};
    const RawTarget target = platform::rawTargetOf(path);
    const bool image = target.kind == RawTarget::Kind::ImageFile;
    std::vector<std::string> loops;
    if (image) loops = platform::loopDevicesBackedBy(target);
    if (target.kind == RawTarget::Kind::BlockDevice ||
        (image && (!loops.empty() || platform::carriesFileSystem(path)))) {
        std::vector<RawTarget> holders{target};
        for (const auto& loop : loops) holders.push_back(platform::rawTargetOf(loop));
        for (const auto& holder : holders) {
            const auto mounts = platform::mountPointsOf(holder);
            platform::Volume v;
            if (!mounts.empty() && platform::volumeOfPath(mounts.front(), v)) {
                takeMountedVolume(v, out);
                return true;
            }
        }
        // An image behind a loop device is written through that device, so that its cache never
        // shows (or later writes back) the names that were cleared in the file.
        out.Device = loops.empty() ? target.path : loops.front();
        out.BlockDevice = !image || !loops.empty();
        out.Kind = kindFromBootSector(out.Device);
        return true;
    }
    platform::Volume v;
    if (!platform::volumeOfPath(path, v)) return false;
    takeMountedVolume(v, out);
    return true;
}

}  // namespace vx::wipe
