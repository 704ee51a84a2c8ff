#pragma once
// The checks of drivers and services (17) and of applications (8).
//
// Check 17 walks the store's multimedia drivers and own-process services, then the user's own
// systemd units (the program of ExecStart); like every finding of this row, what it finds shows
// only in the progress lines. The units of packages (/usr/lib/systemd, /etc/systemd) are the
// package manager's and are not read. Applications are desktop entries here, which the shortcut
// check tests; check 8 reads the store only.
#include "regscan/scan_session.h"

namespace vx::regscan {

void CheckDrivers(TScanSession& Session);
void CheckApplications(TScanSession& Session);

}  // namespace vx::regscan
