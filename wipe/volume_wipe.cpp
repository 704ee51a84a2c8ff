#include "wipe/volume_wipe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/block_device.h"
#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/volumes.h"
#include "wipe/engine.h"
#include "wipe/jobs.h"

namespace vx::wipe {
namespace {

constexpr int32_t kNoDevice = -99;
constexpr int32_t kRefused = -100;
constexpr int32_t kCannotUnmount = -101;
constexpr int32_t kCannotOpenUnmounted = -102;
constexpr int32_t kCannotOpen = -103;

using platform::RawTarget;

// A regular file stands for a volume only when it holds one (an image); any other path names the
// volume it lies on.
RawTarget targetOfPath(const std::string& path) {
    RawTarget target = platform::rawTargetOf(path);
    if (target.kind == RawTarget::Kind::BlockDevice) return target;
    if (target.kind == RawTarget::Kind::ImageFile &&
        (!platform::loopDevicesBackedBy(target).empty() || platform::carriesFileSystem(path)))
        return target;
    platform::Volume volume;
    if (!platform::volumeOfPath(path, volume)) return RawTarget{};
    RawTarget source = platform::rawTargetOf(volume.device.empty() ? volume.source : volume.device);
    return source;
}

}  // namespace

int32_t WipeVolume(CVXShredder& engine, const std::string& path, int32_t method) {
    SetStopFlag(0);
    if (!platform::isAdministrator()) return SHRED_NOT_ADMIN;
    CShredderInfo& info = engine.Info();
    info.SectorSize = 2048;
    info.AllocationUnit = 4096;

    const RawTarget target = targetOfPath(path);
    if (target.kind == RawTarget::Kind::None) {
        engine.ReportError("Das Gerät des Laufwerks " + path + " ist nicht zu ermitteln", 1,
                           kNoDevice);
        return kNoDevice;
    }

    // An image may be reached through loop devices too: their mounts are mounts of the volume.
    std::vector<RawTarget> holders{target};
    if (target.kind == RawTarget::Kind::ImageFile)
        for (const auto& loop : platform::loopDevicesBackedBy(target))
            holders.push_back(platform::rawTargetOf(loop));
    std::vector<std::string> mounts;
    for (const auto& holder : holders) {
        const auto own = platform::mountPointsOf(holder);
        const std::string why = platform::systemUseOf(holder, own);
        if (!why.empty()) {
            engine.ReportError("Das Laufwerk " + path + " wird nicht gelöscht: " + why, 1,
                               kRefused);
            return kRefused;
        }
        mounts.insert(mounts.end(), own.begin(), own.end());
    }
    std::sort(mounts.begin(), mounts.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());

    const bool wasMounted = !mounts.empty();
    for (const auto& mountPoint : mounts) {
        const int err = platform::unmountWithRetries(mountPoint);
        if (err != 0) {
            engine.ReportError("Das Laufwerk " + mountPoint + " lässt sich nicht aushängen: " +
                                   platform::errorText(err),
                               1, kCannotUnmount);
            return kCannotUnmount;
        }
    }

    // Unmounting may have detached a loop device of an image (autoclear); write through one that
    // is still attached so its cache cannot hide the new contents, else through the image itself.
    RawTarget writeTarget = target;
    if (target.kind == RawTarget::Kind::ImageFile) {
        const auto loops = platform::loopDevicesBackedBy(target);
        if (!loops.empty()) writeTarget = platform::rawTargetOf(loops.front());
    }
    const bool block = writeTarget.kind == RawTarget::Kind::BlockDevice;
    platform::File device;
    if (!device.open(writeTarget.path, O_RDWR | (block ? O_EXCL : 0),
                     platform::WriteMode::Unbuffered)) {
        const int32_t code = wasMounted ? kCannotOpenUnmounted : kCannotOpen;
        engine.ReportError("Das Gerät " + writeTarget.path + " lässt sich nicht exklusiv öffnen: " +
                               platform::errorText(device.lastError()),
                           1, code);
        return code;
    }

    // Without a length nothing is written: running until a write fails would report a failure
    // for what may be a complete wipe, or a success for one that stopped early.
    const auto length = platform::rawDeviceLength(device.fd());
    if (!length) {
        engine.ReportError("Die Größe des Geräts " + writeTarget.path + " ist nicht zu ermitteln",
                           1, kNoDevice);
        return kNoDevice;
    }
    if (*length == 0) return SHRED_OK;

    info.Total = *length;
    info.CurrentHandle = &device;
    engine.ReportProgress(path, *length, 0, 0);
    uint64_t done = 0;
    int32_t result = SHRED_OK;
    while (done < *length) {
        const uint32_t block =
            static_cast<uint32_t>(std::min<uint64_t>(*length - done, kPatternBufferSize));
        const int32_t written = engine.WriteWithMethod(block, method);
        if (written == SHRED_WRITE_FAILED) {
            ReportSystemError(device.lastError());
            result = SHRED_VOLUME_WRITE;
            break;
        }
        if (written == SHRED_VERIFY_MISMATCH) engine.ReportError(path, 0, SHRED_VERIFY_MISMATCH);
        done += block;
        engine.ReportProgress(path, *length, done,
                              static_cast<uint32_t>(done * 100 / *length));
        if (StopRequested()) {
            result = SHRED_STOPPED;
            break;
        }
    }
    info.CurrentHandle = nullptr;
    platform::flushRawDeviceCache(device.fd());
    device.close();
    return result;
}

VX_REGISTER_JOB(JobKind::WholeVolume, WipeVolume);

}  // namespace vx::wipe
