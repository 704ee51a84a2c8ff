// The 1064-byte record the zone monitor receives from the hook library in every process of the
// session: a query, a watch notice or a deleted notice, answered by the monitor's service.
#include <cstdint>
#include <fstream>

#include "tests/fuzz/fuzz_support.h"
#include "zones/monitor/zone_query_service.h"

using vx::zones::ZoneQueryService;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ZoneQueryService::Files files = [] {
        vxfuzz::privateRuntimeFolder();
        const std::string folder = vxfuzz::scratchFolder();
        std::ofstream(folder + "/VXWipezone.ini") << "[Zone1]\nDescription=Test\nZone=" << folder << "\nIdx=27\n";
        std::ofstream(folder + "/SecureFileWL.lst") << "*.keep\n";
        std::ofstream(folder + "/SecureAppWL.lst") << "/usr/bin/cp\n";
        std::ofstream(folder + "/probe.txt") << "x";
        return ZoneQueryService::Files::InFolder(QString::fromStdString(folder));
    }();
    // One service per record: what a record leaves in the service's queues goes with it.
    ZoneQueryService service(files, [](const vx::zones::ZoneQueryRecord&) {});
    service.LoadLists();
    int32_t answer = 0;
    service.OnZoneQuery(data, uint32_t(size), &answer, sizeof answer, ::getpid());
    return 0;
}
