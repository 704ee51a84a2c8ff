#pragma once
// How the free-space wipe divides the free space into filler files. Pure arithmetic, so the sizes
// can be checked for any volume without one.
#include <cstdint>

namespace vx::wipe {

struct FillerPlan {
    uint64_t length = 0;  // bytes of every filler but the last, a multiple of the alignment
    uint64_t count = 0;   // fillers in all; the last one takes whatever is left
};

// Filler size starts at 10 MiB and moves in 1 MiB steps so that the count stays between about
// 200 and 2000 (never above 50 MiB; 100 KiB when even 1 MiB gives fewer than 200); the length is
// rounded up to `alignment` (0 counts as 512).
FillerPlan planFillers(uint64_t totalFree, uint64_t alignment);

}  // namespace vx::wipe
