#pragma once
// The program entry of Quarantine: with "/s" (any case, "-" or "/") the age clean-up runs without a
// window and without a display; otherwise the one window of the session is shown.
namespace vx::tools {

inline constexpr char kQuarantineMutexName[] = "VXDFQuarantine8";

int QuarantineMain(int argc, char** argv);

}  // namespace vx::tools
