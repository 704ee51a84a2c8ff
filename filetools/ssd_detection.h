#pragma once
// Whether a drive is a solid-state disk: the question goes to the leaf devices below the drive's
// mount (platform::seekPenalty), the answer is kept per device of the mount for the whole run, so
// another medium mounted at the same point later is asked anew. A drive that gives no answer (no
// block device, a hypervisor's disk) counts as no SSD and is asked again next time.
#include <QString>

#include <sys/types.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace vx::filetools {

// The uncached question; Drive is a drive root or any path on the drive. True when the drive
// could be asked, IsSSD then holds the answer.
bool QueryDriveSSD(const QString& Drive, bool& IsSSD);

class TSSDDriveCache {
public:
    using TQuery = std::function<bool(const QString& Drive, bool& IsSSD)>;
    // The mount point of the drive and the device that is mounted there now.
    using TDeviceOf = std::function<bool(const QString& Drive, std::string& MountPoint, dev_t& Device)>;

    explicit TSSDDriveCache(TQuery Query = QueryDriveSSD, TDeviceOf DeviceOf = {});

    bool IsDriveSSD(const QString& Drive);
    size_t Count() const;
    void Clear();

private:
    TQuery query_;
    TDeviceOf deviceOf_;
    mutable std::mutex lock_;
    std::map<std::pair<std::string, dev_t>, bool> answers_;
};

// The program's cache.
TSSDDriveCache& SSDDriveCache();
bool IsDriveSSD(const QString& Drive);

}  // namespace vx::filetools
