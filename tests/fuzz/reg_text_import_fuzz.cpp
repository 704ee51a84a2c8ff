// Registry-editor text a user imports (the suite's own exports and other editors'): the import
// either applies the file or refuses it with an exception, and what it applied exports again.
#include <exception>

#include "base/ex_registry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxfuzz::privateRegistryFolder();
    const QString file = QString::fromStdString(vxfuzz::asFile("import.reg", data, size));
    try {
        vx::base::TExRegistry registry;
        registry.ImportRegFile(file);
    } catch (const std::exception&) {
        return 0;
    }
    // What was applied goes out again and is taken away, so the store stays small between runs.
    try {
        vx::base::TExRegistry registry;
        registry.SetRoot(vx::base::HKEY_CURRENT_USER);
        registry.ExportKey(QString::fromStdString(vxfuzz::scratchFolder() + "/export.reg"), true);
    } catch (const std::exception&) {
    }
    return 0;
}
