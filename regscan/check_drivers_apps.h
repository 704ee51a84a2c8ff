#pragma once
// The checks of drivers and services (17) and of applications (8).
//
// Check 17 walks the store's multimedia drivers and own-process services, whose findings show only
// in the progress lines, then the systemd units Linux keeps (the user's, and elevated those of
// /etc/systemd/system): a unit whose ExecStart program is gone and a link to a unit file that is
// gone are findings (check_linux.h). The units packages ship (/usr/lib/systemd) are not read.
// Applications are desktop entries here, which the shortcut check tests; check 8 reads the store
// only, and without a finding its row says it does not apply here.
#include "regscan/scan_session.h"

namespace vx::regscan {

void CheckDrivers(TScanSession& Session);
void CheckApplications(TScanSession& Session);

}  // namespace vx::regscan
