#include "filetools/ssd_detection.h"

#include <QFile>

#include "platform/volumes.h"

namespace vx::filetools {

namespace {

bool mountDeviceOf(const QString& drive, std::string& mountPoint, dev_t& device) {
    vx::platform::Volume v;
    if (!vx::platform::volumeFactsOfPath(QFile::encodeName(drive).toStdString(), v)) return false;
    mountPoint = v.mountPoint;
    device = v.mountDevice;
    return true;
}

}  // namespace

bool QueryDriveSSD(const QString& Drive, bool& IsSSD) {
    IsSSD = false;
    if (Drive.isEmpty()) return false;
    const int penalty = vx::platform::seekPenalty(QFile::encodeName(Drive).toStdString());
    if (penalty < 0) return false;
    IsSSD = penalty == 0;
    return true;
}

TSSDDriveCache::TSSDDriveCache(TQuery Query, TDeviceOf DeviceOf)
    : query_(std::move(Query)), deviceOf_(DeviceOf ? std::move(DeviceOf) : mountDeviceOf) {}

bool TSSDDriveCache::IsDriveSSD(const QString& Drive) {
    std::string mountPoint;
    dev_t device = 0;
    if (!deviceOf_(Drive, mountPoint, device)) return false;
    const auto key = std::make_pair(mountPoint, device);
    {
        std::lock_guard guard(lock_);
        if (auto it = answers_.find(key); it != answers_.end()) return it->second;
    }
    bool ssd = false;
    if (!query_(QFile::decodeName(QByteArray::fromStdString(mountPoint)), ssd)) return false;
    std::lock_guard guard(lock_);
    answers_.emplace(key, ssd);
    return ssd;
}

size_t TSSDDriveCache::Count() const {
    std::lock_guard guard(lock_);
    return answers_.size();
}

void TSSDDriveCache::Clear() {
    std::lock_guard guard(lock_);
    answers_.clear();
}

TSSDDriveCache& SSDDriveCache() {
    static TSSDDriveCache cache;
    return cache;
}

bool IsDriveSSD(const QString& Drive) { return SSDDriveCache().IsDriveSSD(Drive); }

}  // namespace vx::filetools
