// The task starter's alarm collection as it is streamed to and from its file.
#include <QBuffer>
#include <QCoreApplication>

#include <exception>

#include "tasks/tavo_alarms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "alarm_stream_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    vx::tasks::TTavoAlarms alarms;
    try {
        alarms.LoadCollectionFromStream(buffer);
    } catch (const std::exception&) {
    }
    return 0;
}
