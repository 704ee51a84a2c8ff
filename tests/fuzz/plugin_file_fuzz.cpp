// A plug-in file (.sig) or catalog (.kat) in the plug-in folder, read section by section into the
// engine's records.
#include <QObject>

#include <memory>

#include "cleaning/magic_cleaner.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vx::cleaning;
    vxfuzz::privateRegistryFolder();  // variables of a plug-in may read the store
    static QObject owner;
    static const std::unique_ptr<TMagicCleaner> engine = std::make_unique<TMagicCleaner>(&owner);
    const QString file = QString::fromStdString(vxfuzz::asFile("plugin.sig", data, size));
    ReadPluginSections(*engine, file, [](TPActionInfo record) {
        DisposeActionInfo(record);
        return true;
    });
    return 0;
}
