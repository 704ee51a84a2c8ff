#pragma once
// Whether the secure deletion zones watch this session: the zone monitor runs and the zone
// service has switched the hook on for the session. A monitor that failed to start runs without
// anything being watched, so its presence alone says nothing.
namespace vx::app {

bool ZoneMonitoringRuns();

}  // namespace vx::app
