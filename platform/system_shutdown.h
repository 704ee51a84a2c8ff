#pragma once
// Ending the session or the system the way the desktop's own menu does: power off, restart and log
// off are asked of logind (systemctl, loginctl; never forced, so logind's inhibitors and the
// user's unsaved work are respected), the monitor is switched off through DPMS of the X display.
// Tests put a backend in place of the system.
#include <functional>
#include <string>
#include <vector>

namespace vx::platform {

enum class ShutdownAction { PowerOff, Reboot, LogOff, MonitorOff };

// The action of a mode text: "1" power off, "2" restart, "3" log off, "4" monitor off (compared
// exactly); false for any other text.
bool shutdownActionOf(const std::string& mode, ShutdownAction& action);

// The argument vector that asks logind for the action; empty for the monitor, and for a log-off
// when this process belongs to no session (XDG_SESSION_ID).
std::vector<std::string> shutdownCommand(ShutdownAction action);

// Carries a request out: the argument vector (empty for the monitor). True when the system took
// it; otherwise `error` says why.
using ShutdownBackend = std::function<bool(ShutdownAction action,
                                           const std::vector<std::string>& argv,
                                           std::string& error)>;
// Replaces the system for tests; none restores it.
void setShutdownBackendForTesting(ShutdownBackend backend);

// ShutdownWindows: true only when the action was taken. A force is never applied (logind decides,
// and its inhibitors hold); an unknown mode does nothing and gives false, as does a monitor without
// an X display that does power management.
bool ShutdownWindows(const std::string& Mode, bool Force, std::string* error = nullptr);

}  // namespace vx::platform
