// The programs the desktop remembers: recently-used.xbel and the stored User Assist entries.
#include <QStringList>

#include "cleaning/user_assist.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::cleaning::ReadRecentApplications(
        QString::fromStdString(vxfuzz::asFile("recently-used.xbel", data, size)));
    QStringList entries = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))
                              .split(QLatin1Char('\n'));
    vx::cleaning::DecodeUserAssistData(entries, [](int, const QString&, int) { return true; });
    vx::cleaning::FilterUserAssist(entries, QStringLiteral("a"));
    for (const QString& entry : entries) vx::cleaning::UserAssistDisplayName(entry);
    return 0;
}
