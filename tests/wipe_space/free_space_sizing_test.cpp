#include "wipe/free_space_sizing.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kMiB = 1048576;

struct SizingCase {
    uint64_t free;
    uint64_t alignment;
    uint64_t length;
    uint64_t count;
};

TEST(FreeSpaceSizing, KeepsTheFillerCountBetweenTwoHundredAndTwoThousand) {
    const SizingCase cases[] = {
        // Below 200 MiB even 1 MiB fillers are too few: 100 KiB fillers.
        {150 * kMiB, 4096, 102400, 150 * kMiB / 102400 + 1},
        // The first size that gives at least 200 fillers.
        {1000 * kMiB, 4096, 5 * kMiB, 201},
        // Between 2 GiB and 20 GiB the start size stands.
        {5000 * kMiB, 4096, 10 * kMiB, 501},
        // Large volumes stop growing at 50 MiB.
        {100ull * 1024 * kMiB, 4096, 50 * kMiB, 2049},
        // The length is rounded up to the allocation unit (100 KiB is no multiple of 64 KiB).
        {150 * kMiB, 65536, 131072, 150 * kMiB / 131072 + 1},
        // No more free space than one filler: one filler takes it all.
        {50000, 4096, 102400, 1},
        {0, 0, 102400, 1},
    };
    for (const auto& c : cases) {
        auto plan = vx::wipe::planFillers(c.free, c.alignment);
        EXPECT_EQ(plan.length, c.length) << "free " << c.free;
        EXPECT_EQ(plan.count, c.count) << "free " << c.free;
    }
    EXPECT_EQ(vx::wipe::planFillers(150 * kMiB, 4096).count, 1537u);
}

}  // namespace
