#include "app/frame/zone_monitoring.h"

#include "platform/ipc.h"
#include "platform/ipc_mutex.h"
#include "zones/injection_state.h"

namespace vx::app {

bool ZoneMonitoringRuns() {
    if (!vx::platform::namedMutexExists("VXWZN1")) return false;
    const std::string folder = vx::platform::ipcDirectory(vx::platform::IpcScope::System);
    if (folder.empty()) return false;
    // The same trusted reading the hook library makes: a state file anyone could write says nothing.
    char mask[vx::zones::kMaxExclusionMask];
    return vx::zones::sessionSwitchedOn(folder.c_str(), vx::zones::ownSessionId(), mask);
}

}  // namespace vx::app
