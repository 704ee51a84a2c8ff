#pragma once
// The check of application paths and empty software keys (category 1): App Paths entries whose
// program is gone, and keys directly below the user's and the machine's Software key that hold
// nothing. Programs here belong to packages and register no App Paths entry, so only the store is
// read.
#include "regscan/scan_session.h"

namespace vx::regscan {

void CheckApplicationPaths(TScanSession& Session);

}  // namespace vx::regscan
