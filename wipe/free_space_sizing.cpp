#include "wipe/free_space_sizing.h"

namespace vx::wipe {

FillerPlan planFillers(uint64_t totalFree, uint64_t alignment) {
    constexpr uint64_t kMiB = 1048576;
    constexpr uint64_t kStart = 10 * kMiB;
    constexpr uint64_t kMax = 50 * kMiB;
    if (alignment == 0) alignment = 512;

    auto q = [totalFree](uint64_t s) { return totalFree / s; };
    uint64_t s = kStart;
    if (q(kStart) < 200) {
        while (q(s) < 200) {
            if (s <= kMiB) {
                s = 102400;
                break;
            }
            s -= kMiB;
        }
    } else if (q(kStart) > 2000) {
        while (q(s) > 2000 && s < kMax) s += kMiB;
    }

    FillerPlan plan;
    plan.length = (s + alignment - 1) / alignment * alignment;
    plan.count = totalFree > plan.length ? totalFree / plan.length + 1 : 1;
    return plan;
}

}  // namespace vx::wipe
