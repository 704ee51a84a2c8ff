#include "base/quillmark_constants.h"

namespace vx::base {

bool IsElevAction(const QString& text) {
    for (const QString* id : {&ElevActionUpdate, &ElevActionDrives, &ElevActionRegistryClean,
                              &ElevActionRegistryQuarantine, &ElevActionTaskQueue, &ElevActionOPF,
                              &ElevActionRCM, &ElevActionCPI, &ElevActionRWT})
        if (*id == text) return true;
    return false;
}

}  // namespace vx::base
