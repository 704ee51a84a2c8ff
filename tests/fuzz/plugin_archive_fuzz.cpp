// A downloaded plug-in archive, read and checked entry by entry before anything of it is used.
#include <QStringList>

#include <cstdlib>

#include "base/signed_archive.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vx::base::TArchiveEntry> entries;
    QString error;
    const bool read = vx::base::ReadCheckedArchive(
        QString::fromStdString(vxfuzz::asFile("compact.zip", data, size)), entries, error);
    if (read != error.isEmpty()) abort();
    if (read)
        for (const vx::base::TArchiveEntry& entry : entries)
            if (entry.Name.isEmpty() || entry.Name.startsWith(QLatin1Char('/')) ||
                entry.Name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                abort();  // a name that would leave the folder it is unpacked into
    return 0;
}
