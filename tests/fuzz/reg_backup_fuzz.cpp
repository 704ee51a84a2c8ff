// RegBackup.xml, the scanner's backup of what a repair removed: listed in the quarantine grid and
// put back into the (private) store entry by entry.
#include <QStringList>

#include "regscan/registry_quarantine.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vx::regscan;
    vxfuzz::privateRegistryFolder();
    TRegBackup backup;
    backup.Load(QString::fromStdString(vxfuzz::asFile("RegBackup.xml", data, size)));
    if (!backup.IsLoaded()) return 0;
    for (TQuarantineEntry& entry : ListQuarantine(backup)) {
        QStringList errors;
        RestoreQuarantineElement(backup, entry.Element, errors, {});
    }
    (void)backup.ToXml();
    return 0;
}
