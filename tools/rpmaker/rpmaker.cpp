#include "tools/rpmaker/rpmaker.h"

#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/registry.h"
#include "platform/restore_points.h"

namespace vx::tools {

namespace reg = vx::platform::registry;

int CreateRestorePointIfEnabled(std::ostream& errors) {
    reg::Key key;
    if (reg::openKey(reg::HKEY_CURRENT_USER, "Software\\Vellumtrex\\Quillmark\\General", reg::KEY_READ,
                     key) != reg::ERROR_SUCCESS)
        return 0;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (reg::queryValue(key, "Create RP", &type, &data) != reg::ERROR_SUCCESS) return 0;
    uint32_t value = 0;
    if (reg::getDword(key, "Create RP", value) != reg::ERROR_SUCCESS) {
        // Not an integer: the option cannot be read, so nothing was asked for.
        errors << "Rpmaker: \"Create RP\" ist keine Zahl; kein Wiederherstellungspunkt\n";
        return 0;
    }
    key.close();
    return value == 1 ? CreateRestorePoint(errors) : 0;
}

int CreateRestorePoint(std::ostream& errors) {
    vx::platform::RestorePointRequest request;
    request.eventType = vx::platform::kBeginSystemChange;
    request.restorePointType = vx::platform::kApplicationInstall;
    request.sequenceNumber = 0;
    request.description = "Vellumtrex Rirozere";
    vx::platform::RestorePointStatus status;
    if (!vx::platform::setRestorePoint(request, status)) {
        errors << "Rpmaker: kein Wiederherstellungspunkt: " << status.reason << "\n";
        return 1;
    }
    // A begun change that nobody ends would look like one still running.
    request.eventType = vx::platform::kEndSystemChange;
    request.sequenceNumber = status.sequenceNumber;
    vx::platform::RestorePointStatus ended;
    if (!vx::platform::setRestorePoint(request, ended)) {
        errors << "Rpmaker: Wiederherstellungspunkt nicht abgeschlossen: " << ended.reason << "\n";
        return 1;
    }
    return 0;
}

}  // namespace vx::tools
