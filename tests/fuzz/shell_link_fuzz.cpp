// Shortcuts a scan or an import hands over: a shell link read by its bytes, and the same bytes
// taken as a desktop entry by its name.
#include "base/shortcut.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    vx::base::ReadShellLinkTarget(bytes);
    vx::base::GetShortcutTarget(QString::fromStdString(vxfuzz::asFile("link.lnk", data, size)), true);
    vx::base::GetShortcutTarget(QString::fromStdString(vxfuzz::asFile("entry.desktop", data, size)), false);
    return 0;
}
