// The note of a restore point (RestorePoint.ini), which anybody with the user's rights may have
// edited: the next point counts its number on from the notes it finds and never fails on one.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "base/registry.h"
#include "platform/restore_points.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace pf = vx::platform;
    static const std::string points = [] {
        const std::string registry = vxfuzz::privateRegistryFolder();
        // The user's hive, so there is something to snapshot.
        vx::base::TRegistry store;
        store.SetRootKey(vx::base::HKEY_CURRENT_USER);
        store.OpenKey(QStringLiteral("Software\\Vellumtrex\\Fuzz"), true);
        store.WriteInteger(QStringLiteral("Seed"), 1);
        const std::string base = registry + "/restore-points";
        ::mkdir(base.c_str(), 0700);
        ::mkdir((base + "/2000-01-01 00-00-00").c_str(), 0700);
        return base;
    }();
    vxfuzz::asFile("registry/restore-points/2000-01-01 00-00-00/RestorePoint.ini", data, size);
    pf::RestorePointRequest begin;
    begin.description = "fuzz";
    pf::RestorePointStatus status;
    if (!pf::setRestorePoint(begin, status)) abort();
    if (status.sequenceNumber < 1) abort();
    pf::RestorePointRequest end;
    end.eventType = pf::kEndSystemChange;
    end.restorePointType = pf::kCancelledOperation;
    end.sequenceNumber = status.sequenceNumber;
    pf::RestorePointStatus ended;
    if (!pf::setRestorePoint(end, ended)) abort();
    return 0;
}
