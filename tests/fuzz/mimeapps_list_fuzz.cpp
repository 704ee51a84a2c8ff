// The desktop's mimeapps.list, read for the file-association check and edited in place.
#include <cstdlib>

#include "base/mimeapps_list.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const vx::base::TMimeAppsEntry& entry : vx::base::ParseMimeAppsList(text))
        for (const std::string& id : entry.DesktopIds)
            if (id.empty()) abort();  // empty parts are left out
    for (const std::string& line : vx::base::SplitLines(text)) {
        vx::base::LineKey(line);
        vx::base::IsSectionLine(vx::base::TrimmedLine(line));
    }
    return 0;
}
