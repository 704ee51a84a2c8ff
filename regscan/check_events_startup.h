#pragma once
// The checks of sound events (12), shell extensions (11), startup programs (13) and firewall rules
// (15).
//
// Beyond the store: a sound text is also found in the sound themes' folders, which stand for the
// Windows folder's Media folder; check 11 reads the user's file-manager actions (service menus,
// Nemo actions, Nautilus scripts) and check 13 the user's autostart entries, each a file finding
// when the program it names is gone (an autostart link to an entry that is gone too). Firewall
// rules of Linux name no programs, nor does anything keep event sounds per program: checks 12 and
// 15 read the store only, and without a finding their rows say they do not apply here.
#include <QString>

#include "regscan/scan_session.h"

namespace vx::regscan {

// The Run-type keys check 13 walks under each root, in order.
extern const char* const StartupRunKeys[8];

void CheckSoundEvents(TScanSession& Session);
void CheckShellExtensions(TScanSession& Session);
void CheckStartupPrograms(TScanSession& Session);
void CheckFirewallRules(TScanSession& Session);

}  // namespace vx::regscan
