#pragma once
// The part of the category checks that reads what Linux keeps (regscan/linux_entries.h) and the
// reporting every such part shares.
#include <vector>

#include "regscan/linux_entries.h"
#include "regscan/scan_session.h"

namespace vx::regscan {

// Walks a reader's entries in a check's frame: progress and a kept-alive window per entry, the
// entry's folder an area of the ignore list. A dead entry is a finding on its file (and, for an
// entry of a file that holds several, that entry), its detail naming what is gone and the line.
// False on a cancel.
bool ReportLinuxEntries(TScanSession& Session, TCategoryCheckFrame& Frame, const std::vector<TLinuxEntry>& Entries,
                        const char* Reason, const char* Severity);

// One category in its frame: the store's part, then what Linux keeps for it.
using TCheckPart = void (*)(TScanSession&, TCategoryCheckFrame&);
void RunCheckParts(TScanSession& Session, int Category, int Severity, TCheckPart Store, TCheckPart Linux);

// What each category reads beyond the store; the machine's own folders only with administrator
// rights. Each runs in the category's frame after the store's part.
void CheckLinuxServiceFiles(TScanSession& Session, TCategoryCheckFrame& Frame);     // COM/ActiveX
void CheckLinuxNativeMessaging(TScanSession& Session, TCategoryCheckFrame& Frame);  // browser helper objects
void CheckLinuxUnits(TScanSession& Session, TCategoryCheckFrame& Frame);            // services
void CheckLinuxProgramLinks(TScanSession& Session, TCategoryCheckFrame& Frame);     // application paths
void CheckLinuxLibraries(TScanSession& Session, TCategoryCheckFrame& Frame);        // shared libraries
void CheckLinuxLeftovers(TScanSession& Session, TCategoryCheckFrame& Frame);        // uninstall entries
void CheckLinuxHelpLinks(TScanSession& Session, TCategoryCheckFrame& Frame);        // help and resources
void CheckLinuxFontFolders(TScanSession& Session, TCategoryCheckFrame& Frame);      // fonts

}  // namespace vx::regscan
