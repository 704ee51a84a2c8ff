// A quarantine session's index Overview.xml, which the viewer reads back.
#include <vector>

#include "base/quarantine_store.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::asFile("Overview.xml", data, size);
    std::vector<vx::base::QuarantineEntry> entries;
    vx::base::ReadQuarantineIndex(QString::fromStdString(vxfuzz::scratchFolder()), entries);
    return 0;
}
