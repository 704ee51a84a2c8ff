#include "wipe/volume_wipe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

// Whether two loop devices over the same file show overlapping bytes of it.
bool overlaps(const platform::LoopBacking& a, const platform::LoopBacking& b) {
    const uint64_t aEnd = a.sizeLimit == 0 ? UINT64_MAX : a.offset + a.sizeLimit;
    const uint64_t bEnd = b.sizeLimit == 0 ? UINT64_MAX : b.offset + b.sizeLimit;
    return a.offset < bEnd && b.offset < aEnd;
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

    // Read before unmounting: a self-detaching loop device forgets its backing file with its mount.
    platform::LoopBacking loop;
    const bool isLoop = platform::loopBackingOf(target, loop);

    // An image may be reached through loop devices too: their mounts are mounts of the volume.
    // A whole disk is in use through its partitions as well.
    std::vector<RawTarget> holders{target};
    if (target.kind == RawTarget::Kind::ImageFile)
        for (const auto& loopDevice : platform::loopDevicesBackedBy(target))
            holders.push_back(platform::rawTargetOf(loopDevice));
    if (isLoop) {
        // Other loop devices over the same bytes of the backing file show the same volume, and
        // so does a FUSE mount of the file itself.
        const RawTarget image = platform::rawTargetOf(loop.file);
        if (image.kind == RawTarget::Kind::ImageFile) {
            holders.push_back(image);
            for (const auto& other : platform::loopDevicesBackedBy(image)) {
                const RawTarget sibling = platform::rawTargetOf(other);
                platform::LoopBacking b;
                if (sibling.rdev != target.rdev && platform::loopBackingOf(sibling, b) &&
                    overlaps(loop, b))
                    holders.push_back(sibling);
            }
        }
    }
    for (size_t i = 0, n = holders.size(); i < n; ++i)
        for (const auto& part : platform::partitionsOf(holders[i])) holders.push_back(part);

    // A device others are stacked on (device-mapper, md) is held by them: it cannot be opened
    // exclusively, and what is mounted through them is not this job's to unmount. Refused
    // before anything is unmounted, saying whether the running system stands on it.
    for (const auto& holder : holders) {
        std::vector<RawTarget> stacked = platform::holdersOf(holder);
        for (size_t i = 0; i < stacked.size() && stacked.size() < 256; ++i)
            for (const auto& above : platform::holdersOf(stacked[i])) stacked.push_back(above);
        if (stacked.empty()) continue;
        for (const auto& above : stacked) {
            const std::string why = platform::systemUseOf(above, platform::mountPointsOf(above));
            if (!why.empty()) {
                engine.ReportError("Das Laufwerk " + path + " wird nicht gelöscht: " + why, 1,
                                   kRefused);
                return kRefused;
            }
        }
        engine.ReportError("Das Laufwerk " + path + " wird nicht gelöscht: das Gerät " +
                               holder.path + " wird von " + stacked.front().path + " verwendet",
                           1, kCannotOpen);
        return kCannotOpen;
    }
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

    // What to write. A loop device that detaches itself is gone once its mount is: its bytes are
    // then the region of its backing file. An image still attached to a loop device is written
    // through that device, so the device's cache cannot hide the new contents.
    std::string writePath = target.path;
    bool block = target.kind == RawTarget::Kind::BlockDevice;
    uint64_t offset = 0, limit = 0;
    const int32_t openFailure = wasMounted ? kCannotOpenUnmounted : kCannotOpen;
    if (block && isLoop) {
        if (wasMounted && loop.autoclear) platform::waitForLoopDetach(target);
        platform::LoopBacking still;
        if (!platform::loopBackingOf(target, still)) {
            writePath = loop.file;
            block = false;
            offset = loop.offset;
            limit = loop.sizeLimit;
        }
    } else if (target.kind == RawTarget::Kind::ImageFile) {
        std::vector<RawTarget> attached;
        for (const auto& holder : holders) {
            platform::LoopBacking backing;
            if (holder.kind != RawTarget::Kind::BlockDevice) continue;
            if (wasMounted && platform::loopBackingOf(holder, backing) && backing.autoclear)
                platform::waitForLoopDetach(holder);
            if (platform::loopBackingOf(holder, backing)) attached.push_back(holder);
        }
        if (!attached.empty()) {
            platform::LoopBacking backing;
            if (attached.size() > 1 || !platform::loopBackingOf(attached.front(), backing) ||
                backing.offset != 0 || backing.sizeLimit != 0) {
                engine.ReportError("Das Abbild " + target.path + " wird vom Gerät " +
                                       attached.front().path + " verwendet",
                                   1, openFailure);
                return openFailure;
            }
            writePath = attached.front().path;
            block = true;
        }
    }

    platform::File device;
    bool opened =
        device.open(writePath, O_RDWR | (block ? O_EXCL : 0), platform::WriteMode::Unbuffered);
    int openError = device.lastError();
    if (opened && !block) {
        // A file has no exclusive open: wait until no one else holds it, as a FUSE daemon still
        // does for a moment after its mount is gone.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (platform::otherHandlesOpen(device.fd()) != platform::OpenByOthers::Yes) break;
            if (attempt == 99) {
                opened = false;
                openError = EBUSY;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!opened) {
        engine.ReportError("Das Gerät " + writePath + " lässt sich nicht exklusiv öffnen: " +
                               platform::errorText(openError),
                           1, openFailure);
        return openFailure;
    }

    // Without a length nothing is written: running until a write fails would report a failure
    // for what may be a complete wipe, or a success for one that stopped early.
    auto length = platform::rawDeviceLength(device.fd());
    if (length && (offset > *length || !device.seek(static_cast<int64_t>(offset), SEEK_SET)))
        length.reset();
    if (length) *length = limit != 0 ? std::min(limit, *length - offset) : *length - offset;
    if (!length) {
        engine.ReportError("Die Größe des Geräts " + writePath + " ist nicht zu ermitteln", 1,
                           kNoDevice);
        return kNoDevice;
    }
    if (*length == 0) return SHRED_OK;

    info.Total = *length;
    info.CurrentHandle = &device;
    engine.ReportProgress(path, *length, 0, 0);
    const uint64_t passes = engine.PassesOf(method);
    const uint64_t span = passes > 1 ? kVolumePassSpan : *length;
    const uint32_t blockLength = BlockSizeFor(method);
    uint64_t done = 0;
    int32_t result = SHRED_OK;
    for (uint64_t spanStart = 0; spanStart < *length && result == SHRED_OK; spanStart += span) {
        const uint64_t spanLength = std::min(span, *length - spanStart);
        for (uint64_t pass = 0; pass < passes && result == SHRED_OK; ++pass) {
            if (!device.seek(static_cast<int64_t>(offset + spanStart), SEEK_SET)) {
                ReportSystemError(device.lastError());
                result = SHRED_VOLUME_WRITE;
                break;
            }
            for (uint64_t inPass = 0; inPass < spanLength;) {
                const uint32_t block =
                    static_cast<uint32_t>(std::min<uint64_t>(spanLength - inPass, blockLength));
                const int32_t written = engine.WritePass(block, method, pass);
                if (written == SHRED_WRITE_FAILED) {
                    ReportSystemError(device.lastError());
                    result = SHRED_VOLUME_WRITE;
                    break;
                }
                if (written == SHRED_VERIFY_MISMATCH) engine.ReportError(path, 0, SHRED_VERIFY_MISMATCH);
                inPass += block;
                // The passes' share of the span so far; the last block of the last pass reaches
                // the span's end.
                done = spanStart + static_cast<uint64_t>(
                                       (static_cast<long double>(pass) * spanLength + inPass) / passes);
                engine.ReportProgress(path, *length, done, static_cast<uint32_t>(done * 100 / *length));
                if (StopRequested()) {
                    result = SHRED_STOPPED;
                    break;
                }
            }
            if (result == SHRED_OK && pass + 1 < passes && !device.flush()) {
                ReportSystemError(device.lastError());
                result = SHRED_VOLUME_WRITE;
            }
        }
    }
    info.CurrentHandle = nullptr;
    // What the device cache still holds is not on the medium: a sync that fails leaves the last
    // pass unwritten, whatever the writes said.
    if (result == SHRED_OK && !device.flush()) {
        ReportSystemError(device.lastError());
        result = SHRED_VOLUME_WRITE;
    }
    platform::flushRawDeviceCache(device.fd());
    device.close();
    return result;
}

VX_REGISTER_JOB(JobKind::WholeVolume, WipeVolume);

}  // namespace vx::wipe
