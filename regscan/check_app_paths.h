#pragma once
// The check of application paths and empty software keys (category 1): App Paths entries whose
// program is gone, and keys directly below the user's and the machine's Software key that hold
// nothing. Programs here register no App Paths entry; what takes its place are the links that put
// programs on the search path, whose targets are tested after the store (check_linux.h).
#include "regscan/scan_session.h"

namespace vx::regscan {

void CheckApplicationPaths(TScanSession& Session);

}  // namespace vx::regscan
