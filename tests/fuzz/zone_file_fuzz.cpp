// The zone file VXWipezone.ini and the white lists SecureFileWL.lst / SecureAppWL.lst as the zone
// monitor reads them, and the decisions it then makes with what it read.
#include <QList>
#include <QStringList>

#include <exception>

#include "tests/fuzz/fuzz_support.h"
#include "zones/monitor/zone_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const QString file = QString::fromStdString(vxfuzz::asFile("VXWipezone.ini", data, size));
        QStringList descriptions, zones;
        QList<int> pictures;
        vx::zones::ReadZoneFile(file, descriptions, zones, pictures);
        const QStringList list = vx::zones::LoadWhiteList(file);
        const QString probe = QStringLiteral("/home/a/Geheim/x.doc");
        vx::zones::IsPathInZone(zones, probe);
        vx::zones::IsFileWhitelisted(list, probe);
        vx::zones::IsProgramWhitelisted(list, QStringLiteral("/usr/bin/rm"));
        for (const QString& zone : zones) vx::zones::IsPathInZone(list, zone);
    } catch (const std::exception&) {
    }
    return 0;
}
