#include "wipe/volume_facts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace vx::wipe {
namespace {

std::mutex g_mutex;
platform::MountTableWatch g_watch;
std::map<dev_t, platform::Volume> g_facts;

}  // namespace

bool VolumeFactsOf(const std::string& path, dev_t device, platform::Volume& out) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_watch.changed()) g_facts.clear();
        const auto known = g_facts.find(device);
        if (known != g_facts.end()) {
            out = known->second;
            return true;
        }
    }
    platform::Volume volume;
    // The watch was read before this lookup: a change during it is seen by the next call.
    if (!platform::volumeFactsOfPath(path, volume) || volume.mountDevice != device) return false;
    volume.totalBytes = volume.freeBytes = volume.availableBytes = 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_facts[device] = volume;
    out = volume;
    return true;
}

bool VolumeFactsOf(const std::string& path, platform::Volume& out) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    return VolumeFactsOf(path, st.st_dev, out);
}

}  // namespace vx::wipe
