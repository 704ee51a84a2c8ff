// Recycle-bin index files: a "$I" file (both versions), the records of an old INFO/INFO2 index
// (ANSI and Unicode) and a freedesktop ".trashinfo" record.
#include <exception>

#include "filetools/rec_bin.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vx::filetools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
        const QString file = QString::fromStdString(vxfuzz::scratchFolder()) + "/$IABC123.txt";
        {
            TRbStream stream(bytes, file);
            TRbVistaItem item(stream, file, QStringLiteral("ABC123.txt"));
            (void)item.GetPhysicalFile();
        }
        {
            TRbStream stream(bytes, file);
            while (stream.Position() < stream.Size()) {
                const int64_t at = stream.Position();
                TRbInfoAItem item(stream, file);
                if (stream.Position() <= at) break;
            }
        }
        {
            TRbStream stream(bytes, file);
            while (stream.Position() < stream.Size()) {
                const int64_t at = stream.Position();
                TRbInfoWItem item(stream, file);
                if (stream.Position() <= at) break;
            }
        }
        const QString info = QString::fromStdString(vxfuzz::asFile("a.trashinfo", data, size));
        TRbStream stream = TRbStream::FromFile(info);
        TRbTrashItem item(stream, info, QString::fromStdString(vxfuzz::scratchFolder()));
        (void)item.Valid();
    } catch (const std::exception&) {
    }
    return 0;
}
