// The package database's status file, read for the installed-programs list.
#include "base/dpkg_status.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::base::ReadDpkgStatus(QString::fromStdString(vxfuzz::asFile("status", data, size)));
    return 0;
}
