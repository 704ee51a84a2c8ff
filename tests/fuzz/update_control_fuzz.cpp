// What an update check receives: the control INI, and the archive it names, checked before any of
// it is installed.
#include "app/frame/update_install.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto info = vx::app::ParseUpdateControlFile(bytes))
        vx::app::IsNewerVersion(info->Version, QStringLiteral("8.0.0.0"));
    (void)vx::app::CheckUpdateArchive(QString::fromStdString(vxfuzz::asFile("update.zip", data, size)));
    return 0;
}
